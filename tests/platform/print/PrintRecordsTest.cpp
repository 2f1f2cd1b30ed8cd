#include <gtest/gtest.h>

#include "platform/print/PrintRecords.h"
#include "platform/print/PrintSystem.h"

namespace plat {
namespace {

PrintMode SampleMode() {
  PrintMode m;
  m.deviceName = "プロッタ";
  m.driverVersion = 3;
  m.fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
             DM_PRINTQUALITY | DM_COLLATE | DM_DEFAULTSOURCE;
  m.orientation = DMORIENT_LANDSCAPE;
  m.paperSize = DMPAPER_USER;
  m.paperLength = 11890;
  m.paperWidth = 8410;
  m.copies = 3;
  m.collate = 1;
  m.printQuality = 600;
  m.defaultSource = 2;
  m.paperName = "iso_a0_841x1189mm";
  m.sourceName = "roll";
  return m;
}

TEST(PrintRecords, ModeBytesKeepEveryFieldAndStartWithTheirSizes) {
  PrintMode m = SampleMode();
  std::vector<uint8_t> bytes = m.ToBytes();
  // The fixed part's size, then the size of the rest.
  uint16_t size = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  uint16_t extra = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
  EXPECT_EQ(size + extra, bytes.size());
  EXPECT_EQ(bytes[4] | bytes[5] << 8, kDevModeSpecVersion);
  EXPECT_EQ(bytes[6] | bytes[7] << 8, 3);
  std::optional<PrintMode> back = PrintMode::FromBytes(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m);
  EXPECT_TRUE(back->Landscape());
}

TEST(PrintRecords, ModeBytesThatDoNotHoldTogetherAreRefused) {
  std::vector<uint8_t> good = SampleMode().ToBytes();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"cut short", {good.begin(), good.end() - 1}});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  cases.push_back({"one byte more", longer});
  std::vector<uint8_t> wrongSize = good;
  wrongSize[0] ^= 1;
  cases.push_back({"fixed size changed", wrongSize});
  std::vector<uint8_t> name = good;
  name[28] = 0xFF;  // the device name's length
  name[29] = 0xFF;
  cases.push_back({"name longer than the block", name});
  PrintMode badOrientation = SampleMode();
  badOrientation.orientation = 7;
  cases.push_back({"orientation 7", badOrientation.ToBytes()});
  PrintMode noCopies = SampleMode();
  noCopies.copies = 0;
  cases.push_back({"no copies", noCopies.ToBytes()});
  for (const Case& c : cases) EXPECT_FALSE(PrintMode::FromBytes(c.bytes)) << c.what;
}

TEST(PrintRecords, CopiesAreIndependentAndNullStaysNull) {
  PrintMode m = SampleMode();
  DevModeHandle copy = CopyDevMode(&m);
  ASSERT_TRUE(copy);
  copy->copies = 9;
  EXPECT_EQ(m.copies, 3);
  EXPECT_FALSE(CopyDevMode(nullptr));
  PrintNames n{"Maker Model", "plotter", "socket://host", true};
  EXPECT_EQ(*CopyDevNames(&n), n);
  EXPECT_FALSE(CopyDevNames(nullptr));
}

TEST(PrintRecords, PaperCodesBySizeEitherWayRound) {
  EXPECT_EQ(PaperCodeForSize(2100, 2970), DMPAPER_A4);
  EXPECT_EQ(PaperCodeForSize(2970, 2100), DMPAPER_A4);
  EXPECT_EQ(PaperCodeForSize(2159, 2794), DMPAPER_LETTER);
  EXPECT_EQ(PaperCodeForSize(2970, 4200), DMPAPER_A3);
  EXPECT_EQ(PaperCodeForSize(2570, 3640), DMPAPER_B4);
  EXPECT_EQ(PaperCodeForSize(8410, 11890), DMPAPER_USER);
  EXPECT_EQ(PaperCodeForSize(2125, 2970), DMPAPER_USER);
}

TEST(PrintRecords, PortsLoseTheirUserPart) {
  EXPECT_EQ(PortWithoutUser("ipp://alice:secret@host:631/printers/p"), "ipp://host:631/printers/p");
  EXPECT_EQ(PortWithoutUser("smb://user@server/share"), "smb://server/share");
  EXPECT_EQ(PortWithoutUser("socket://10.0.0.5:9100"), "socket://10.0.0.5:9100");
  EXPECT_EQ(PortWithoutUser("tofile:/tmp/out"), "tofile:/tmp/out");
  // An '@' in the path is no user part.
  EXPECT_EQ(PortWithoutUser("ipp://host/printers/a@b"), "ipp://host/printers/a@b");
}

}  // namespace
}  // namespace plat
