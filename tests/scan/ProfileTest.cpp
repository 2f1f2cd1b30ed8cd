// The record in the application profile: a full round trip and the readings of older layouts.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Profile.h"
#include "scan/ScanSettings.h"
#include "scan/SettingFields.h"
#include "tests/scan/ScanTestSupport.h"

using namespace scan;

namespace {

// Saves scan settings to an ini file and loads them into fresh objects, to pin down what is
// stored, under which keys, and what stands in for values that are absent or in an older form. The
// tests share one path: a test writes through SaveToProfile or through single profile calls, then
// opens the path again for LoadFromProfile. SetModel comes before each load, because the model
// supplies the defaults. ChangeEverything prepares the round trip by moving values off those
// defaults, so that a value lost on the way shows up as a difference.
class ScanProfileTest : public ::testing::Test {
 protected:
  // Nothing is written here in advance; the test of missing values depends on finding no stored
  // record.
  std::filesystem::path ProfilePath() const { return data_.path() / "profile.ini"; }

  scantest::DataFolder data_;
};

// Every persistent value moved off its default, each to a value of its own.
void ChangeEverything(CScanSettings& s) {
  // The counter makes each table value distinct, so two fields that swapped their keys would not
  // compare equal by chance.
  int i = 0;
  for (const ValueField& field : ProfileFields()) {
    ++i;
    switch (field.kind) {
      case FieldKind::kInt:
        // Adding to the current value, instead of assigning one, guarantees a difference from
        // whatever default the field has.
        field.Int(s) = field.Int(s) + 1000 + i;
        break;
      case FieldKind::kSize:
        // Sizes are stored as text with two decimals, so a test value may not need more. A quarter
        // fits and is also exact in binary.
        field.Size(s) = 10.25 + i;
        break;
      case FieldKind::kString:
        // The non-ASCII character also puts the text encoding of the profile to the test.
        field.String(s) = "値 " + std::to_string(i);
        break;
    }
  }
  // From here on the values are set by name and not through the field table. A persistent value
  // added outside the table needs a line here and a comparison in the round trip test.
  s.m_bAutoScsiDetect = 0;
  s.m_nScsiId = 3;
  s.m_bTwainContinueScan = 1;
  s.m_strIpAddress = "127.0.0.2";
  s.m_strScannerName = "server";
  s.m_nInterface = 2;
  s.m_bNetworkConnect = 1;
  // The top bit is set, so the int is negative; its sign and all 32 bits have to survive the text
  // form.
  s.m_nAddress = int(0xC0A80001u);
  for (int b = 0; b < 6; ++b) s.m_abNodeAddress[b] = BYTE(0xF0 + b);
  s.m_strPrinter = "printer";
  s.m_nPrintPaperSize = 9;
  s.m_nScale = 50;
  s.m_bScaleFit = 1;
  s.m_nCopies = 2;
  s.m_bOffsetCenter = 0;
  s.m_dPrintOffsetLeft = 1.5;
  s.m_dPrintOffsetTop = 2.75;
  for (int c = 0; c < 16; ++c) s.m_anCustomColors[c] = COLORREF(0x010101 * (c + 1));
  // The order is colour before, colour after, range. The second entry has range 0, so a zero range
  // has to keep its entry as well.
  s.m_aColorModify.Add({0x0000FF, 0xFF0000, 12});
  s.m_aColorModify.Add({0x00FF00, 0xFFFFFF, 0});
  s.m_bModifyOtherColor = 1;
  s.m_bColorRangeAll = 1;
  s.m_clrOtherColor = 0x00ABCDEF;
  s.m_nMeasuredDistance = 1;
  s.m_nExpectedDistance = 2;
  s.m_nTiltDivergence = -3;
  s.m_nTiltLength = 4;
  s.m_nLeftSensorJoint = 5;
  s.m_nRightSensorJoint = 6;
  s.m_nTrapezoidLeftLength = 7;
  s.m_nTrapezoidRightLength = 8;
  s.m_nTrapezoidWidth = 9;
}

}  // namespace

TEST_F(ScanProfileTest, EveryValueRoundTrips) {
  CScanSettings saved;
  // Both objects get the same model. A value that was not stored would come back as that model's
  // default, which differs from the changed one.
  ASSERT_TRUE(saved.SetModel(61, TRUE));
  ChangeEverything(saved);
  plat::Profile profile(ProfilePath());
  ASSERT_TRUE(saved.SaveToProfile(profile, "Scan"));

  CScanSettings loaded;
  ASSERT_TRUE(loaded.SetModel(61, TRUE));
  loaded.LoadFromProfile(plat::Profile(ProfilePath()), "Scan");
  // Walking the same table as ChangeEverything covers a field newly added to it without any change
  // here.
  for (const ValueField& field : ProfileFields()) {
    SCOPED_TRACE(field.name);
    switch (field.kind) {
      case FieldKind::kInt:
        EXPECT_EQ(field.Int(loaded), field.Int(saved));
        break;
      case FieldKind::kSize:
        EXPECT_DOUBLE_EQ(field.Size(loaded), field.Size(saved));
        break;
      case FieldKind::kString:
        EXPECT_EQ(field.String(loaded), field.String(saved));
        break;
    }
  }
  EXPECT_EQ(loaded.m_bAutoScsiDetect, 0);
  EXPECT_EQ(loaded.m_nScsiId, 3);
  EXPECT_EQ(loaded.m_bTwainContinueScan, 1);
  EXPECT_EQ(loaded.m_strIpAddress, "127.0.0.2");
  EXPECT_EQ(loaded.m_strScannerName, "server");
  EXPECT_EQ(loaded.m_nInterface, 2);
  EXPECT_EQ(loaded.m_bNetworkConnect, 1);
  EXPECT_EQ(loaded.m_nAddress, saved.m_nAddress);
  for (int b = 0; b < 6; ++b) EXPECT_EQ(loaded.m_abNodeAddress[b], saved.m_abNodeAddress[b]);
  EXPECT_EQ(loaded.m_strPrinter, "printer");
  EXPECT_EQ(loaded.m_nPrintPaperSize, 9);
  EXPECT_EQ(loaded.m_nScale, 50);
  EXPECT_EQ(loaded.m_bScaleFit, 1);
  EXPECT_EQ(loaded.m_nCopies, 2);
  EXPECT_EQ(loaded.m_bOffsetCenter, 0);
  EXPECT_DOUBLE_EQ(loaded.m_dPrintOffsetLeft, 1.5);
  EXPECT_DOUBLE_EQ(loaded.m_dPrintOffsetTop, 2.75);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(loaded.m_anCustomColors[c], saved.m_anCustomColors[c]);
  ASSERT_EQ(loaded.m_aColorModify.GetSize(), 2);
  EXPECT_EQ(loaded.m_aColorModify[0].crAfter, 0xFF0000u);
  EXPECT_EQ(loaded.m_aColorModify[0].nRange, 12);
  EXPECT_EQ(loaded.m_aColorModify[1].crBefore, 0x00FF00u);
  EXPECT_EQ(loaded.m_bModifyOtherColor, 1);
  EXPECT_EQ(loaded.m_bColorRangeAll, 1);
  EXPECT_EQ(loaded.m_clrOtherColor, 0x00ABCDEFu);
  EXPECT_EQ(loaded.m_nTiltDivergence, -3);
  EXPECT_EQ(loaded.m_nTrapezoidWidth, 9);
  // The name "printer" matches no printer set up here, so loading keeps the text but builds
  // neither block.
  EXPECT_EQ(loaded.m_hDevMode, nullptr);
  EXPECT_EQ(loaded.m_hDevNames, nullptr);

  // A round trip alone would also pass if saving and loading agreed on a wrong key. Reading the
  // raw entries fixes the names and the format on disk, including the two blanks in "After
  // Color".
  plat::Profile check(ProfilePath());
  EXPECT_EQ(check.GetString("Scan\\Option", "Offset Left Size", ""), FormatSize(saved.m_dOffsetLeftSize));
  EXPECT_EQ(check.GetString("Scan\\Print", "Offset Top Size", ""), "2.75");
  EXPECT_EQ(check.GetInt("Scan\\ColorOperate\\Item1", "After  Color", 0), 0xFFFFFF);
  EXPECT_EQ(check.GetInt("Scan\\Mail", "Divide Size", 0), saved.m_nDivideSize);
}

TEST_F(ScanProfileTest, MissingValuesTakeTheModelDefaults) {
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  // The interface is the exception among these values: with nothing stored it keeps what the
  // object already had, while the brightness of 3 gives way to the model's 115.
  s.m_nInterface = 4;
  s.m_nBrightness = 3;
  // This entry has to be gone after loading: the list is replaced by what the profile holds, here
  // nothing, and not extended.
  s.m_aColorModify.Add({1, 1, 1});
  s.LoadFromProfile(plat::Profile(ProfilePath()), "Scan");
  EXPECT_EQ(s.m_bAutoScsiDetect, 1);
  EXPECT_EQ(s.m_nScsiId, 5);
  EXPECT_EQ(s.m_nInterface, 4);
  EXPECT_EQ(s.m_nBrightness, 115);
  EXPECT_EQ(s.m_nScale, 100);
  EXPECT_EQ(s.m_nCopies, 1);
  EXPECT_EQ(s.m_bOffsetCenter, 1);
  EXPECT_EQ(s.m_clrOtherColor, 0xFFFFFFu);
  EXPECT_EQ(s.m_aColorModify.GetSize(), 0);
  EXPECT_EQ(s.m_strFileName, "SCAN0001.TIF");
}

TEST_F(ScanProfileTest, OlderLayoutsLoad) {
  {
    plat::Profile old(ProfilePath());
    // A stored -1 counts as no choice, so the 6 set before loading stays.
    old.WriteInt("Scan", "Interface", -1);
    // Only the low byte is kept: 0x1FF becomes 0xFF.
    old.WriteInt("Scan", "Node Address 2", 0x1FF);
    // Sizes may be stored as an integer or as text; both forms have to be read, here 12 as 12.0
    // and "3.5" as 3.5.
    old.WriteInt("Scan\\Option", "Offset Left Size", 12);
    old.WriteString("Scan\\Option", "Offset Top Size", "3.5");
    old.WriteString("Scan\\Option", "Over Scan Size", "7.25");
    old.WriteString("Scan\\Option", "Roll In Size", "8.50");
    old.WriteInt("Scan\\Print", "Offset Left Size", 4);
    // The count claims one entry more than the two written below, so it cannot be taken as the
    // length of the list.
    old.WriteInt("Scan\\ColorOperate", "Count", 3);
    old.WriteInt("Scan\\ColorOperate\\Item0", "Before Color", 11);
    old.WriteInt("Scan\\ColorOperate\\Item0", "After  Color", 22);
    old.WriteInt("Scan\\ColorOperate\\Item1", "Before Color", 33);
    old.WriteInt("Scan\\ColorOperate\\Item1", "After Color", 44);
  }
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  s.m_nInterface = 6;
  s.LoadFromProfile(plat::Profile(ProfilePath()), "Scan");
  EXPECT_EQ(s.m_nInterface, 6);
  EXPECT_EQ(s.m_abNodeAddress[2], 0xFF);
  EXPECT_DOUBLE_EQ(s.m_dOffsetLeftSize, 12.0);
  EXPECT_DOUBLE_EQ(s.m_dOffsetTopSize, 3.5);
  EXPECT_DOUBLE_EQ(s.m_dOverScanSize, 7.25);
  EXPECT_DOUBLE_EQ(s.m_dRollInSize, 8.5);
  EXPECT_DOUBLE_EQ(s.m_dPrintOffsetLeft, 4.0);
  // The third entry is not there; the second has its destination under one blank only.
  ASSERT_EQ(s.m_aColorModify.GetSize(), 2);
  EXPECT_EQ(s.m_aColorModify[0].crAfter, 22u);
  EXPECT_EQ(s.m_aColorModify[1].crBefore, 33u);
  // An entry counts as present through its "Before Color"; a destination that is not found reads
  // as 0 and does not drop the entry.
  EXPECT_EQ(s.m_aColorModify[1].crAfter, 0u);

  plat::Profile profile(ProfilePath());
  ASSERT_TRUE(s.SaveToProfile(profile, "Scan"));
  // Saving brings the old record into the current form: the integer 12 becomes the text "12.00",
  // and the count of 3 is corrected to the two entries really loaded.
  EXPECT_EQ(profile.GetString("Scan\\Option", "Offset Left Size", ""), "12.00");
  EXPECT_EQ(profile.GetString("Scan\\Print", "Offset Left Size", ""), "4.00");
  EXPECT_EQ(profile.GetInt("Scan\\ColorOperate", "Count", 0), 2);
}

TEST_F(ScanProfileTest, AnUntrustedCountReadsOnlyTheStoredEntries) {
  // The largest int must neither size the list nor add empty entries, so only Item0 is read. A
  // negative count gives an empty list even though Item0 is stored.
  for (int count : {INT32_MAX, -5}) {
    SCOPED_TRACE(count);
    {
      plat::Profile p(ProfilePath());
      p.WriteInt("Scan\\ColorOperate", "Count", count);
      p.WriteInt("Scan\\ColorOperate\\Item0", "Before Color", 1);
    }
    CScanSettings s;
    ASSERT_TRUE(s.SetModel(61, TRUE));
    s.LoadFromProfile(plat::Profile(ProfilePath()), "Scan");
    EXPECT_EQ(s.m_aColorModify.GetSize(), count > 0 ? 1 : 0);
  }
}
