#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/VelComp.h"
#include "tests/image/Hex.h"

using namespace img;

using testhex::Bytes;
using testhex::Hex;

namespace {

std::string EncodeRow(const std::vector<uint8_t>& row) {
  CVelComp codec;
  codec.AllocBuffers(static_cast<int>(row.size()));
  std::vector<uint8_t> out(4 * row.size() + 2);
  const int n = codec.EncodeLine(row.data(), out.data(), static_cast<int>(row.size()), 0);
  return Hex(out.data(), n);
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& rows, int lines, int lineBytes) {
  CVelComp codec;
  std::vector<uint8_t> out(codec.GetMaxSize(lines, lineBytes));
  const int64_t n = codec.Compress(out.data(), rows.data(), lines, lineBytes * 8, lineBytes);
  out.resize(n);
  return out;
}

// Decodes into a destination with a guard area after lines x lineBytes, which must stay untouched.
int64_t Unpack(const std::vector<uint8_t>& packed, int lines, int lineBytes, std::vector<uint8_t>& rows) {
  rows.assign(static_cast<size_t>(lines) * lineBytes + 16, 0xEE);
  CVelComp codec;
  const int64_t r = codec.Decompress(rows.data(), packed.data(), lines, lineBytes * 8, lineBytes, packed.size());
  for (size_t i = rows.size() - 16; i < rows.size(); ++i) EXPECT_EQ(rows[i], 0xEE) << "write past the destination";
  rows.resize(rows.size() - 16);
  return r;
}

// A row of `bytes` bytes, white for its first `white` pixels and black after them.
std::vector<uint8_t> WhiteThenBlack(int white, int bytes) {
  std::vector<uint8_t> row(bytes, 0);
  for (int x = white; x < bytes * 8; ++x) row[x / 8] |= 0x80 >> (x % 8);
  return row;
}

std::string Nibbles(const std::string& hex) {
  std::string s;
  for (char c : hex)
    if (c != ' ') s += c;
  return s;
}

}  // namespace

TEST(RunLengthCodec, WorkedRowExamples) {
  EXPECT_EQ(EncodeRow(Bytes("00 00 00 00")), "00");
  EXPECT_EQ(EncodeRow(Bytes("FF 00 00 00")), "07 F0 00");
  EXPECT_EQ(EncodeRow(Bytes("0F FF FF FF")), "B1 B0 00");
  EXPECT_EQ(EncodeRow(Bytes("80 00 00 01")), "07 81 D8 00");
}

TEST(RunLengthCodec, EachRunLengthTakesItsCodeForm) {
  const struct {
    int run;
    const char* prefix;  // nibbles of the first run's code
  } cases[] = {{8, "F"},      {9, "08"},     {64, "3F"},     {65, "400"},     {320, "4FF"},
               {321, "500"},  {576, "5FF"},  {577, "6000"},  {4672, "6FFF"},  {4673, "71241"}};
  for (const auto& c : cases) {
    const auto row = WhiteThenBlack(c.run, 600);
    const std::string code = Nibbles(EncodeRow(row));
    EXPECT_EQ(code.substr(0, std::string(c.prefix).size()), c.prefix) << "run " << c.run;
    std::vector<uint8_t> back;
    EXPECT_EQ(Unpack(Pack(row, 1, 600), 1, 600, back), 1);
    EXPECT_EQ(back, row) << "run " << c.run;
  }
}

TEST(RunLengthCodec, BlockFraming) {
  // All white: header, 00 for the first row, 02.
  EXPECT_EQ(Hex(Pack(std::vector<uint8_t>(12, 0), 3, 4)), "00 03 00 20 00 02");
  // A row whose code is 2 bytes or more in 4-byte rows is kept literally.
  EXPECT_EQ(Hex(Pack(Bytes("FF 00 00 00"), 1, 4)), "00 01 00 20 05 04 FF 00 00 00 00 02");
  // Trailing copies of a non-white row are a repeat before the end; of a white row they are not written.
  std::vector<uint8_t> rows(8 * 3, 0);
  for (int y = 0; y < 3; ++y) rows[8 * y + 7] = 0x01;
  EXPECT_EQ(Hex(Pack(rows, 3, 8)), "00 03 00 40 3E 80 00 03 02 02");
  std::vector<uint8_t> whiteTail(8 * 4, 0);
  whiteTail[0] = 0x0F;
  EXPECT_EQ(Hex(Pack(whiteTail, 4, 8)), "00 04 00 40 BB 00 00 02");
}

TEST(RunLengthCodec, RepeatCounts) {
  uint8_t out[4];
  EXPECT_EQ(Hex(out, CVelComp::WriteRepeat(1, out)), "04");
  EXPECT_EQ(Hex(out, CVelComp::WriteRepeat(255, out)), "03 FF");
  EXPECT_EQ(Hex(out, CVelComp::WriteRepeat(256, out)), "03 00 01 00");
  // 300 equal non-white rows come back whole.
  std::vector<uint8_t> rows(300 * 8, 0);
  for (int y = 0; y < 300; ++y) rows[8 * y + 3] = 0x5A;
  const auto packed = Pack(rows, 300, 8);
  EXPECT_EQ(Hex(std::vector<uint8_t>(packed.end() - 5, packed.end())), "03 00 01 2B 02");
  std::vector<uint8_t> back;
  EXPECT_EQ(Unpack(packed, 300, 8, back), 1);
  EXPECT_EQ(back, rows);
}

TEST(RunLengthCodec, RefusesStridesThatAreNotWords) {
  std::vector<uint8_t> rows(6, 0), out(64);
  CVelComp codec;
  EXPECT_EQ(codec.Compress(out.data(), rows.data(), 1, 48, 6), 0);
}

TEST(RunLengthCodec, DecoderRefusesBadStreams) {
  std::vector<uint8_t> back;
  const struct {
    const char* name;
    const char* hex;
  } cases[] = {
      {"escape 06", "00 01 00 20 06"},
      {"truncated", "00 02 00 20 07"},
      {"header larger than the destination", "00 05 00 20 00 02"},
      {"run past the row", "00 01 00 20 72 00 00"},
      {"repeat past the rows", "00 02 00 20 00 03 05 02"},
      {"literal past the row", "00 01 00 20 05 05 01 02 03 04 05 00"},
      {"literal past the data", "00 01 00 20 05 04 01 02"},
      {"zero-length rows", "00 01 00 00 00 02"},
  };
  for (const auto& c : cases) EXPECT_EQ(Unpack(Bytes(c.hex), 2, 4, back), 0) << c.name;
  // The XOR end of row and a closing 02 in mid-row are accepted.
  EXPECT_EQ(Unpack(Bytes("00 02 00 20 07 F0 00 8F 01"), 2, 4, back), 1);
  EXPECT_EQ(Hex(back), "FF 00 00 00 80 80 00 00");
  EXPECT_EQ(Unpack(Bytes("00 02 00 20 8F 02"), 2, 4, back), 1);
  EXPECT_EQ(Hex(back), "7F 80 00 00 7F 80 00 00");
}
