/*
 * Turns the program's arguments into the fields of CScanCommandLineInfo. ParseCommandLine sorts
 * each token into switch or text and passes it to ParseParam. A switch either sets a flag or
 * interface code at once or leaves its key in m_nPending, and the next text token is read as that
 * key's value. After the last token ParseLast looks for missing values and drops flags that have
 * no effect together. The first nonzero m_nError stops the run, so the fields are complete only
 * when it is 0.
 */
#include "app/ScanCommandLineInfo.h"

#include <locale.h>
#include <stdlib.h>
#include <strings.h>

#include <initializer_list>

namespace kelda {

namespace {

enum Key : int {
  // Marks a table row without a value and, in m_nPending, that no switch is waiting for one.
  kNone = -1,
  kModel = 0,
  kResolution = 1,
  kQuality = 2,
  kWidth = 3,
  kLength = 5,
  kPaper = 7,
  kOffsetXPlus = 8,
  kOffsetXMinus = 9,
  kOffsetY = 10,
  kColorSpace = 11,
  kFileType = 12,
  kFileName = 13,
  kFolder = 14,
  kThread = 15,
  kDisplay = 16,
  kPrint = 17,
  kPrinter = 18,
  kViewAll = 19,
  kGamma = 20,
};

// A row uses one of key, flag and interfaceCode and leaves the others at kNone, nullptr and -1.
// ParseParamFlag tests them in that order, so a new row must fill in exactly one.
struct SwitchWord {
  const char* word;
  bool caseSensitive;
  int key;                                 // a switch that takes a value
  BOOL CScanCommandLineInfo::*flag;        // a switch that sets a flag
  int interfaceCode;                       // an interface word
};

using C = CScanCommandLineInfo;

// In the order the words are compared.
const SwitchWord kSwitches[] = {
    {"s", true, kNone, &C::m_bScan, -1},
    {"S", true, kNone, &C::m_bScanStart, -1},
    {"q", false, kNone, &C::m_bQuit, -1},
    {"t", true, kModel, nullptr, -1},
    {"T", true, kNone, &C::m_bDetect, -1},
    {"r", false, kResolution, nullptr, -1},
    {"h", true, kQuality, nullptr, -1},
    {"w", true, kWidth, nullptr, -1},
    {"l", true, kLength, nullptr, -1},
    {"a", true, kPaper, nullptr, -1},
    {"x+", true, kOffsetXPlus, nullptr, -1},
    {"x-", true, kOffsetXMinus, nullptr, -1},
    {"y", true, kOffsetY, nullptr, -1},
    {"i", true, kColorSpace, nullptr, -1},
    {"c", true, kFileType, nullptr, -1},
    {"f", false, kFileName, nullptr, -1},
    {"p", false, kFolder, nullptr, -1},
    {"o", true, kNone, &C::m_bOverwrite, -1},
    {"Adjust", false, kNone, &C::m_bAdjust, -1},
    {"Manufacture", false, kNone, &C::m_bManufacture, -1},
    {"Thread", false, kThread, nullptr, -1},
    {"Display", false, kDisplay, nullptr, -1},
    {"ViewAll", false, kViewAll, nullptr, -1},
    {"Print", false, kPrint, nullptr, -1},
    {"Printer", false, kPrinter, nullptr, -1},
    {"Log", false, kNone, &C::m_bLog, -1},
    {"FullColor", false, kNone, &C::m_bFullColor, -1},
    {"NoColorAdjust", false, kNone, &C::m_bNoColorAdjust, -1},
    {"NoColorMatching", false, kNone, &C::m_bNoColorMatching, -1},
    {"NoGapAdjust", false, kNone, &C::m_bNoGapAdjust, -1},
    {"NoHardwareStitch", false, kNone, &C::m_bNoHardwareStitch, -1},
    {"NoParallelScan", false, kNone, &C::m_bNoParallelScan, -1},
    {"NoConfirmDialog", false, kNone, &C::m_bNoConfirmDialog, -1},
    {"PerformanceLog", false, kNone, &C::m_bPerformanceLog, -1},
    {"RKQCompatibleMode", false, kNone, &C::m_bRKQCompatibleMode, -1},
    {"ASPI", false, kNone, nullptr, 0},
    {"SPTI", false, kNone, nullptr, 1},
    {"RELAYDOCK", false, kNone, nullptr, 2},
    {"STI", false, kNone, nullptr, 3},
    {"USB", false, kNone, nullptr, 4},
    {"1394", false, kNone, nullptr, 5},
    {"NETWORK", false, kNone, nullptr, 6},
    {"Gamma", false, kGamma, nullptr, -1},
};

constexpr std::string_view kStiDevice = "StiDevice:";
constexpr std::string_view kStiEvent = "StiEvent:";

// Folds only the ASCII letters, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Returns the first row whose whole word matches. Case matters only where the row says so: "s" and
// "S" are two switches, while "q" and "Q" are one. Comparing whole words keeps "Printer" from
// matching "Print".
const SwitchWord* FindSwitch(std::string_view word) {
  for (const SwitchWord& s : kSwitches) {
    if (s.caseSensitive ? word == s.word : EqualsNoCase(word, s.word)) return &s;
  }
  return nullptr;
}

bool OneOf(int value, std::initializer_list<int> values) {
  for (int v : values) {
    if (v == value) return true;
  }
  return false;
}

// Some known models are accepted only in manufacture mode: 34 fails without it and passes with it,
// while 25 passes either way. A number outside the known list fails in both cases.
bool IsModelAccepted(int model, bool manufacture) {
  const bool known = OneOf(model, {25, 27, 29, 31, 33, 34, 35, 36, 38}) || (model >= 40 && model <= 65);
  if (!known) return false;
  if (manufacture) return true;
  return !OneOf(model, {34, 36, 41, 42, 43, 44, 47, 57, 58, 59, 60, 64, 65});
}

// The error of a switch left without its value at the end.
int MissingValueError(int key) {
  switch (key) {
    case kModel: return 3;
    case kResolution: return 4;
    case kQuality: return 5;
    case kOffsetXPlus:
    case kOffsetXMinus:
    case kOffsetY: return 7;
    case kColorSpace: return 8;
    case kFileType: return 9;
    case kFileName: return 10;
    case kFolder: return 11;
    case kThread: return 12;
    case kDisplay: return 13;
    case kPrint:
    case kPrinter: return 14;
    case kViewAll: return 15;
    // Covers the switches not named above that take a value, such as width, length and paper size,
    // which share error 6.
    default: return 6;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ParseCommandLine asks this to tell a slash switch from a path that begins with a slash.
bool CScanCommandLineInfo::IsSwitchWord(std::string_view word) {
  return FindSwitch(word) != nullptr || StartsWithNoCase(word, kStiDevice) || StartsWithNoCase(word, kStiEvent);
}

// Takes digits only, so a sign, a space or a decimal point fails. Failure is -1, which works as a
// signal because the callers' ranges start at 0 or above.
int CScanCommandLineInfo::ParseIntValue(const char* text, int min, int max) {
  // Digits past the range stop counting, so a long run is out of range instead of wrapping.
  long long value = 0;
  bool over = false;
  for (const char* p = text; *p; ++p) {
    if (!IsDigit(*p)) return -1;
    if (!over) {
      value = value * 10 + (*p - '0');
      // With max 65535 the text "70000" passes the limit at its last digit. The remaining
      // characters are still checked, but no longer added.
      if (value > max) over = true;
    }
  }
  if (over || value < min || value > max) return -1;
  return int(value);
}

double CScanCommandLineInfo::ParseDoubleValue(const char* text, double min, double max) {
  // Only the decimal forms: the prefix of sign, digits, point, digits and exponent; "inf", "nan"
  // and hexadecimal forms read as no number.
  std::string number;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+' || *p == '-') number += *p++;
  size_t digits = 0;
  while (IsDigit(*p)) number += *p++, ++digits;
  if (*p == '.') {
    number += *p++;
    while (IsDigit(*p)) number += *p++, ++digits;
  }
  double value = 0.0;
  // An exponent is kept only if a digit follows: "12e" reads as 12 and "12e2" as 1200. Text after
  // the number is ignored, so "210mm" reads as 210. Without any digit the value stays 0.0 and the
  // range alone decides.
  if (digits > 0) {
    if (*p == 'e' || *p == 'E') {
      const char* e = p + 1;
      std::string exponent = "e";
      if (*e == '+' || *e == '-') exponent += *e++;
      if (IsDigit(*e)) {
        while (IsDigit(*e)) exponent += *e++;
        number += exponent;
      }
    }
    // The C locale's decimal point, whatever the desktop's locale says.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    value = strtod_l(number.c_str(), nullptr, c);
  }
  // An overflow such as "1e999" becomes infinity and fails the upper limit. As with the integers,
  // -1.0 is the failure signal, so ranges must not include it.
  if (!(value >= min && value <= max)) return -1.0;
  return value;
}

// ParseLast runs after every token but acts only on the last, when the value for a waiting switch
// has already been taken.
void CScanCommandLineInfo::ParseParam(const char* token, BOOL isSwitch, BOOL isLast) {
  if (isSwitch) {
    ParseParamFlag(token);
  } else {
    ParseParamNotFlag(token);
  }
  ParseLast(isLast);
}

void CScanCommandLineInfo::ParseParamFlag(const char* word) {
  // The previous switch still waits for its value, so a second switch in its place is an error.
  if (m_nPending != kNone) {
    m_nError = 2;
    return;
  }
  std::string_view w(word);
  if (const SwitchWord* s = FindSwitch(w)) {
    if (s->key != kNone) {
      m_nPending = s->key;
    } else if (s->interfaceCode >= 0) {
      m_nInterface = s->interfaceCode;
    } else {
      // Scanning counts as an action like printing or opening a file, and it is refused if one has
      // already been given.
      if ((s->flag == &C::m_bScan || s->flag == &C::m_bScanStart) && ActionGiven()) {
        m_nError = 2;
        return;
      }
      this->*(s->flag) = TRUE;
    }
    return;
  }
  // Only the prefix counts here: the device switch sets its flag and the event switch is accepted
  // without effect. The text after the colon is not kept.
  if (StartsWithNoCase(w, kStiDevice)) {
    m_bStiDevice = TRUE;
    return;
  }
  if (StartsWithNoCase(w, kStiEvent)) return;
  m_nError = 2;
}

// Reads the text as the value of the waiting switch, or as a file to open if none waits. The
// helpers store the result even when it is -1 and set the error beside it, so a field must not be
// used without checking m_nError.
void CScanCommandLineInfo::ParseParamNotFlag(const char* text) {
  auto integer = [&](int& field, int min, int max, int error) {
    field = ParseIntValue(text, min, max);
    if (field == -1) m_nError = error;
  };
  auto decimal = [&](double& field, double min, double max, int error) {
    field = ParseDoubleValue(text, min, max);
    if (field == -1.0) m_nError = error;
  };
  switch (m_nPending) {
    case kModel:
      m_nModel = ParseIntValue(text, 0, 65);
      // The manufacture flag is read at this moment, so that switch has to come before the model
      // on the command line.
      if (m_nModel == -1 || !IsModelAccepted(m_nModel, m_bManufacture)) m_nError = 3;
      break;
    case kResolution: integer(m_nResolution, 50, 9600, 4); break;
    case kQuality: integer(m_nScanQuality, 0, 2, 5); break;
    case kWidth: decimal(m_dWidth, 50, 1066.8, 6); break;
    case kLength: decimal(m_dLength, 50, 999999.99, 6); break;
    case kPaper: integer(m_nPaperSize, 0, 52, 6); break;
    case kOffsetXPlus: decimal(m_dOffsetXPlus, 0, 533.4, 7); break;
    case kOffsetXMinus: decimal(m_dOffsetXMinus, 0, 533.4, 7); break;
    case kOffsetY: decimal(m_dOffsetY, 0, 999999.99, 7); break;
    case kColorSpace: integer(m_nColorSpace, 0, 1, 8); break;
    case kFileType: integer(m_nFileType, 0, 39, 9); break;
    case kThread: integer(m_nThread, 0, 10, 12); break;
    case kDisplay: integer(m_nDisplay, 0, 5, 13); break;
    case kViewAll: integer(m_nViewAll, 0, 50, 15); break;
    case kFileName: m_strFileName = text; break;
    case kFolder: m_strFolder = text; break;
    case kPrinter: m_strPrinter = text; break;
    case kGamma:
      // "L*" is a valid value stored as -1. A bad number also leaves -1, but with error 17, so
      // only m_nError tells the two apart.
      if (std::string_view(text) == "L*") {
        m_nGamma = -1;
      } else {
        integer(m_nGamma, 0, 65535, 17);
      }
      break;
    case kPrint:
      if (ActionGiven()) {
        m_nError = 2;
      } else {
        m_bPrint = TRUE;
        m_strPath = text;
      }
      break;
    default:
      if (ActionGiven()) {
        m_nError = 2;
      } else {
        m_bFileArg = TRUE;
        m_strPath = text;
      }
      break;
  }
  // Cleared for every text token, even a faulty one, so the next text is not taken for the same
  // switch again.
  m_nPending = kNone;
}

void CScanCommandLineInfo::ParseLast(BOOL isLast) {
  // An error of the last token stands: a switch it left waiting is not a second fault.
  if (!isLast || m_nError != 0) return;
  if (m_nPending != kNone) {
    m_nError = MissingValueError(m_nPending);
    return;
  }
  // A printer name without a print request has nothing to apply to and gets the same error as a
  // missing print value.
  if (!m_strPrinter.empty() && !m_bPrint) {
    m_nError = 14;
    return;
  }
  // Quit means something only with a scan, and overwrite only with quit. The order matters: for
  // "-q -o" without a scan, quit is cleared first and overwrite then falls with it.
  if (m_bQuit && !ScanGiven()) m_bQuit = FALSE;
  if (m_bOverwrite && !m_bQuit) m_bOverwrite = FALSE;
  // When a scan is asked for as well, the scan wins and the file argument is dropped without an
  // error.
  if (m_bFileArg && ScanGiven()) {
    m_bFileArg = FALSE;
    m_strPath.clear();
  }
}

// Parses from the first element on, so args must hold the arguments alone, without the program's
// name. An empty list changes nothing in info.
void ParseCommandLine(const std::vector<std::string>& args, CScanCommandLineInfo& info) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& token = args[i];
    const bool dash = !token.empty() && token[0] == '-';
    // A dash always starts a switch, so "-5" is never read as a value. A slash does so only before
    // a known word: "/s" is a switch, while "/home/a.tif" stays text and can be a path.
    const bool slash = !token.empty() && token[0] == '/' && CScanCommandLineInfo::IsSwitchWord(std::string_view(token).substr(1));
    const BOOL isLast = i + 1 == args.size();
    if (dash || slash) {
      info.ParseParam(token.c_str() + 1, TRUE, isLast);
    } else {
      info.ParseParam(token.c_str(), FALSE, isLast);
    }
    // Stopping here keeps the first error from being overwritten by those of later tokens.
    if (info.m_nError != 0) break;
  }
}

}  // namespace kelda
