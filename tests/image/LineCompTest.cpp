/*
 * Checks a store that packs rows of bytes one at a time and gives them back in the order written.
 * The calls follow a fixed path: Create with the row limit and row size, PutLine for each row,
 * EndWrite, then BeginRead and GetLine until it returns 0. BeginRead takes a flag that decides
 * whether rows survive being read, and the tests cover both settings, refused rows and wide rows.
 */
#include "image/LineComp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using img::CLineComp;

namespace {

constexpr int kBytes = 37;

std::vector<BYTE> Row(int seed) {
  std::vector<BYTE> row(kBytes);
  // A run of ten equal bytes followed by changing ones, so a row has both a part that packs and a
  // part that does not. Row(2) is ten 2s, then 14 + 100 = 114, 14 + 121 = 135, and so on, modulo
  // 256.
  for (int i = 0; i < kBytes; ++i) row[i] = static_cast<BYTE>(i < 10 ? seed : seed * 7 + i * i);
  return row;
}

}  // namespace

TEST(LineComp, GivesBackTheRowsWrittenAndNoMore) {
  CLineComp store;
  ASSERT_EQ(store.Create(10, kBytes, kBytes), 1);
  for (int y = 0; y < 4; ++y) ASSERT_EQ(store.PutLine(Row(y).data()), 1) << y;
  EXPECT_EQ(store.EndWrite(), 1);
  EXPECT_EQ(store.EndWrite(), 1);  // a second call keeps the first count
  // The count is the four rows written, not the ten that Create allowed for.
  EXPECT_EQ(store.GetLineCount(), 4);
  // BeginRead(0) starts again at the first row and keeps the rows, so the second pass must match
  // the first.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(store.BeginRead(0), 1);
    std::vector<BYTE> out(kBytes);
    for (int y = 0; y < 4; ++y) {
      ASSERT_NE(store.GetLine(out.data()), 0) << y;
      EXPECT_EQ(out, Row(y)) << "pass " << pass << " row " << y;
    }
    EXPECT_EQ(store.GetLine(out.data()), 0);
  }
}

TEST(LineComp, RefusesRowsPastTheCountAndRowsThatDoNotPack) {
  CLineComp store;
  ASSERT_EQ(store.Create(2, kBytes, kBytes), 1);
  EXPECT_EQ(store.PutLine(Row(1).data()), 1);
  EXPECT_EQ(store.PutLine(Row(2).data()), 1);
  // Create allowed two rows, so the third is refused and the count stays at 2.
  EXPECT_EQ(store.PutLine(Row(3).data()), 0);
  store.EndWrite();
  EXPECT_EQ(store.GetLineCount(), 2);

  // Rows of no pixels pack to nothing: refused, and the store stays empty.
  CLineComp empty;
  ASSERT_EQ(empty.Create(3, 0, 4), 1);
  BYTE row[4] = {1, 2, 3, 4};
  EXPECT_EQ(empty.PutLine(row), 0);
  empty.EndWrite();
  EXPECT_EQ(empty.GetLineCount(), 0);
  ASSERT_EQ(empty.BeginRead(0), 1);
  EXPECT_EQ(empty.GetLine(row), 0);
}

TEST(LineComp, FreedRowsLeaveTheDestinationAsItWas) {
  CLineComp store;
  ASSERT_EQ(store.Create(3, kBytes, kBytes), 1);
  for (int y = 0; y < 3; ++y) ASSERT_EQ(store.PutLine(Row(y + 5).data()), 1);
  store.EndWrite();
  std::vector<BYTE> out(kBytes);
  // The argument 1 frees rows as they are read.
  ASSERT_EQ(store.BeginRead(1), 1);
  for (int y = 0; y < 3; ++y) ASSERT_NE(store.GetLine(out.data()), 0);
  // The store still counts three rows after they are freed: GetLine reports success for each but
  // writes nothing, which the 0xA5 marker shows. The fourth call returns 0 as usual.
  ASSERT_EQ(store.BeginRead(0), 1);
  std::vector<BYTE> marker(kBytes, 0xA5);
  out = marker;
  for (int y = 0; y < 3; ++y) {
    EXPECT_NE(store.GetLine(out.data()), 0);
    EXPECT_EQ(out, marker);
  }
  EXPECT_EQ(store.GetLine(out.data()), 0);
}

TEST(LineComp, NeverCreatedOrRecreated) {
  CLineComp store;
  BYTE row[kBytes] = {};
  // Before Create the store refuses reading and writing with 0 instead of failing harder.
  EXPECT_EQ(store.BeginRead(0), 0);
  EXPECT_EQ(store.PutLine(row), 0);
  EXPECT_EQ(store.GetLine(row), 0);
  ASSERT_EQ(store.Create(2, kBytes, kBytes), 1);
  ASSERT_EQ(store.PutLine(Row(9).data()), 1);
  // Create starts over: the earlier row is gone.
  ASSERT_EQ(store.Create(2, kBytes, kBytes), 1);
  store.EndWrite();
  EXPECT_EQ(store.GetLineCount(), 0);
}

TEST(LineComp, WideRowsOfEveryKindRoundTrip) {
  constexpr int kWide = 25800;
  CLineComp store;
  ASSERT_EQ(store.Create(3, kWide, kWide), 1);
  std::vector<std::vector<BYTE>> rows(3, std::vector<BYTE>(kWide));
  for (int i = 0; i < kWide; ++i) {
    // The multiplier's top byte is 158, so neighbouring bytes differ by 158 or 159 modulo 256 and
    // are never equal.
    rows[0][i] = static_cast<BYTE>(i * 2654435761u >> 24);  // no runs at all
    rows[1][i] = 200;                                      // one run
    // Three bytes of 255, then three of 0, in turn.
    rows[2][i] = static_cast<BYTE>((i / 3) & 1 ? 0 : 255); // short runs
  }
  for (auto& r : rows) ASSERT_EQ(store.PutLine(r.data()), 1);
  store.EndWrite();
  store.BeginRead(0);
  std::vector<BYTE> out(kWide);
  for (auto& r : rows) {
    ASSERT_NE(store.GetLine(out.data()), 0);
    EXPECT_EQ(0, std::memcmp(out.data(), r.data(), kWide));
  }
}
