#pragma once
// printf-style formatting with typed arguments: the conversions the messages and the printer
// command strings use, where a wrong or missing argument can never read stray memory.
//
// Conversions: d i u o x X c s f F e E g G a A and %%, with the flags "-+ #0", a width and a
// precision (digits or '*'), and the length modifiers hh h l ll L j z t q I32 I64.
// - Integers are 64-bit. d and i print the value whole; u o x X take a negative value as the two's
//   complement of the conversion's size (32 bits unless a 64-bit modifier is given, 16 for h,
//   8 for hh), as the same call in C would; hh and h narrow d and i as in C.
// - c writes the low byte of its value, so control codes pass into device command strings.
// - s counts width and precision as the double-byte code page did (1 for an ASCII character,
//   2 for any other) and never cuts a UTF-8 sequence.
// - An integer for a floating conversion is converted, and the other way round (truncated and
//   saturated); a number for s prints as %d or %g would; text for a numeric conversion prints
//   as that text. A missing argument prints nothing; extra ones are ignored.
// - Anything else after '%' (including %n and %p) is copied as it stands and uses no argument.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace plat {

class FormatArg {
 public:
  enum class Kind { Integer, Real, Text };

  template <typename T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
  FormatArg(T value) : kind_(Kind::Integer), integer_(static_cast<int64_t>(value)) {}
  FormatArg(double value) : kind_(Kind::Real), real_(value) {}
  FormatArg(float value) : kind_(Kind::Real), real_(value) {}
  FormatArg(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}
  FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
  FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
  // Any other pointer would otherwise turn silently into an integer or a bool.
  template <typename T>
  FormatArg(T*) = delete;

  Kind kind() const { return kind_; }
  int64_t integer() const { return integer_; }
  double real() const { return real_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  int64_t integer_ = 0;
  double real_ = 0;
  std::string_view text_;
};

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatArgs(format, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatArgs(format, list);
  }
}

}  // namespace plat
