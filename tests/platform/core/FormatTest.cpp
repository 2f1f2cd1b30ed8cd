/*
 * Compares the output of the project's own printf-style formatter with expected text. Arguments
 * arrive as typed FormatArg values, so a conversion that does not fit its argument still has a
 * defined result, unlike in printf. The tables go through Check to FormatArgs, which takes the
 * arguments as a list, while other tests call Format with the arguments written out.
 */
#include "platform/core/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct FormatCase {
  const char* format;
  std::vector<plat::FormatArg> args;
  std::string expected;
};

void Check(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    EXPECT_EQ(plat::FormatArgs(c.format, c.args), c.expected) << "format \"" << c.format << "\"";
  }
}

}  // namespace

// Without a length prefix %d prints the full 64-bit value: 25800 * 4,000,000 gives 103200000000.
// The unsigned forms go by the prefix, so -1 prints as 4294967295 with %u and as
// 18446744073709551615 with %llu. A negative width given through the asterisk means left
// alignment.
TEST(Format, Integers) {
  Check({
      {"%d", {42}, "42"},
      {"%d", {-42}, "-42"},
      {"%i|%5d|%-5d|%05d", {1, 2, 3, -4}, "1|    2|3    |-0004"},
      {"%02d:%02d:%02d", {9, 5, 0}, "09:05:00"},
      {"%+d % d", {7, 7}, "+7  7"},
      {"%.3d", {5}, "005"},
      {"%*d|%-*d", {4, 1, 3, 2}, "   1|2  "},
      {"%*d", {-4, 1}, "1   "},
      {"%ld %06ld %04ld", {123456L, 12L, -5L}, "123456 000012 -005"},
      {"%d", {int64_t{25800} * 4'000'000}, "103200000000"},
      {"%I64d %010I64d", {int64_t{-1} << 40, int64_t{123}}, "-1099511627776 0000000123"},
      {"%lld", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
      {"%u", {4000000000u}, "4000000000"},
      {"%u", {-1}, "4294967295"},
      {"%llu", {-1}, "18446744073709551615"},
      {"%hu %hd %hhu", {-1, 65535, 257}, "65535 -1 1"},
      {"%x %X %08x %02X %#x", {255, 255, 0xBEEF, 10, 16}, "ff FF 0000beef 0A 0x10"},
      {"%x", {-2}, "fffffffe"},
      {"%o", {8}, "10"},
      {"%d", {true}, "1"},
  });
}

// %c keeps the low byte, so 0x1A5 gives 0xA5. Width and precision count columns, not bytes, and a
// character is not split: three columns of 日本語 hold one character, and two columns of a日b hold
// just the a, as the next character would reach column 3.
TEST(Format, CharactersAndText) {
  Check({
      {"%c%c", {'O', 'K'}, "OK"},
      {"%d%c", {100, '%'}, "100%"},
      {"%c*rC", {0x1B}, "\x1b*rC"},
      {"%c", {0x1A5}, "\xA5"},
      {"[%3c]", {'x'}, "[  x]"},
      {"[%-2c]", {0xA5}, "[\xA5 ]"},
      {"%s", {"text"}, "text"},
      {"[%8s][%-8s]", {"ab", "cd"}, "[      ab][cd      ]"},
      {"%.3s", {"abcdef"}, "abc"},
      {"%s", {nullptr}, ""},
      {"%s", {std::string("owned")}, "owned"},
      {"%s", {std::string_view("view")}, "view"},
      // Double-byte widths: each Japanese character counts two.
      {"[%6s]", {"日本"}, "[  日本]"},
      {"[%-5s]", {"あ"}, "[あ   ]"},
      {"%.3s", {"日本語"}, "日"},
      {"%.4s", {"日本語"}, "日本"},
      {"%.2s", {"a日b"}, "a"},
  });
}

// Exact halves go to the even digit, so 2.5 gives 2 and -1.25 gives -1.2. The double nearest to
// 0.05 lies slightly above it and rounds up to 0.1.
TEST(Format, Reals) {
  Check({
      {"%.2f", {3.14159}, "3.14"},
      {"%5.2f|%-7.1f|%07.2f", {2.5, -1.25, 3.0}, " 2.50|-1.2   |0003.00"},
      {"%f", {1.0}, "1.000000"},
      {"%.0f", {2.5}, "2"},
      {"%.2f[KByte]", {8192 / 1024.0}, "8.00[KByte]"},
      {"%e|%g|%G", {12345.678, 0.0001, 1e-10}, "1.234568e+04|0.0001|1E-10"},
      {"%.1f", {1.0f}, "1.0"},
      {"%+.1f", {0.05}, "+0.1"},
      {"%.3Lf", {1.5}, "1.500"},
  });
}

// Unknown or unfinished conversions are copied as text and use up no argument, so in "%y%d" the 5
// goes to %d. %n is among them and writes nothing to memory.
TEST(Format, PlainTextAndPercent) {
  Check({
      {"", {}, ""},
      {"no conversions", {}, "no conversions"},
      {"100%%", {}, "100%"},
      {"\x1b%%0BBP4,1INPS%u,%u;\x1b%%0A", {1200, 900}, "\x1b%0BBP4,1INPS1200,900;\x1b%0A"},
      {"ends with %", {}, "ends with %"},
      {"ends with %-0", {}, "ends with %-0"},
      {"%n%p%y", {1, 2, 3}, "%n%p%y"},
      {"%y%d", {5}, "%y5"},
  });
}

TEST(Format, JapaneseTextPassesThroughByteExact) {
  const std::string message = "作業用のメモリ、またはディスク領域が確保できません。";
  EXPECT_EQ(plat::Format(message), message);
  EXPECT_EQ(plat::Format("ページ %u", 12u), "ページ 12");
  EXPECT_EQ(plat::Format("「%s」を保存しますか?", "画像1.tif"), "「画像1.tif」を保存しますか?");
  // These bytes are not valid UTF-8 and must still come through unchanged, as an argument and as
  // the format itself.
  const std::string invalid = "\xff\xfe bytes \x80";
  EXPECT_EQ(plat::Format("%s", invalid), invalid);
  EXPECT_EQ(plat::Format(invalid), invalid);
}

// A missing argument prints nothing and spare ones are ignored. One of the wrong kind is printed
// by its own type, keeping the width but not the number's precision: "%5.2f" with "abc" gives two
// blanks and abc. Reals are cut towards zero for %d, 1e300 stops at the largest 64-bit value and
// NaN becomes 0. A text given as a width is used up without effect.
TEST(Format, MismatchedOrMissingArgumentsNeverReadGarbage) {
  Check({
      {"%d and %d", {1}, "1 and "},
      {"%s|%s", {}, "|"},
      {"%d", {"text"}, "text"},
      {"%5.2f", {"abc"}, "  abc"},
      {"%s", {42}, "42"},
      {"%s", {-7}, "-7"},
      {"%s", {2.5}, "2.5"},
      {"%.1f", {3}, "3.0"},
      {"%d", {3.99}, "3"},
      {"%d", {-3.99}, "-3"},
      {"%d", {1e300}, "9223372036854775807"},
      {"%d", {std::numeric_limits<double>::quiet_NaN()}, "0"},
      {"%c", {"xyz"}, "xyz"},
      {"%*d", {"w", 5}, "5"},
      {"%d", {1, 2, 3}, "1"},
  });
}

TEST(Format, HugeWidthsAreBounded) {
  EXPECT_EQ(plat::Format("%999999999d", 1).size(), 4096u);
  EXPECT_EQ(plat::Format("%*s", 1 << 30, "x").size(), 4096u);
  // The digits are limited to 4096 too; the other two characters are "1.".
  EXPECT_EQ(plat::Format("%.999999999f", 1.0).size(), 2u + 4096u);
}
