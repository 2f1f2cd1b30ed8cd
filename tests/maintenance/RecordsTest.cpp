// The maintenance records without windows: the stamp, the history record as the scanner keeps it,
// its rows in the history list, and the progress windows' percentage text.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulator/ServiceCommands.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "maintenance/ProgressPercent.h"
#include "maintenance/VlxDateTime.h"
#include "scanner/include/norvik32.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

using namespace maint;

// Sets the manual clock to a whole second, so the stamp text that follows can be written out in
// full in the expectations.
void SetNow(plat::ManualClock& clock, int y, int mo, int d, int h, int mi, int s) {
  plat::LocalTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  clock.SetLocalTime(t);
}

TEST(VlxDateTimeTest, TextFormAndTheBuffersItLeavesAlone) {
  plat::ManualClock clock;
  // The clock must be in place before the stamp is built, because the stamp takes its time in the
  // constructor and not in Format.
  plat::ScopedClock use(clock);
  SetNow(clock, 2026, 3, 7, 9, 5, 1);
  const CVlxDateTime stamp;
  clock.Advance(1500);  // taken once: the object keeps its time
  char text[32];
  std::memset(text, 'x', sizeof text);
  stamp.Format(text, 32);
  EXPECT_STREQ(text, "2026.03.07 09:05:01");
  // The text has 19 characters and its terminator sits at index 19, so index 20 is the first byte
  // Format must leave alone.
  EXPECT_EQ(text[20], 'x');

  // One byte under the 32 that Format accepts. The text itself would fit in 20 bytes, yet nothing
  // is written, not even a shortened text or a terminator.
  char small[31];
  std::memset(small, 'x', sizeof small);
  stamp.Format(small, 31);
  EXPECT_EQ(std::string(small, sizeof small), std::string(31, 'x'));
  stamp.Format(nullptr, 64);  // nothing to write into, and no crash

  // Built after the clock moved on 1500 ms, so 09:05:01 becomes 09:05:02 and the half second
  // doesn't show.
  const CVlxDateTime later;
  char again[32];
  later.Format(again, 32);
  EXPECT_STREQ(again, "2026.03.07 09:05:02");
}

TEST(HistoryRecordTest, BytesAreLittleEndianWithTheStampAndZerosElsewhere) {
  plat::ManualClock clock;
  plat::ScopedClock use(clock);
  SetNow(clock, 2026, 12, 31, 23, 59, 58);
  const AdjustHistoryRecord record = MakeHistoryRecord(kHistoryFirmwareUpdate, -207);
  std::vector<uint8_t> bytes(128);
  std::memcpy(bytes.data(), &record, 128);
  // Starting from zeros checks the reserved bytes too: whatever is not filled in below has to be
  // zero in the record.
  std::vector<uint8_t> expected(128, 0);
  // The kind is a 16-bit field at offset 2. 19 fits in its low byte, so byte 3 stays zero.
  expected[2] = 19;
  const int32_t result = -207;
  // The result sits at offset 4, low byte first: -207 is 0xFFFFFF31, giving 31 FF FF FF. The cast
  // to unsigned keeps the shift from depending on how a negative value is shifted.
  for (int i = 0; i < 4; ++i) expected[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(result) >> (8 * i));
  const char* stamp = "2026.12.31 23:59:58";
  // The stamp starts at offset 8 and is copied without its terminator. The zero already at offset
  // 27 ends it.
  std::memcpy(expected.data() + 8, stamp, std::strlen(stamp));
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(record.Kind(), 19);
  EXPECT_EQ(record.Result(), -207);
  EXPECT_EQ(record.Stamp(), stamp);
}

TEST(HistoryRecordTest, RowsOfTheHistoryList) {
  plat::ManualClock clock;
  plat::ScopedClock use(clock);
  SetNow(clock, 2026, 3, 7, 9, 5, 1);
  const std::string date = "2026.03.07 09:05:01";
  // The kind asked for and the kind held in the record are given apart. When they differ the row
  // is invalid whatever the result says, and a result of -1 means no record. A firmware update
  // shows dashes for its result, so with -1 just the date column tells that there is no record.
  struct Case {
    int16_t asked;
    int16_t kind;
    int32_t result;
    HistoryRow row;
  } cases[] = {
      {17, 17, 0, {"Calibration", "Success", date}},
      {17, 17, 207, {"Calibration", "Failure (ErrorCode = 207)", date}},
      {18, 18, -1, {"Stitch", "(No Record)", "(No Record)"}},
      {18, 17, 0, {"Stitch", "(Invalid Data)", "(Invalid Data)"}},
      {19, 19, 0, {"Firmware Update", "-----", date}},
      {19, 19, -1, {"Firmware Update", "-----", "(No Record)"}},
      {19, 18, 0, {"Firmware Update", "(Invalid Data)", "(Invalid Data)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked << " " << c.kind << " " << c.result);
    const HistoryRow row = HistoryRowOf(c.asked, MakeHistoryRecord(c.kind, c.result));
    EXPECT_EQ(row.item, c.row.item);
    EXPECT_EQ(row.result, c.row.result);
    EXPECT_EQ(row.date, c.row.date);
  }
  // A stamp that fills its field without a terminator is read only within the field.
  AdjustHistoryRecord full = MakeHistoryRecord(17, 0);
  // All 32 bytes of the field are filled, and the 'z' set next in the reserved bytes would show up
  // in the text if reading ran on past the field.
  std::memset(full.timeStamp, '7', sizeof full.timeStamp);
  full.reserved2[0] = 'z';
  EXPECT_EQ(full.Stamp(), std::string(32, '7'));
}

class HistoryOnScannerTest : public EmulatorFixture {};

TEST_F(HistoryOnScannerTest, TheWriterSendsTheRecordAndTheReaderGetsItBack) {
  auto scanner = Attach("RKQ847-75");
  // The interface is selected before the open, and the session stays open over both the write and
  // the read, since the two history functions work on the open scanner.
  ASSERT_EQ(NKSelectInterface(NK_INTERFACE_STI_USB, nullptr, 0), NK_OK);
  ASSERT_EQ(NKOpen("RKQ847-75", 0, nullptr), NK_OK);
  // The clock stands still from here on, so the record built below for comparison gets the same
  // stamp as the one that was written.
  SetNow(clock_, 2026, 3, 7, 9, 5, 1);
  EXPECT_EQ(WriteHistoryRecord(kHistoryStitch, 0, &AdjustSetScannerUniqueInfo), 0);
  const AdjustHistoryRecord expected = MakeHistoryRecord(kHistoryStitch, 0);
  const auto& held = scanner->ServiceCommands().UniqueRecords();
  // Stops the test if the scanner holds nothing under kind 18, as at() below would throw.
  ASSERT_TRUE(held.count(18));
  EXPECT_EQ(held.at(18), std::vector<BYTE>(reinterpret_cast<const BYTE*>(&expected),
                                           reinterpret_cast<const BYTE*>(&expected) + 128));
  const auto back = ReadHistoryRecord(kHistoryStitch, &AdjustGetScannerUniqueInfo);
  ASSERT_TRUE(back.has_value());
  const HistoryRow row = HistoryRowOf(kHistoryStitch, *back);
  EXPECT_EQ(row.result, "Success");
  EXPECT_EQ(row.date, "2026.03.07 09:05:01");
  NKClose();
  // Nothing open: the read fails and gives no record.
  EXPECT_FALSE(ReadHistoryRecord(kHistoryStitch, &AdjustGetScannerUniqueInfo).has_value());
}

TEST(PercentTextTest, PercentOfTheRangeWithOneHundredKeptAndMoreWrapped) {
  // The percentage is a whole-number division that drops the rest: 11 of 12 is 91.67 and gives
  // 91%. Exactly 100 is kept, while 130 wraps to 30%. An empty range such as 5 to 5 gives 0% and
  // doesn't divide by zero.
  struct Case {
    int64_t pos, lower, upper;
    const char* text;
  } cases[] = {
      {10, 0, 100, "10%"}, {150, 0, 200, "75%"}, {130, 0, 100, "30%"}, {100, 0, 100, "100%"},
      {0, 0, 100, "0%"},   {12, 0, 12, "100%"},  {5, 5, 5, "0%"},      {11, 0, 12, "91%"},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentText(c.pos, c.lower, c.upper), c.text) << c.pos << "/" << c.upper;
}

}  // namespace
