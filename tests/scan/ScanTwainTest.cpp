// The acquisition front end on SANE's test backend: its pages against scanimage's pictures of
// the same settings, its messages, and pages into a document.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "platform/twain/SaneSourceManager.h"
#include "scan/ScanTwain.h"
#include "tests/scan/SaneTestSupport.h"

namespace {

using namespace twain;
using twaintest::Picture;
using twaintest::SaneFolder;
using twaintest::ScanimagePicture;

// Keeps the calls in order, so a test can check that the window was disabled before it was
// enabled. Message texts are dropped and just their numbers kept.
class RecordingHost : public scan::ITwainHost {
 public:
  void EnableMainWindow(bool enable) override { enables.push_back(enable); }
  void Message(int id, const std::string&) override { messages.push_back(id); }
  std::vector<bool> enables;
  std::vector<int> messages;
};

class ScanTwainTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallSourceManager(&SaneEntry); }
  // The installed manager is global. Removing it here also undoes a test that swapped in
  // TwistedEntry.
  void TearDown() override { InstallSourceManager(nullptr); }
  RecordingHost host;
};

// The page's lines as stored, top first.
std::vector<std::vector<uint8_t>> PageLines(img::CDib& dib) {
  std::vector<std::vector<uint8_t>> lines;
  // Failed access gives no lines, which the caller's check on the line count then reports.
  if (!dib.BeginAccess(0, 0)) return lines;
  for (int y = 0; y < dib.GetHeight(); ++y) {
    // ReadLines fills whole 4-byte-aligned rows.
    std::vector<uint8_t> line(static_cast<size_t>((dib.GetWidth() * dib.GetBitCount() + 31) / 32 * 4));
    // Each call reads the next line, so the loop relies on BeginAccess having started at the top.
    dib.ReadLines(line.data(), 1);
    lines.push_back(std::move(line));
  }
  dib.EndAccess(0);
  return lines;
}

// The settings are appended to a first line of "resolution 100", so each of their lines must end
// in a newline. The name becomes part of the test name and must be letters and digits.
struct PageCase {
  const char* name;
  const char* settings;
};

class ScanTwainPageTest : public ScanTwainTest, public ::testing::WithParamInterface<PageCase> {};

// The page equals the peer's picture: grey as it is, colour after the red-blue swap, black and
// white bit for bit (1 = black, palette entry 1 black).
TEST_P(ScanTwainPageTest, PageEqualsThePeer) {
  SaneFolder folder(std::string("resolution 100\n") + GetParam().settings);
  const Picture peer = ScanimagePicture(folder);
  ASSERT_NE(peer.kind, 0);
  scan::CScanTwain acquisition(host);
  acquisition.m_nFileType = 15;
  // The folder carries its trailing slash; the document path below is this text followed by the
  // file name.
  acquisition.m_strFolder = "/tmp/";
  ASSERT_TRUE(acquisition.Acquire());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.enables, (std::vector<bool>{false, true}));
  ASSERT_EQ(host.documents_.size(), 1u);
  kelda::CQUILLARNDoc& doc = *host.documents_[0];
  ASSERT_EQ(doc.GetPageCount(), 1);
  EXPECT_EQ(doc.GetPathName(), "/tmp/SCAN0001.TIF");
  // The first page used SCAN0001, and the name has moved on to the next number for a later
  // acquisition.
  EXPECT_EQ(acquisition.m_strFileName, "SCAN0002.TIF");
  img::CDib& dib = *doc.GetPage(0).m_pDib;
  EXPECT_EQ(dib.GetWidth(), peer.width);
  EXPECT_EQ(dib.GetHeight(), peer.height);
  if (peer.kind == '4') {
    RGBQUAD palette[2]{};
    dib.GetPalette(palette);
    EXPECT_EQ(palette[1].rgbRed, 0);
    EXPECT_EQ(palette[0].rgbRed, 255);
  }
  const auto lines = PageLines(dib);
  ASSERT_EQ(lines.size(), static_cast<size_t>(peer.height));
  // Counts the unused bits at the end of a black and white row. A width of 100 needs 13 bytes, so
  // 104 - 100 = 4 bits; for the other kinds the two terms cancel to 0.
  const int padBits = static_cast<int>(peer.rowBytes * 8) - (peer.kind == '4' ? peer.width : static_cast<int>(peer.rowBytes * 8));
  for (size_t y = 0; y < lines.size(); ++y) {
    // Rows start a stride apart, but just rowBytes of each are compared.
    const uint8_t* theirs = &peer.data[y * peer.stride];
    for (size_t x = 0; x < peer.rowBytes; ++x) {
      uint8_t want = theirs[x];
      uint8_t mine = lines[y][x];
      // Mirrors the byte within its three-byte pixel: x - x % 3 is the pixel's start and 2 - x % 3
      // the opposite channel. For x = 3, 4, 5 this reads bytes 5, 4, 3.
      if (peer.kind == '6') mine = lines[y][x - x % 3 + 2 - x % 3];
      if (peer.kind == '4' && x + 1 == peer.rowBytes && padBits) {
        // Padding bits carry no pixels and may differ. With 4 of them the mask is 0xf0, which
        // keeps the leading four pixels.
        const uint8_t mask = static_cast<uint8_t>(0xff << padBits);
        want &= mask;
        mine &= mask;
      }
      // An assertion, so a wrong picture stops at its first differing byte instead of reporting
      // thousands.
      ASSERT_EQ(mine, want) << "row " << y << " byte " << x;
    }
  }
}

// The first four cases vary the pixel format and picture. The last three vary the delivery:
// padding after each line, reads cut to a size limit, and a length not known in advance.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ScanTwainPageTest,
    ::testing::Values(PageCase{"Grey", "mode Gray\ndepth 8\ntest-picture \"Color pattern\"\n"},
                      PageCase{"Colour", "mode Color\ndepth 8\ntest-picture \"Color pattern\"\n"},
                      PageCase{"LineartBlack", "mode Gray\ndepth 1\ntest-picture \"Solid black\"\n"},
                      PageCase{"LineartGrid", "mode Gray\ndepth 1\ntest-picture \"Grid\"\n"},
                      PageCase{"RowAboveTheLine", "mode Gray\ndepth 8\ntest-picture \"Grid\"\nppl-loss 7\n"},
                      PageCase{"ShortBlocks", "mode Color\ndepth 8\ntest-picture \"Grid\"\nread-limit true\nread-limit-size 100\n"},
                      PageCase{"UnknownLength", "mode Gray\ndepth 8\ntest-picture \"Grid\"\nhand-scanner true\n"}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Failures: the message, no document, the main window enabled again.
TEST_F(ScanTwainTest, FailuresAreReportedWithoutADocument) {
  struct Row {
    const char* settings;
    int message;
  };
  for (const Row& row : {Row{"read-status-code \"SANE_STATUS_JAMMED\"\n", 1231},
                         Row{"read-status-code \"SANE_STATUS_COVER_OPEN\"\n", 1231},
                         Row{"depth 16\n", 1232}}) {
    SaneFolder folder(std::string("mode Gray\n") + row.settings);
    // One host serves all rows, so its records are emptied before each.
    host.messages.clear();
    host.enables.clear();
    scan::CScanTwain acquisition(host);
    acquisition.m_nFileType = 15;
    EXPECT_FALSE(acquisition.Acquire()) << row.settings;
    EXPECT_EQ(host.messages, std::vector<int>{row.message}) << row.settings;
    EXPECT_TRUE(host.documents_.empty()) << row.settings;
    EXPECT_EQ(host.enables.back(), true);
    // Even after a failure the session and the manager must be closed, or the next row would start
    // from a half-open state.
    EXPECT_TRUE(host.Twain().IsSessionClosed());
    EXPECT_FALSE(host.Twain().IsDSMOpen());
  }
}

TEST_F(ScanTwainTest, AMissingManagerShowsTheDeviceError) {
  InstallSourceManager(nullptr);
  scan::CScanTwain acquisition(host);
  EXPECT_FALSE(acquisition.Acquire());
  EXPECT_EQ(host.messages, std::vector<int>{1231});
  // The window is disabled and enabled again even though no manager could be opened.
  EXPECT_EQ(host.enables, (std::vector<bool>{false, true}));
}

// Into a document: consecutive pages, the file name as it was.
TEST_F(ScanTwainTest, PagesGoIntoTheTargetDocument) {
  SaneFolder folder("resolution 100\nmode Gray\ndepth 8\ntest-picture \"Grid\"\n");
  kelda::CQUILLARNDoc doc;
  int index = 0;
  // A new acquisition per page: the document and the insert position are what carry over. The
  // position goes in as 0 and comes out as 1, then goes in as 1 and comes out as 2.
  for (int i = 0; i < 2; ++i) {
    scan::CScanTwain acquisition(host);
    acquisition.m_nFileType = 17;
    acquisition.m_pTargetDoc = &doc;
    acquisition.m_nInsertPage = index;
    ASSERT_TRUE(acquisition.Acquire());
    EXPECT_EQ(acquisition.m_nInsertPage, index + 1);
    EXPECT_EQ(acquisition.m_strFileName, "SCAN0001.TIF");
    index = acquisition.m_nInsertPage;
  }
  EXPECT_EQ(doc.GetPageCount(), 2);
  // With a target document set, the host receives no document of its own.
  EXPECT_TRUE(host.documents_.empty());
  EXPECT_TRUE(host.messages.empty());
}

// The backend's manager with one answer altered, for what the backend never does.
enum class Twist { kNoRowSize, kShortLength, kClosedFirst };
// Read by TwistedEntry on every call, so a test sets it before Acquire.
Twist g_twist = Twist::kNoRowSize;

// The real backend handles the request first and its answer is altered afterwards, so its own
// state stays consistent and just the caller sees the difference.
TW_UINT16 TwistedEntry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                       TW_MEMREF pData) {
  const TW_UINT16 rc = SaneEntry(pOrigin, pDest, DG, DAT, MSG, pData);
  if (g_twist == Twist::kNoRowSize && DAT == DAT_IMAGEMEMXFER) static_cast<TW_IMAGEMEMXFER*>(pData)->BytesPerRow = 0;
  // The announced length shrinks by 10 while the backend still delivers every line.
  if (g_twist == Twist::kShortLength && DAT == DAT_IMAGEINFO) static_cast<TW_IMAGEINFO*>(pData)->ImageLength -= 10;
  if (g_twist == Twist::kClosedFirst && DAT == DAT_EVENT && rc == TWRC_DSEVENT) {
    auto* event = static_cast<TW_EVENT*>(pData);
    // The source asks to be closed at the moment it would have announced a page.
    if (event->TWMessage == MSG_XFERREADY) event->TWMessage = MSG_CLOSEDSREQ;
  }
  return rc;
}

TEST_F(ScanTwainTest, ARowSizeOfZeroIsAFailedRequest) {
  SaneFolder folder("mode Gray\ndepth 8\n");
  InstallSourceManager(&TwistedEntry);
  g_twist = Twist::kNoRowSize;
  scan::CScanTwain acquisition(host);
  EXPECT_FALSE(acquisition.Acquire());
  EXPECT_EQ(host.messages, std::vector<int>{1231});
  EXPECT_TRUE(host.documents_.empty());
  EXPECT_TRUE(host.Twain().IsSessionClosed());
}

TEST_F(ScanTwainTest, LinesBeyondTheLengthAreLeftOut) {
  SaneFolder folder("resolution 100\nmode Gray\ndepth 8\ntest-picture \"Grid\"\n");
  // The peer picture does not pass through the twisted manager, so it keeps the full height.
  const Picture peer = ScanimagePicture(folder);
  InstallSourceManager(&TwistedEntry);
  g_twist = Twist::kShortLength;
  scan::CScanTwain acquisition(host);
  ASSERT_TRUE(acquisition.Acquire());
  ASSERT_EQ(host.documents_.size(), 1u);
  EXPECT_EQ(host.documents_[0]->GetPage(0).m_pDib->GetHeight(), peer.height - 10);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ScanTwainTest, ASourceClosedBeforeScanningEndsQuietly) {
  SaneFolder folder("mode Gray\ndepth 8\n");
  InstallSourceManager(&TwistedEntry);
  g_twist = Twist::kClosedFirst;
  scan::CScanTwain acquisition(host);
  acquisition.m_bContinuous = TRUE;
  // Closing the source counts as a normal end: success without a page, even in continuous mode.
  EXPECT_TRUE(acquisition.Acquire());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.documents_.empty());
  EXPECT_FALSE(host.Twain().IsDSMOpen());
}

// A page the document refuses (here a position it does not have) is dropped and reported; a
// continuous acquisition ends there.
TEST_F(ScanTwainTest, ARefusedPageIsReported) {
  SaneFolder folder("mode Gray\ndepth 8\n");
  kelda::CQUILLARNDoc doc;
  scan::CScanTwain acquisition(host);
  acquisition.m_nFileType = 17;
  acquisition.m_pTargetDoc = &doc;
  // The document is empty, so position 5 does not exist. The position must still be 5 afterwards,
  // because no page went in.
  acquisition.m_nInsertPage = 5;
  acquisition.m_bContinuous = TRUE;
  EXPECT_FALSE(acquisition.Acquire());
  EXPECT_EQ(host.messages, std::vector<int>{1106});
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_EQ(acquisition.m_nInsertPage, 5);
  EXPECT_FALSE(host.Twain().IsDSMOpen());
}

}  // namespace
