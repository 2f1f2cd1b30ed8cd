/*
 * Measures the sheet lying in the scanner and turns the result into the area to scan.
 * PrepareScanArea finds the selected paper entry, calls DetectPaperArea when an automatic size or
 * deskew needs it, and hands the outcome to CommitFixedPaperArea. DetectPaperArea asks the device
 * for a paper code or raw edge bytes, which MeasurePaperEdges converts to width and skew. The
 * measurements travel through fields of m_settings, while return values carry only success or an
 * error. Detected widths are in 1/600 inch, scan areas in 1/1200 inch.
 */
#include "scan/PaperDetect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/ByteOrder.h"
#include "platform/ui/Prompter.h"
#include "scan/PaperTable.h"
#include "scan/ScanEngine.h"
#include "scan/ScanRules.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"

namespace scan {
namespace {

constexpr unsigned kExclamation = ui::MB_ICONEXCLAMATION;
constexpr double kPi = 3.141592653589793;
constexpr double kSkewLimit = 7.1;  // degrees the deskew can still correct

// Scanner paper codes (series in the high byte) and the names they stand for; the first row of
// a code wins. The sizes below A4 and B4 are reported as those.
constexpr std::pair<int, int> kPaperCodes[] = {
    {0x106, 154}, {0x105, 154}, {0x104, 153}, {0x103, 152}, {0x102, 151}, {0x101, 150}, {0x206, 159},
    {0x205, 159}, {0x204, 158}, {0x203, 157}, {0x202, 156}, {0x201, 155}, {0x301, 167}, {0x302, 166},
    {0x303, 165}, {0x304, 164}, {0x305, 163}, {0x401, 173}, {0x402, 172}, {0x403, 171}, {0x404, 170},
    {0x405, 169}, {0x406, 168}, {0x505, 178}, {0x504, 177}, {0x503, 176}, {0x502, 175}, {0x501, 174},
};

// Models whose outer sensors never see a sheet edge.
bool NarrowEdgeModel(int model) {
  return model == 18 || model == 19 || model == 37 || model == 38 || model == 39 || model == 40 || model == 50;
}

// The sensor geometry values this measurement uses.
struct SensorOffsets {
  // Each field is named after its byte offset in the sensor block. The values are signed 64-bit so
  // that the differences in EdgeDistances can fall below zero and be rejected.
  int64_t s2, s6, s8, s12, s14, s18, s20, s24;
};
SensorOffsets ReadSensorOffsets(const BYTE* b) {
  auto at = [b](int offset) { return int64_t{plat::ReadBE16(b + offset)}; };
  return {at(2), at(6), at(8), at(12), at(14), at(18), at(20), at(24)};
}

struct EdgeLine {
  int leftSensor;
  int64_t left;
  int rightSensor;
  int64_t right;
};
EdgeLine ReadEdgeLine(const BYTE* b) {
  return {b[0], int64_t{plat::ReadBE24(b + 1)}, b[4], int64_t{plat::ReadBE24(b + 5)}};
}

bool SensorsInRange(const EdgeLine& line, int model) {
  // Sensor 2 must lie between the edges or carry one of them. A right sensor above 4 still passes
  // here for most models and is refused by EdgeDistances.
  if (line.leftSensor > 2 || line.rightSensor < 2) return false;
  if (NarrowEdgeModel(model) && (line.leftSensor == 0 || line.rightSensor > 3)) return false;
  return true;
}

// The distances of the line's edges from the centre of the middle sensor; false when the reading
// gives none (a sensor without a formula, an edge beyond the centre, or no width at all).
bool EdgeDistances(const EdgeLine& line, const SensorOffsets& o, int64_t* left, int64_t* right) {
  // With s14 = 1000 the centre is 500. On sensor 2, a left reading of 100 then gives a distance of
  // 400, and a right reading of 950 gives 450.
  const int64_t c = o.s14 / 2;
  switch (line.leftSensor) {
    case 0: *left = c - line.left - o.s12 - o.s6 + o.s8 + o.s2; break;
    case 1: *left = c - line.left - o.s12 + o.s8; break;
    case 2: *left = c - line.left; break;
    default: return false;
  }
  switch (line.rightSensor) {
    case 4: *right = c - o.s24 - o.s18 + line.right + o.s20; break;
    case 3: *right = c - o.s18 + line.right; break;
    case 2: *right = line.right - c; break;
    default: return false;  // no sensor beyond the fifth: the reading cannot be placed
  }
  if (*left < 0 || *right < 0) return false;
  return *left != 0 || *right != 0;
}

}  // namespace

int PaperSetOfSeries(int series) {
  switch (series) {
    case kSeriesAnsi: return 0x300;
    case kSeriesArch: return 0x400;
    case kSeriesDin: return 0x500;
    case kSeriesJisA: return 0x100;
    case kSeriesJisB: return 0x200;
    default: return 0xFFFF;
  }
}

int PaperCodeNameId(int code) {
  for (const auto& [c, id] : kPaperCodes)
    if (c == code) return id;
  return 0;
}

BOOL PaperCodeToSize(const CScanSettings& s, int code, int* width, int* length) {
  const int id = PaperCodeNameId(code);
  if (!id) return FALSE;
  const std::string name(ScanStrings().Get(static_cast<uint32_t>(id)));
  if (name.empty()) return FALSE;
  for (int i = 0; s.m_pPaperSizes && i < s.m_nPaperSizeCount; ++i) {
    const PaperSizeData& paper = s.m_pPaperSizes[i];
    // The displayed name links a code to the list, so both must come from the same strings. Code
    // 0x104 leads to name 153; an entry of 297 by 420 mm under that name gives 7015 by 9921,
    // fractions cut off.
    if (paper.strName != name) continue;
    *width = static_cast<int>(paper.dWidth / 25.4 * 600);
    *length = static_cast<int>(paper.dLength / 25.4 * 600);
    return TRUE;
  }
  return FALSE;
}

int MeasurePaperEdges(CScanSettings& s, int model, const BYTE* edge, const BYTE* sensor, bool sensedWidth, int w) {
  const EdgeLine first = ReadEdgeLine(edge);
  const EdgeLine second = ReadEdgeLine(edge + 8);
  // Both lines are checked before the first write, so a reading with crossed edges leaves the
  // settings untouched.
  if (first.leftSensor > first.rightSensor || second.leftSensor > second.rightSensor) return kDetectFailed;
  s.m_nDetectDistance = static_cast<int>(plat::ReadBE32(edge + 16));
  if (!SensorsInRange(first, model)) return kDetectFailed;
  const SensorOffsets o = ReadSensorOffsets(sensor);
  int64_t l1 = 0, r1 = 0, l2 = 0, r2 = 0;
  if (!EdgeDistances(first, o, &l1, &r1)) return kDetectFailed;
  // Twice the larger distance gives a width, centred on the middle sensor, that still covers an
  // off-centre sheet: distances 400 and 450 give 900, not 850.
  s.m_nDetectedWidth = sensedWidth ? w : static_cast<int>(2 * std::max(l1, r1));
  if (!SensorsInRange(second, model) || !EdgeDistances(second, o, &l2, &r2)) return kDetectFailed;
  s.m_nDetectedWidth2 = sensedWidth ? w : static_cast<int>(2 * std::max(l2, r2));
  const double d = s.m_nDetectDistance;
  // The skew is the edge's shift between the two readings over the distance between them. The
  // right side subtracts the other way round because a sheet drifting left gains distance on the
  // left and loses it on the right; both angles then share a sign. A shift of 50 over 1000 gives
  // about 2.86 degrees.
  const double left = l1 == l2 ? 0.0 : std::atan2(static_cast<double>(l2 - l1), d) * 180 / kPi;
  const double right = r1 == r2 ? 0.0 : std::atan2(static_cast<double>(r1 - r2), d) * 180 / kPi;
  // The edge with the smaller tilt decides, so one straight edge is enough to report no skew.
  s.m_dSkewAngle = std::fabs(right) < std::fabs(left) ? right : left;
  return 0;
}

// ---- The engine's side: asking the scanner, and the commit of the scan area ----

PaperSizeData* CScanEngine::PaperList(int* count) {
  CScanSettings& s = m_settings;
  // Model 36 shares the paper sizes of model 33.
  const int model = m_nModel == 36 ? 33 : m_nModel;
  // The cached list serves only the model it was built for. The pointer returned here still
  // belongs to the settings, so callers must not free it.
  if (s.m_pPaperSizes && s.m_nPaperListModel == model) {
    *count = s.m_nPaperSizeCount;
    return s.m_pPaperSizes.get();
  }
  return s.GetPaperSizeList(model, count);
}

// A copy of the entry of the record's list.
std::optional<PaperSizeData> CScanEngine::SelectedPaper(int* index) {
  int count = 0;
  PaperSizeData* papers = PaperList(&count);
  const CScanSettings& s = m_settings;
  *index = -1;
  for (int i = 0; papers && i < count; ++i)
    if (papers[i].strName == s.m_strPaperSizeName) {
      *index = i;
      return papers[i];
    }
  return std::nullopt;
}

// Opens the scanner only if the caller has not, and then closes it again on every path after a
// successful open. Open and status errors are returned unchanged, because PrepareScanArea offers a
// retry for some of them.
int CScanEngine::DetectPaperArea(BOOL scannerOpen) {
  CScanSettings& s = m_settings;
  const bool openedHere = !scannerOpen;
  auto done = [&](int result) {
    if (openedHere) CloseScanner();
    return result;
  };
  if (openedHere)
    if (int r = OpenDevice()) return r;
  if (int status = nk_.NKGetScannerStatus()) return done(status);

  int index = -1;
  const std::optional<PaperSizeData> paper = SelectedPaper(&index);
  const bool automatic = paper && paper->bAutomatic;
  int w = 0, l = 0;
  if (s.m_bHasAutoDocSize && automatic) {
    int16_t code = 0;
    const int r = nk_.NKAutoDetectDocSize(static_cast<int16_t>(PaperSetOfSeries(paper->nSeries)), &code);
    // The code is a signed 16-bit value, so 0xFFFF arrives as -1 and needs the unsigned cast to
    // match.
    if (r != NK_OK || static_cast<uint16_t>(code) == 0xFFFF || !PaperCodeToSize(s, code, &w, &l))
      return done(kDetectFailed);
  }
  const bool deskew = s.m_bAutoDeskew || s.m_bGrayAutoDeskew || s.m_bColorAutoDeskew;
  const int m = m_nModel;
  // These models skip the edge reading, 62 and 63 only while deskew is off, since the angle comes
  // from the edges. The distance field then holds the sheet length l instead.
  if (m == 47 || m == 59 || m == 60 || ((m == 62 || m == 63) && !deskew)) {
    s.m_dSkewAngle = 0;
    s.m_nDetectedWidth = s.m_nDetectedWidth2 = w;
    s.m_nDetectDistance = l;
    return done(0);
  }
  BYTE edge[kEdgeInfoBytes] = {};
  BYTE sensor[kSensorControlBytes] = {};
  if (nk_.NKGetMediumEdgeInfo(edge, kEdgeInfoBytes) != NK_OK ||
      nk_.AdjustGetSensorControl(sensor, kSensorControlBytes) != NK_OK)
    return done(kDetectFailed);
  if (openedHere) CloseScanner();
  // With a fixed paper entry the size sensors were not asked and w is 0; the skew is still
  // measured from the edges.
  return MeasurePaperEdges(s, m, edge, sensor, s.m_bHasAutoDocSize != 0, w);
}

BOOL CScanEngine::PrepareScanArea(BOOL scannerOpen, BOOL noDetection) {
  CScanSettings& s = m_settings;
  int index = -1;
  const std::optional<PaperSizeData> paper = SelectedPaper(&index);
  s.m_bAutoPaperSelected = paper && paper->bAutomatic;
  const bool automatic = s.m_bAutoPaperSelected;
  const bool series = automatic && paper->nSeries != 0;
  auto refuse = [&](int id, bool toFront) {
    Message(id, ui::MB_OK | kExclamation);
    if (toFront) host_.BringPageToFront(ScanPage::kDocument);
    return FALSE;
  };

  // Without detection, the values of an earlier measurement stay in the settings.
  if (!noDetection) {
    s.m_nDetectedWidth = s.m_nDetectedWidth2 = s.m_nDetectDistance = 0;
    s.m_dSkewAngle = 0;
  }
  const bool deskew = s.m_bAutoDeskew || s.m_bGrayAutoDeskew || s.m_bColorAutoDeskew;
  const bool detects = s.m_bHasSeriesDetect || s.m_bHasAutoDocSize || s.m_bHasEdgeDetect;
  if (detects && (automatic || deskew) && !noDetection) {
    for (;;) {
      const int r = DetectPaperArea(scannerOpen);
      if (r == NK_ERR_NOT_READY || r == NK_ERR_WARMING_UP) {
        if (Message(1109, ui::MB_YESNO | kExclamation) == ui::IDYES) continue;
        return FALSE;
      }
      if (r != 0) {
        if (s.m_bBatchScan) {
          s.m_bDetectFailed = 1;
          // A batch that has pages already ends quietly: the operator sees the sheet stay.
          if (inRunCommit_ && s.m_nPagesDone > runStartPages_) return FALSE;
        }
        // An automatic size cannot go on without a measurement, so the document page comes forward
        // to let the user choose another. With a fixed size only the deskew failed, and the page
        // stays where it is.
        return automatic ? refuse(1304, true) : refuse(1310, false);
      }
      // Answering yes scans the sheet uncorrected, with the angle set to 0; any other answer gives
      // up the scan.
      if (deskew && std::fabs(s.m_dSkewAngle) > kSkewLimit) {
        if (Message(1311, ui::MB_YESNO | kExclamation) != ui::IDYES) return FALSE;
        s.m_dSkewAngle = 0;
      }
      break;
    }
  }

  if (automatic) {
    if (noDetection) {
      // In 1/1200 inch, 9921 by 14031 is 210 by 297 mm.
      s.m_nScanWidth = 9921;
      s.m_nScanLength = series ? 14031 : s.m_nScanLengthMax;
    } else if (series) {
      const int i = s.FindNearestPaperSize(s.m_nDetectedWidth, paper->nSeries);
      if (i < 0) return refuse(1304, true);
      const PaperSizeData& found = s.m_pPaperSizes[i];
      m_dPaperWidth = found.dWidth;
      m_dPaperLength = found.dLength;
      s.m_nScanWidth = MmToUnits(found.dWidth);
      s.m_nScanLength = s.m_bHasScanPaperEnd && s.m_bScanPaperEnd ? s.m_nScanLengthMax : MmToUnits(found.dLength);
    } else {
      // Only the width is measured; the paper length is assumed from the 210:297 ratio, and the
      // scan runs to the maximum length. A detected width of 4960 gives about 209.97 by 296.96 mm
      // and a scan width of 9920.
      m_dPaperWidth = s.m_nDetectedWidth * 25.4 / 600;
      m_dPaperLength = m_dPaperWidth * 297 / 210;
      s.m_nScanWidth = s.m_nDetectedWidth * 1200 / 600;
      s.m_nScanLength = s.m_nScanLengthMax;
    }
    s.m_nOrientation = 0;
    // The automatic entry's area is what was just set: no entry size is taken.
    index = -1;
  }
  // The result is 0 or the string id of the message to show, which refuse passes on.
  if (int id = CommitFixedPaperArea(s, index, s.m_nOrientation)) return refuse(id, true);
  return TRUE;
}

BOOL CScanEngine::CommitScanArea() { return PrepareScanArea(FALSE, FALSE); }

}  // namespace scan
