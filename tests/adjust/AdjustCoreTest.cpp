// The calibration program's settings load and write-back, its firmware slots and the enable rules
// of its scanner procedures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "adjust/AdjustCommands.h"
#include "adjust/AdjustSettings.h"
#include "adjust/FirmwareSlots.h"
#include "platform/core/Profile.h"
#include "tests/platform/ProfileTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace adjust;

// Writes n bytes of 0x5a in pieces of at most 64 KiB, so an oversized firmware file needs no
// buffer of its own size. With n at 0 the loop is skipped, but opening the stream still leaves an
// empty file.
void WriteBytes(const fs::path& p, size_t n) {
  std::ofstream out(p, std::ios::binary);
  std::string block(65536, '\x5a');
  while (n > 0) {
    const size_t k = std::min(n, block.size());
    out.write(block.data(), static_cast<std::streamsize>(k));
    n -= k;
  }
}

// A profile without values must still give usable settings: both detections are on, the SCSI id is
// -1 and the address is empty.
TEST(AdjustSettingsTest, EmptyProfileGivesDefaults) {
  profiletest::Folder dir;
  plat::Profile profile(dir / "adjust.ini");
  const ScanSettings s = LoadScanSettings(profile);
  EXPECT_EQ(s.model, 61);
  EXPECT_TRUE(s.autoModelDetect);
  EXPECT_TRUE(s.autoScsiDetect);
  EXPECT_EQ(s.scsiId, -1);
  EXPECT_EQ(s.interfaceNo, 4);
  EXPECT_FALSE(s.networkConnect);
  EXPECT_EQ(s.ipAddress, "");
  // Reading writes nothing.
  EXPECT_TRUE(profile.ValueNames(kScanSection).empty());
}

// Each case holds the stored model and interface, then what loading must make of them. {36, 0, 22,
// 4} turns both values into others, {18, 5, 18, 5} passes unchanged, and {59, 1, 59, 0} keeps the
// model but drops the interface to 0.
TEST(AdjustSettingsTest, StoredValuesAreNormalised) {
  struct Case {
    int model, iface, wantModel, wantIface;
  } cases[] = {{36, 0, 22, 4}, {18, 1, 18, 4}, {18, 5, 18, 5}, {19, 1, 19, 6}, {59, 1, 59, 0}, {48, 4, 48, 6},
               {61, 5, 61, 5}, {41, 6, 41, 4}, {64, 4, 64, 0}};
  for (const Case& c : cases) {
    // A new folder for each case keeps the values of one case out of the next.
    profiletest::Folder dir;
    plat::Profile profile(dir / "adjust.ini");
    profile.WriteInt(kScanSection, "Scanner", c.model);
    profile.WriteInt(kScanSection, "Interface", c.iface);
    // Automatic detection is on by default and goes with id -1, so it is turned off before the
    // stored id 3 is expected back.
    profile.WriteInt(kScanSection, "Auto SCSI Detect", 0);
    profile.WriteInt(kScanSection, "SCSI ID", 3);
    const ScanSettings s = LoadScanSettings(profile);
    EXPECT_EQ(s.model, c.wantModel) << c.model;
    EXPECT_EQ(s.interfaceNo, c.wantIface) << c.model << " on " << c.iface;
    EXPECT_EQ(s.scsiId, 3);
  }
}

TEST(AdjustSettingsTest, WriteBackStoresEveryValueAndReadsBack) {
  profiletest::Folder dir;
  plat::Profile profile(dir / "adjust.ini");
  ScanSettings s;
  s.model = 48;
  s.autoModelDetect = false;
  s.scsiId = 2;
  s.autoScsiDetect = false;
  s.interfaceNo = 6;
  s.ipAddress = "127.0.0.2";
  s.scannerName = "Server";
  s.networkConnect = true;
  s.address = 0x7F000002;
  // The last byte is above 127, so a sign error in storing or parsing the address would show when
  // it is compared.
  s.mac = {1, 2, 3, 4, 5, 250};
  ASSERT_TRUE(WriteScanSettings(profile, s));
  EXPECT_EQ(profile.ValueNames(kScanSection).size(), 15u);
  // A second Profile on the same path reads the values back from the file, not from the memory of
  // the one that wrote them.
  plat::Profile again(dir / "adjust.ini");
  const ScanSettings r = LoadScanSettings(again);
  EXPECT_EQ(r.model, 48);
  EXPECT_FALSE(r.autoModelDetect);
  EXPECT_EQ(r.scsiId, 2);
  EXPECT_EQ(r.ipAddress, "127.0.0.2");
  EXPECT_EQ(r.scannerName, "Server");
  EXPECT_TRUE(r.networkConnect);
  EXPECT_EQ(r.address, 0x7F000002u);
  EXPECT_EQ(r.mac, s.mac);
}

// A name of 15 characters is kept. One of 16 is replaced by the fallback name and not cut short,
// and an empty name takes the same fallback.
TEST(AdjustSettingsTest, ComputerNameFitsFifteenCharacters) {
  EXPECT_EQ(ComputerNameFromHost(""), "VELTRANE");
  EXPECT_EQ(ComputerNameFromHost("abcdefghijklmno"), "abcdefghijklmno");
  EXPECT_EQ(ComputerNameFromHost("abcdefghijklmnop"), "VELTRANE");
  EXPECT_FALSE(LocalComputerName().empty());
}

// The star may stand for nothing, as in KR_RKQ847.X, but the pattern must cover the whole name:
// KR_RKNK1.XY has one character too many at its end.
TEST(FirmwareSlotsTest, PatternsMatchRegularFilesIgnoringCase) {
  EXPECT_TRUE(MatchesFilePattern("KR_RKQ847*.X", "KR_RKQ847_A.X"));
  EXPECT_TRUE(MatchesFilePattern("KR_RKQ847*.X", "kr_rkq847_a.x"));
  EXPECT_TRUE(MatchesFilePattern("KR_RKQ847*.X", "KR_RKQ847.X"));
  EXPECT_FALSE(MatchesFilePattern("DTFYK.X", "DTFYK9.X"));
  EXPECT_FALSE(MatchesFilePattern("KR_RKNK*.X", "KR_RKNK1.XY"));
  profiletest::Folder dir;
  // The folder's name fits the pattern, so an empty result proves that folders are left out.
  fs::create_directory(dir / "KR_RKQ867_dir.X");
  EXPECT_TRUE(FindFiles(dir.path(), "KR_RKQ867*.X").empty());
}

TEST(FirmwareSlotsTest, OneMatchingFileLoadsItsSlot) {
  // The lower-case name must be found even where the file system tells case apart.
  for (const char* name : {"KR_RKQ847_A.X", "kr_rkq847_a.x"}) {
    profiletest::Folder dir;
    WriteBytes(dir / name, 1000);
    const FirmwareSlots slots = LoadFirmwareSlots(dir.path());
    EXPECT_TRUE(slots[6].loaded) << name;
    EXPECT_EQ(slots[6].size, 1000u);
    ASSERT_EQ(slots[6].data.size(), 1000u);
    // Checking the last byte shows that the file was read to its end, which the size alone would
    // not.
    EXPECT_EQ(slots[6].data[999], 0x5a);
    for (int i = 0; i < kFirmwareSlotCount; ++i) {
      if (i != 6) EXPECT_FALSE(slots[i].loaded) << i;
    }
  }
}

// Slot 4 stays empty because two files fit it, slot 0 because its file has no bytes, and slot 8
// because its file is one byte over the limit. Slot 5 loads, since a file of exactly
// kMaxFirmwareSize is still accepted.
TEST(FirmwareSlotsTest, AmbiguousEmptyAndOversizedFilesLeaveSlotsEmpty) {
  profiletest::Folder dir;
  WriteBytes(dir / "KR_RKNK1.X", 10);
  WriteBytes(dir / "KR_RKNK2.X", 10);
  WriteBytes(dir / "DTFYK.X", 0);
  WriteBytes(dir / "KR_RKQ887_A.X", kMaxFirmwareSize + 1);
  WriteBytes(dir / "KR_KH917_A.X", kMaxFirmwareSize);
  const FirmwareSlots slots = LoadFirmwareSlots(dir.path());
  EXPECT_FALSE(slots[4].loaded);
  EXPECT_FALSE(slots[0].loaded);
  EXPECT_FALSE(slots[8].loaded);
  EXPECT_TRUE(slots[5].loaded);
  EXPECT_EQ(slots[5].size, kMaxFirmwareSize);
  // A missing folder gives empty slots and not an error.
  EXPECT_FALSE(LoadFirmwareSlots(dir / "missing")[5].loaded);
}

TEST(AdjustCommandsTest, FirmwareUpdateFollowsModelInterfaceAndSlot) {
  FirmwareSlots slots;
  const ProcedureState idle;
  // Only slot 0 is loaded at first, so the results below depend on model and interface: 18 is
  // enabled on 4 but not on 5.
  slots[0].loaded = true;
  EXPECT_FALSE(FirmwareUpdateEnabled(idle, 18, 5, slots));
  EXPECT_TRUE(FirmwareUpdateEnabled(idle, 18, 4, slots));
  EXPECT_TRUE(FirmwareUpdateEnabled(idle, 19, 6, slots));
  EXPECT_FALSE(FirmwareUpdateEnabled(idle, 24, 4, slots));
  for (auto& s : slots) s.loaded = true;
  for (int m : {41, 42, 47, 57, 59, 60, 64, 999}) EXPECT_FALSE(FirmwareUpdateEnabled(idle, m, 4, slots)) << m;
  for (int m : {35, 40, 45, 46, 48, 56, 58, 61, 62, 63}) EXPECT_TRUE(FirmwareUpdateEnabled(idle, m, 6, slots)) << m;
  EXPECT_FALSE(FirmwareUpdateEnabled(idle, 43, 6, slots));
  // Emptying one slot disables just the model that needs it, here 62; the other slots stay loaded.
  slots[7].loaded = false;
  EXPECT_FALSE(FirmwareUpdateEnabled(idle, 62, 4, slots));
  // -1 marks a model without a slot, so it must be tested before the result is used as an index.
  EXPECT_EQ(FirmwareSlotForModel(41), -1);
  EXPECT_EQ(FirmwareSlotForModel(44), 1);
  EXPECT_EQ(FirmwareSlotForModel(63), 8);
}

TEST(AdjustCommandsTest, DetectionFailureAndOpenDialogDisableProcedures) {
  FirmwareSlots slots;
  for (auto& s : slots) s.loaded = true;
  // The fields are, in order, dialog open, detection on and detection failed. A failure blocks the
  // procedures that need a known model, while set-up and calibration stay available.
  const ProcedureState failed{false, true, true};
  EXPECT_FALSE(ColorMatchEnabled(failed, 18));
  EXPECT_FALSE(FirmwareUpdateEnabled(failed, 61, 4, slots));
  EXPECT_TRUE(SetupEnabled(failed));
  EXPECT_TRUE(CalibrationEnabled(failed));
  // A failure recorded while detection is off does not count.
  EXPECT_TRUE(FirmwareUpdateEnabled({false, false, true}, 61, 4, slots));
  const ProcedureState open{true, false, false};
  EXPECT_FALSE(SetupEnabled(open));
  EXPECT_FALSE(CalibrationEnabled(open));
  EXPECT_FALSE(ColorMatchEnabled(open, 18));
  EXPECT_FALSE(FirmwareUpdateEnabled(open, 61, 4, slots));
  const ProcedureState idle;
  for (int m : {18, 31, 35, 37, 38, 40, 42, 44, 45, 48, 50, 52, 54, 56}) EXPECT_TRUE(ColorMatchEnabled(idle, m)) << m;
  for (int m : {32, 36, 39, 41, 43, 46, 47, 51, 53, 57, 61}) EXPECT_FALSE(ColorMatchEnabled(idle, m)) << m;
}

// A count of 0 marks a model that is not served, such as 17 or 64.
TEST(AdjustCommandsTest, SensorCountsAndTrackedTitle) {
  struct Case {
    int model, sensors;
  } cases[] = {{18, 3}, {19, 3}, {20, 5}, {36, 5}, {37, 3}, {40, 3}, {41, 5}, {50, 3}, {51, 5}, {58, 5},
               {59, 0}, {60, 0}, {61, 5}, {63, 5}, {64, 0}, {17, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetSensorCount(c.model), c.sensors) << c.model;
  EXPECT_EQ(TrackedTitle("T", std::nullopt), "T - ( ***** , ***** )");
  // Each coordinate is padded to five places, so 12 gets three spaces before it and the title
  // keeps its width up to 99999.
  EXPECT_EQ(TrackedTitle("T", std::make_pair(12, 34567)), "T - (    12 , 34567 )");
}

}  // namespace
