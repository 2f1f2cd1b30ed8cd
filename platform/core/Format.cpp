/*
 * Expands a printf-style format string against a list of typed arguments. FormatArgs copies plain
 * text and, at each '%', has ReadSpec parse one conversion and Convert render it. Widths given as
 * '*' and the values themselves come from one ArgReader, in order. Numeric output goes through
 * snprintf with a format rebuilt from the parsed Spec, so the C type passed matches the length
 * modifier; text is laid out here instead, in display cells rather than bytes.
 */
#include "platform/core/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace plat {
namespace {

// Bounds what a width or precision in a format can make us allocate.
constexpr int kMaxField = 4096;

// An empty width or precision means none was written, which is not the same as 0: "%.0f" and "%f"
// print differently.
struct Spec {
  std::string flags;
  std::optional<int> width;
  std::optional<int> precision;
  int bits = 0;  // 0: no length modifier; else the size the modifier names
  char conversion = 0;
  bool LeftAlign() const { return flags.find('-') != std::string::npos; }
};

class ArgReader {
 public:
  explicit ArgReader(std::span<const FormatArg> args) : args_(args) {}
  const FormatArg* Next() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

 private:
  std::span<const FormatArg> args_;
  size_t next_ = 0;
};

// Range and NaN are tested first because casting a double that int64_t cannot hold is undefined.
// Callers deal with text arguments beforehand.
int64_t ToInteger(const FormatArg& arg) {
  if (arg.kind() == FormatArg::Kind::Integer) return arg.integer();
  double v = arg.real();
  if (std::isnan(v)) return 0;
  // The literal rounds to 2^63, one more than the largest int64_t, hence >=; the next double below
  // it still fits.
  if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

double ToReal(const FormatArg& arg) {
  return arg.kind() == FormatArg::Kind::Real ? arg.real() : static_cast<double>(arg.integer());
}

// After this bound, negating a width in ReadSpec cannot overflow: -10000 from a '*' becomes -4096
// and then a left-aligned 4096.
int Clamp(int64_t v) { return static_cast<int>(v < -kMaxField ? -kMaxField : v > kMaxField ? kMaxField : v); }

// Reads digits or '*' at format[pos]; nullopt when neither is there.
std::optional<int> ReadNumber(std::string_view format, size_t& pos, ArgReader& args) {
  if (pos < format.size() && format[pos] == '*') {
    ++pos;
    const FormatArg* a = args.Next();
    return (a && a->kind() != FormatArg::Kind::Text) ? Clamp(ToInteger(*a)) : 0;
  }
  if (pos >= format.size() || format[pos] < '0' || format[pos] > '9') return std::nullopt;
  int64_t v = 0;
  while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
    // The bound applies at every digit, so no digit run overflows v: "99999" goes 9, 99, 999,
    // 4096, 4096.
    v = std::min<int64_t>(v * 10 + (format[pos] - '0'), kMaxField);
    ++pos;
  }
  return static_cast<int>(v);
}

int ReadLength(std::string_view format, size_t& pos) {
  auto next = [&](std::string_view s) {
    if (format.substr(pos, s.size()) != s) return false;
    pos += s.size();
    return true;
  };
  // Longer modifiers come before their own prefixes; with "h" tried first, "hhd" would leave an
  // 'h' to be read as the conversion.
  if (next("hh")) return 8;
  if (next("h")) return 16;
  if (next("ll") || next("I64") || next("j") || next("z") || next("t") || next("q") || next("L")) return 64;
  if (next("l") || next("I32")) return 32;
  return 0;
}

// Parses the conversion after a '%' at format[pos - 1]; pos ends after it.
Spec ReadSpec(std::string_view format, size_t& pos, ArgReader& args) {
  Spec spec;
  while (pos < format.size() && std::string_view("-+ #0").find(format[pos]) != std::string_view::npos) {
    spec.flags += format[pos++];
  }
  spec.width = ReadNumber(format, pos, args);
  // Only '*' can give a negative width, since a written '-' is taken as a flag; -5 with the value
  // 42 prints "42" and three spaces.
  if (spec.width && *spec.width < 0) {
    spec.flags += '-';
    spec.width = -*spec.width;
  }
  if (pos < format.size() && format[pos] == '.') {
    ++pos;
    spec.precision = ReadNumber(format, pos, args).value_or(0);
    if (*spec.precision < 0) spec.precision.reset();
  }
  spec.bits = ReadLength(format, pos);
  if (pos < format.size()) spec.conversion = format[pos++];
  return spec;
}

// `length` and `conversion` must suit the C type of `value`: "ll" with long long or unsigned long
// long, "" with double.
std::string Printf(const Spec& spec, std::string_view length, char conversion, auto value) {
  std::string fmt = "%" + spec.flags;
  if (spec.width) fmt += std::to_string(*spec.width);
  if (spec.precision) fmt += "." + std::to_string(*spec.precision);
  fmt += length;
  fmt += conversion;
  char small[64];
  int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
  if (n < 0) return {};
  // snprintf returns the full length even when it cuts, so a result of 64 characters or more is
  // formatted again at its exact size.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), fmt.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Signed(const Spec& spec, int64_t v) {
  if (spec.bits == 8) v = static_cast<signed char>(v);
  if (spec.bits == 16) v = static_cast<int16_t>(v);
  return Printf(spec, "ll", 'd', static_cast<long long>(v));
}

std::string Unsigned(const Spec& spec, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  // With a plain %x, -1 is cut to ffffffff, while a positive value above 32 bits prints whole:
  // 2^32 gives 100000000.
  int bits = spec.bits ? spec.bits : 32;
  if (bits == 8) u &= 0xFFu;
  else if (bits == 16) u &= 0xFFFFu;
  else if (bits == 32 && v < 0 && v >= std::numeric_limits<int32_t>::min()) u &= 0xFFFFFFFFu;
  return Printf(spec, "ll", spec.conversion, static_cast<unsigned long long>(u));
}

// The display width the double-byte code page gave a UTF-8 character starting with this byte.
int CellsOfLead(unsigned char lead) { return lead < 0x80 ? 1 : 2; }

// A sequence also ends at the end of the text or at a byte that is no continuation, so broken
// UTF-8 still advances by at least one byte and never past the end.
size_t SequenceLength(std::string_view s, size_t pos) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  size_t end = pos + 1;
  while (end < s.size() && end < pos + n && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
  return end - pos;
}

// `cells` is the display width of `shown`: a three-byte character of 2 cells at width 5 gets 3
// spaces. A smaller width never cuts.
std::string Pad(const Spec& spec, int cells, std::string_view shown) {
  std::string pad(spec.width && *spec.width > cells ? static_cast<size_t>(*spec.width - cells) : 0u, ' ');
  return spec.LeftAlign() ? std::string(shown) + pad : pad + std::string(shown);
}

std::string Text(const Spec& spec, std::string_view text) {
  int cells = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    int c = CellsOfLead(static_cast<unsigned char>(text[pos]));
    // With precision 3 and two 2-cell characters the second would reach 4, so only one is shown.
    if (spec.precision && cells + c > *spec.precision) break;
    cells += c;
    pos += SequenceLength(text, pos);
  }
  return Pad(spec, cells, text.substr(0, pos));
}

// Text given for another conversion shows whole: that conversion's precision means no cut.
std::string Misplaced(const Spec& spec, std::string_view text) {
  Spec whole = spec;
  whole.precision.reset();
  return Text(whole, text);
}

// Only letters accepted by TakesArgument may come here, as the default branch hands the rest to
// snprintf with a double.
std::string Convert(const Spec& spec, const FormatArg& arg) {
  const bool text = arg.kind() == FormatArg::Kind::Text;
  switch (spec.conversion) {
    case 'd':
    case 'i':
      return text ? Misplaced(spec, arg.text()) : Signed(spec, ToInteger(arg));
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      return text ? Misplaced(spec, arg.text()) : Unsigned(spec, ToInteger(arg));
    case 'c': {
      if (text) return Misplaced(spec, arg.text());
      // One byte, one cell: it is a character of its own, whatever its value.
      const char byte = static_cast<char>(ToInteger(arg) & 0xFF);
      return Pad(spec, 1, std::string_view(&byte, 1));
    }
    case 's':
      // The number is written out first and then cut as text, so "%.2s" with 12345 gives "12".
      if (arg.kind() == FormatArg::Kind::Integer) return Text(spec, std::to_string(arg.integer()));
      if (arg.kind() == FormatArg::Kind::Real) return Text(spec, Printf(Spec{}, "", 'g', arg.real()));
      return Text(spec, arg.text());
    default:  // the floating conversions
      return text ? Misplaced(spec, arg.text()) : Printf(spec, "", spec.conversion, ToReal(arg));
  }
}

bool TakesArgument(char conversion) {
  return std::string_view("diuoxXcsfFeEgGaA").find(conversion) != std::string_view::npos;
}

}  // namespace

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  ArgReader reader(args);
  size_t pos = 0;
  while (pos < format.size()) {
    size_t percent = format.find('%', pos);
    if (percent == std::string_view::npos) percent = format.size();
    out.append(format.substr(pos, percent - pos));
    if (percent == format.size()) break;
    size_t specStart = percent;
    pos = percent + 1;
    Spec spec = ReadSpec(format, pos, reader);
    if (spec.conversion == '%') {
      out += '%';
    } else if (spec.conversion && TakesArgument(spec.conversion)) {
      if (const FormatArg* arg = reader.Next()) out += Convert(spec, *arg);
    } else {
      // Copies from the '%' on: "%5y" stays "%5y", and a lone '%' at the end of the format stays
      // too.
      out.append(format.substr(specStart, pos - specStart));
    }
  }
  return out;
}

}  // namespace plat
