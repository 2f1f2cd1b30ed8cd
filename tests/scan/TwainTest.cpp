// The TWAIN client over the source manager: on SANE's test backend, compared with scanimage's
// pictures of the same settings, and on a scripted manager for what that backend never answers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/twain/SaneSourceManager.h"
#include "platform/twain/Twain.h"
#include "scan/TwainControl.h"
#include "tests/scan/SaneTestSupport.h"

namespace {

using namespace twain;
using scan::CTwainControl;
using twaintest::Picture;
using twaintest::SaneFolder;
using twaintest::ScanimagePicture;

// Result of one run. When started is FALSE the other members keep their defaults. bytes joins all
// blocks without gaps and still contains any padding at the row ends, so rows have to be stepped
// through with bytesPerRow.
struct Acquired {
  BOOL started = FALSE;
  scan::TwainImageRecord record{};
  std::vector<uint8_t> bytes;
  uint32_t bytesPerRow = 0;
  int lastStatus = 0;
  int blocks = 0;
};

// Runs the client through one transfer and keeps what the source delivered, block by block.
Acquired AcquireOne(CTwainControl& twain) {
  Acquired a;
  twain.Init(nullptr);
  a.started = twain.Start(TRUE, TWSX_MEMORY);
  if (!a.started) return a;
  // The limit of 1000 rounds keeps a source that never reports anything from hanging the test. A
  // session closed by the source ends the wait as well, and the next check then returns without a
  // picture.
  for (int i = 0; i < 1000 && !twain.IsTransferReady() && !twain.IsSessionClosed(); ++i) {
    twain.ProcessEvent(nullptr);
  }
  if (!twain.IsTransferReady()) return a;
  // The image record has to be read first, because its preferred size decides how large the block
  // buffer is.
  twain.ReadImageInfo();
  a.record = twain.GetImageRecord();
  std::vector<uint8_t> buffer(static_cast<size_t>(a.record.nPreferredSize));
  int status = scan::kTwainBlockRead;
  // The status starts as kTwainBlockRead so that the loop runs at least once. The block that
  // arrives with kTwainComplete still holds data and is kept; with any other status the block is
  // dropped and the status is handed back in lastStatus.
  while (status == scan::kTwainBlockRead) {
    int pending = 0;
    const int n = twain.ReadMemoryBlock(buffer.data(), pending, status);
    if (status != scan::kTwainBlockRead && status != scan::kTwainComplete) break;
    ++a.blocks;
    a.bytesPerRow = twain.GetMemoryTransfer().BytesPerRow;
    // Only the n bytes reported for this block are kept, since a block may fill less than the
    // buffer.
    a.bytes.insert(a.bytes.end(), buffer.begin(), buffer.begin() + n);
  }
  a.lastStatus = status;
  return a;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The settings are whole configuration lines, each ending in a newline, put behind
// the resolution line.
struct SaneCase {
  const char* name;
  const char* settings;
  int pixelType;
  int bitsPerPixel;
};

// Each case gets its own client and a freshly installed manager.
class TwainSaneTest : public ::testing::TestWithParam<SaneCase> {
 protected:
  void SetUp() override { InstallSourceManager(&SaneEntry); }
  void TearDown() override {
    // Close comes before the manager is removed, so that a session left open by a failed ASSERT
    // can still be taken down through it. After a passing test this is the second Close.
    twain.Close();
    InstallSourceManager(nullptr);
  }
  CTwainControl twain;
};

// Each delivered row equals the peer's row (black and white arrives with 0 = black, the peer's
// bitmap has 1 = black); the blocks end with the transfer complete and the session comes down.
TEST_P(TwainSaneTest, RowsEqualThePeer) {
  const SaneCase& c = GetParam();
  SaneFolder folder(std::string("resolution 100\n") + c.settings);
  // The peer's picture is taken before the client starts, while the same folder object is alive,
  // so both scans work from the same settings.
  const Picture peer = ScanimagePicture(folder);
  ASSERT_NE(peer.kind, 0) << "scanimage gave no picture";

  const Acquired a = AcquireOne(twain);
  ASSERT_TRUE(a.started) << "condition " << twain.GetStatus().ConditionCode;
  EXPECT_EQ(a.lastStatus, scan::kTwainComplete);
  EXPECT_EQ(a.record.nPixelType, c.pixelType);
  EXPECT_EQ(a.record.nBitsPerPixel, c.bitsPerPixel);
  EXPECT_EQ(a.record.nXResolution, 100);
  EXPECT_EQ(a.record.nYResolution, 100);
  EXPECT_EQ(a.record.nWidth, peer.width);
  // The client's rows may be padded wider than the peer's but never narrower, because the loop
  // below reads peer.rowBytes from each of them. With a peer row that is not empty this also stops
  // a row length of 0 before it is used as a divisor.
  ASSERT_GE(a.bytesPerRow, peer.rowBytes);
  ASSERT_EQ(a.bytes.size() % a.bytesPerRow, 0u);
  // The height is counted from the bytes delivered and not taken from the record, so it also holds
  // for the case whose length is unknown at the start.
  const size_t rows = a.bytes.size() / a.bytesPerRow;
  EXPECT_EQ(rows, static_cast<size_t>(peer.height));
  if (c.pixelType == TWPT_BW) {
    // Chocolate: entry 0 black.
    EXPECT_EQ(a.record.nColorCount, 2);
    EXPECT_EQ(a.record.palette[0].rgbRed, 0);
    EXPECT_EQ(a.record.palette[1].rgbRed, 255);
  }
  // Unused bits in the last byte of a one-bit row: a width of 157 needs 20 bytes, so 160 - 157 = 3
  // bits are padding. For deeper pixels the number means nothing and is not used.
  const int padBits = static_cast<int>(peer.rowBytes * 8 - peer.width);
  // Bounded by both heights, because the height check above only records a failure and lets the
  // test go on.
  for (size_t y = 0; y < rows && y < static_cast<size_t>(peer.height); ++y) {
    const uint8_t* ours = &a.bytes[y * a.bytesPerRow];
    // The peer's rows lie stride bytes apart, while only rowBytes of each are picture data.
    const uint8_t* theirs = &peer.data[y * peer.stride];
    for (size_t x = 0; x < peer.rowBytes; ++x) {
      uint8_t mine = ours[x];
      uint8_t want = theirs[x];
      if (c.pixelType == TWPT_BW) {
        // Inverting turns the client's 0 = black into the peer's 1 = black. It flips the padding
        // bits too, which is why the last byte needs the mask.
        mine = static_cast<uint8_t>(~mine);
        if (x + 1 == peer.rowBytes && padBits) {
          // With 3 padding bits the mask is 0xF8: the five leftmost pixels are compared and the
          // rest is cleared on both sides.
          const uint8_t mask = static_cast<uint8_t>(0xff << padBits);
          mine &= mask;
          want &= mask;
        }
      }
      // ASSERT stops at the first differing byte; a wrong picture would otherwise print a line for
      // each one.
      ASSERT_EQ(mine, want) << "row " << y << " byte " << x;
    }
  }
  EXPECT_TRUE(twain.Close());
  EXPECT_TRUE(twain.IsSessionClosed());
  EXPECT_FALSE(twain.IsDSMOpen());
}

// The cases vary one difficulty at a time: pixel type, bit depth, short reads, a length not known
// beforehand and colour delivered in three passes. Mode Gray with depth 1 has to arrive as
// TWPT_BW, not as grey.
INSTANTIATE_TEST_SUITE_P(
    Pictures, TwainSaneTest,
    ::testing::Values(
        SaneCase{"GreyColourPattern", "mode Gray\ndepth 8\ntest-picture \"Color pattern\"\n", TWPT_GRAY, 8},
        SaneCase{"Colour", "mode Color\ndepth 8\ntest-picture \"Color pattern\"\n", TWPT_RGB, 24},
        SaneCase{"LineartBlack", "mode Gray\ndepth 1\ntest-picture \"Solid black\"\n", TWPT_BW, 1},
        SaneCase{"LineartGrid", "mode Gray\ndepth 1\ntest-picture \"Grid\"\n", TWPT_BW, 1},
        SaneCase{"RowAboveTheLine", "mode Gray\ndepth 8\ntest-picture \"Grid\"\nppl-loss 7\n", TWPT_GRAY, 8},
        SaneCase{"ShortReads",
                 "mode Color\ndepth 8\ntest-picture \"Color pattern\"\nread-limit true\nread-limit-size 100\n",
                 TWPT_RGB, 24},
        SaneCase{"UnknownLength", "mode Gray\ndepth 8\ntest-picture \"Grid\"\nhand-scanner true\n", TWPT_GRAY, 8},
        SaneCase{"ThreePasses", "mode Color\ndepth 8\ntest-picture \"Color pattern\"\nthree-pass true\n",
                 TWPT_RGB, 24},
        SaneCase{"Deep", "mode Gray\ndepth 16\ntest-picture \"Grid\"\n", TWPT_GRAY, 16}),
    [](const ::testing::TestParamInfo<SaneCase>& info) { return std::string(info.param.name); });

TEST(TwainSane, FailingReadsEndTheTransferAsAFailedRequest) {
  InstallSourceManager(&SaneEntry);
  for (const char* code : {"SANE_STATUS_JAMMED", "SANE_STATUS_COVER_OPEN"}) {
    SaneFolder folder(std::string("mode Gray\ndepth 8\nread-status-code \"") + code + "\"\n");
    CTwainControl twain;
    const Acquired a = AcquireOne(twain);
    // The source may already refuse to start with such a status. Then there is no transfer status
    // to compare, and only the closing is checked.
    if (a.started) {
      EXPECT_EQ(a.lastStatus, scan::kTwainRequestFailed) << code;
    }
    twain.Close();
    EXPECT_TRUE(twain.IsSessionClosed()) << code;
  }
  InstallSourceManager(nullptr);
}

// Without an installed manager, Start has to return FALSE and must not leave the manager marked as
// open.
TEST(TwainSane, AMissingManagerFailsTheStart) {
  InstallSourceManager(nullptr);
  CTwainControl twain;
  twain.Init(nullptr);
  EXPECT_FALSE(twain.Start(TRUE, TWSX_MEMORY));
  EXPECT_FALSE(twain.IsDSMOpen());
  // A manager whose initialisation fails (no readable configuration) is missing as well.
}

TEST(TwainSane, SelectionAsksTheRegisteredSelector) {
  InstallSourceManager(&SaneEntry);
  SaneFolder folder("number_of_devices 2\n");
  std::vector<SourceChoice> offered;
  // The selector receives the offered sources and returns the index of the choice, here 1 for the
  // second one. It writes to the local vector by reference, so it must not stay registered after
  // this test ends.
  SetSourceSelector([&](const std::vector<SourceChoice>& sources, int) {
    offered = sources;
    return 1;
  });
  CTwainControl twain;
  twain.Init(nullptr);
  ASSERT_TRUE(twain.SelectSource()) << twain.GetStatus().ConditionCode << " offered " << offered.size();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_STREQ(twain.GetSourceIdentity().ProductName, offered[1].name.c_str());
  // Selecting opens the manager just for the question; it has to be closed again afterwards.
  EXPECT_FALSE(twain.IsDSMOpen());
  // Cancelling is no error and keeps the source chosen before.
  SetSourceSelector([](const std::vector<SourceChoice>&, int) { return -1; });
  EXPECT_TRUE(twain.SelectSource());
  EXPECT_STREQ(twain.GetSourceIdentity().ProductName, offered[1].name.c_str());
  SetSourceSelector(nullptr);
  InstallSourceManager(nullptr);
}

// ---- A scripted manager ----

struct Script {
  // The defaults describe a well-behaved black and white source at 100 dpi that agrees to every
  // request. A test changes just the answers it is about, and does so before the client asks for
  // them.
  TW_UINT16 units = TWUN_INCHES;
  TW_INT16 resolution = 100;
  TW_UINT16 flavourRc = TWRC_SUCCESS;
  TW_UINT16 flavourCon = TWON_ONEVALUE;
  TW_UINT16 flavour = TWPF_CHOCOLATE;
  TW_INT16 pixelType = TWPT_BW;
  TW_UINT16 userSelectRc = TWRC_SUCCESS;
  TW_UINT16 mechanismRc = TWRC_SUCCESS;
  bool closeRequest = false;
  std::vector<std::string> calls;
};
// The manager's entry point is a plain function without a context argument, so it reaches the
// current test's script through this global. It must be set whenever the entry is installed.
Script* g_script = nullptr;

// Answers by DAT first and looks at MSG only where one DAT serves several requests. Whatever is
// not listed succeeds without touching pData, which is how opening and closing the manager and the
// source go through.
TW_UINT16 ScriptedEntry(TW_IDENTITY*, TW_IDENTITY*, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData) {
  Script& s = *g_script;
  s.calls.push_back(std::to_string(DG) + "/" + std::to_string(DAT) + "/" + std::to_string(MSG));
  if (DAT == DAT_EVENT) {
    auto* e = static_cast<TW_EVENT*>(pData);
    // Each event polled is already the decisive one, so a single ProcessEvent brings the client
    // either to the transfer or to the close request.
    e->TWMessage = s.closeRequest ? MSG_CLOSEDSREQ : MSG_XFERREADY;
    return TWRC_DSEVENT;
  }
  if (DAT == DAT_IDENTITY && MSG == MSG_USERSELECT) {
    // The name is written even when the return code is a cancel or a failure. A client that took
    // over the identity without looking at the code would show up in the selection test.
    std::strcpy(static_cast<TW_IDENTITY*>(pData)->ProductName, "picked");
    return s.userSelectRc;
  }
  // This has to stand before the general capability branch, which would treat a set as a query and
  // replace the client's container with a new one.
  if (DAT == DAT_CAPABILITY && MSG == MSG_SET) return s.mechanismRc;
  if (DAT == DAT_CAPABILITY) {
    auto* cap = static_cast<TW_CAPABILITY*>(pData);
    const bool flavour = cap->Cap == ICAP_PIXELFLAVOR;
    if (flavour && s.flavourRc != TWRC_SUCCESS) return s.flavourRc;
    cap->ConType = flavour ? s.flavourCon : TWON_ONEVALUE;
    cap->hContainer = AllocContainer(sizeof(TW_ONEVALUE));
    // Every capability other than the pixel flavour is answered with the units value.
    static_cast<TW_ONEVALUE*>(cap->hContainer)->Item = flavour ? s.flavour : s.units;
    return TWRC_SUCCESS;
  }
  if (DAT == DAT_IMAGEINFO) {
    auto* info = static_cast<TW_IMAGEINFO*>(pData);
    info->XResolution = {s.resolution, 0};
    // A TW_FIX32 holds a whole part and a fraction in 65536ths, so 32768 is one half: with the
    // default script Y is 100.5 where X is 100.
    info->YResolution = {s.resolution, 32768};
    info->ImageWidth = 10;
    info->ImageLength = 4;
    info->BitsPerPixel = s.pixelType == TWPT_BW ? 1 : 8;
    info->PixelType = s.pixelType;
    return TWRC_SUCCESS;
  }
  if (DAT == DAT_SETUPMEMXFER) {
    static_cast<TW_SETUPMEMXFER*>(pData)->Preferred = 4096;
    return TWRC_SUCCESS;
  }
  if (DAT == DAT_STATUS) return TWRC_SUCCESS;
  if (DAT == DAT_PALETTE8) {
    // A count is filled in although the request fails. If the client ignored the return code it
    // would report 3 colours instead of its own ramp.
    static_cast<TW_PALETTE8*>(pData)->NumColors = 3;
    return TWRC_FAILURE;
  }
  return TWRC_SUCCESS;
}

class TwainScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = &script;
    InstallSourceManager(&ScriptedEntry);
  }
  // The manager is removed before the pointer is cleared, because the entry uses g_script without
  // testing it.
  void TearDown() override {
    InstallSourceManager(nullptr);
    g_script = nullptr;
  }
  // Takes the client from Init to a filled image record. The script must be set up before the call
  // and must not ask for a close, or the transfer would never become ready. The session is left
  // open for the caller.
  scan::TwainImageRecord Info() {
    twain.Init(nullptr);
    EXPECT_TRUE(twain.Start(TRUE, TWSX_MEMORY));
    twain.ProcessEvent(nullptr);
    EXPECT_TRUE(twain.IsTransferReady());
    EXPECT_TRUE(twain.ReadImageInfo());
    return twain.GetImageRecord();
  }
  Script script;
  CTwainControl twain;
};

TEST_F(TwainScriptTest, TheIdentityIsTheApplications) {
  twain.Init(nullptr);
  const TW_IDENTITY& id = twain.GetAppIdentity();
  EXPECT_EQ(id.Version.MajorNum, 1);
  EXPECT_EQ(id.Version.MinorNum, 703);
  EXPECT_EQ(id.Version.Language, 68);
  EXPECT_EQ(id.Version.Country, 81);
  EXPECT_STREQ(id.Version.Info, "Orvanta Copy Ver.1.10");
  EXPECT_EQ(+id.SupportedGroups, 3u);  // a copy: the packed field is not aligned
  EXPECT_STREQ(id.Manufacturer, "VELTRANE CORP.");
  EXPECT_STREQ(id.ProductFamily, "Orvanta");
  EXPECT_STREQ(id.ProductName, "Orvanta Copy");
  twain.Init(nullptr, std::string(60, 'x').c_str());
  // The text is cut to fit: a TW_STR32 field has 34 characters, which leaves 33 of the 60 plus the
  // terminating zero.
  EXPECT_EQ(std::strlen(twain.GetAppIdentity().Version.Info), 33u);
}

TEST_F(TwainScriptTest, CentimetresAreTurnedIntoInches) {
  script.units = TWUN_CENTIMETERS;
  const scan::TwainImageRecord r = Info();
  // Dots per centimetre times 2.54 gives dots per inch, 100 * 2.54 = 254. The fraction has to
  // enter the product: with Y cut to 100 first, the result would be 254 instead of 255.
  EXPECT_EQ(r.nXResolution, 254);
  EXPECT_EQ(r.nYResolution, 255);  // 100.5 cm-1 -> 255.27
  // Ten one-bit pixels need two bytes; the line is rounded up to a multiple of four bytes.
  EXPECT_EQ(r.nBytesPerLine, 4);
  EXPECT_EQ(r.nPreferredSize, 4096);
}

TEST_F(TwainScriptTest, PixelFlavourGivesThePalette) {
  struct Row {
    TW_UINT16 rc, con, flavour;
    int entry0;  // red of entry 0
  };
  // Vanilla puts white in entry 0, but only when the answer succeeds and comes as a single value.
  // The last two rows still carry the vanilla flavour inside an unusable answer, and the client
  // has to fall back to black first.
  for (const Row& row : {Row{TWRC_SUCCESS, TWON_ONEVALUE, TWPF_VANILLA, 255},
                         Row{TWRC_SUCCESS, TWON_ONEVALUE, TWPF_CHOCOLATE, 0},
                         Row{TWRC_SUCCESS, TWON_DONTCARE16, TWPF_VANILLA, 0},
                         Row{TWRC_FAILURE, TWON_ONEVALUE, TWPF_VANILLA, 0}}) {
    script.flavourRc = row.rc;
    script.flavourCon = row.con;
    script.flavour = row.flavour;
    const scan::TwainImageRecord r = Info();
    EXPECT_EQ(r.nColorCount, 2);
    EXPECT_EQ(r.palette[0].rgbRed, row.entry0);
    EXPECT_EQ(r.palette[1].rgbRed, 255 - row.entry0);
    // The session is closed before the next row, since Info runs Init and Start again on the same
    // client.
    twain.Close();
  }
}

TEST_F(TwainScriptTest, AFailedPaletteRequestGivesAGreyRamp) {
  script.pixelType = TWPT_PALETTE;
  const scan::TwainImageRecord r = Info();
  // The ramp has 256 entries, each holding its own index as grey level, so entry 2 has green 2.
  EXPECT_EQ(r.nColorCount, 256);
  EXPECT_EQ(r.palette[2].rgbGreen, 2);
}

TEST_F(TwainScriptTest, SelectionCancelledIsNoError) {
  twain.Init(nullptr);
  script.userSelectRc = TWRC_CANCEL;
  EXPECT_TRUE(twain.SelectSource());
  // No source had been chosen before, so the name stays empty even though the script wrote one
  // into the structure it was given.
  EXPECT_STREQ(twain.GetSourceIdentity().ProductName, "");
  script.userSelectRc = TWRC_FAILURE;
  EXPECT_FALSE(twain.SelectSource());
  script.userSelectRc = TWRC_SUCCESS;
  EXPECT_TRUE(twain.SelectSource());
  EXPECT_STREQ(twain.GetSourceIdentity().ProductName, "picked");
  EXPECT_FALSE(twain.IsDSMOpen());
}

TEST_F(TwainScriptTest, ARefusedMechanismClosesEverything) {
  // The refusal hits the setting of the transfer mechanism inside Start, when manager and source
  // are already open, so Start has to undo both before it returns FALSE.
  script.mechanismRc = TWRC_FAILURE;
  twain.Init(nullptr);
  EXPECT_FALSE(twain.Start(TRUE, TWSX_MEMORY));
  EXPECT_FALSE(twain.IsSourceOpen());
  EXPECT_FALSE(twain.IsDSMOpen());
}

TEST_F(TwainScriptTest, ACloseRequestTakesTheSessionDown) {
  script.closeRequest = true;
  twain.Init(nullptr);
  ASSERT_TRUE(twain.Start(TRUE, TWSX_MEMORY));
  // The event counts as handled, and the whole teardown happens inside this one call; no Close
  // follows from the test.
  EXPECT_TRUE(twain.ProcessEvent(nullptr));
  EXPECT_TRUE(twain.IsSessionClosed());
  EXPECT_FALSE(twain.IsTransferReady());
  EXPECT_FALSE(twain.IsDSMOpen());
}

}  // namespace
