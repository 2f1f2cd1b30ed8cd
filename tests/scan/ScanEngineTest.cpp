// The scan engine on an emulated RKQ847-75 through the scanner library's exports: the dialog's
// opening, pages into documents and straight into files, the sheet's end, the eject, batch runs,
// the start's questions and limits, prescan live values and the kept preview.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "platform/ui/Prompter.h"
#include "scan/ScanRules.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/scan/EngineTestSupport.h"

namespace scantest {
namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 824, kLines = 1169, kLineBytes = 103;

// The lines of an image, top first, each `lineBytes` long.
std::vector<uint8_t> ImageLines(img::CDib& dib, int lineBytes) {
  std::vector<uint8_t> out;
  if (!dib.BeginAccess(0, 0)) return out;
  std::vector<uint8_t> line(static_cast<size_t>(dib.LineStrideFor(dib.GetWidth())));
  for (int y = 0; y < dib.GetHeight(); ++y) {
    if (dib.ReadLines(line.data(), 1) != 1) break;
    out.insert(out.end(), line.begin(), line.begin() + lineBytes);
  }
  dib.EndAccess(0);
  return out;
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The pixels of a bilevel TIFF page as PBM rows (1 = black), through the peer tools.
std::vector<uint8_t> PeerBilevelRows(const std::string& tiff) {
  const std::string raw = tiff + ".raw.tif";
  Shell("tiffcp -c none '" + tiff + "' '" + raw + "' 2>&1");
  Shell("tifftopnm '" + raw + "' > '" + raw + ".pbm' 2>/dev/null");
  std::ifstream in(raw + ".pbm", std::ios::binary);
  const std::string pbm((std::istreambuf_iterator<char>(in)), {});
  // The rows are the last bytes of the P4 file, whatever its header holds.
  const size_t bytes = static_cast<size_t>(kLineBytes) * kLines;
  if (pbm.size() < bytes || pbm.compare(0, 2, "P4") != 0) {
    ADD_FAILURE() << pbm.size() << " " << pbm.substr(0, 30);
    return {};
  }
  std::vector<uint8_t> rows(pbm.end() - static_cast<long>(bytes), pbm.end());
  return rows;
}

class ScanEngineTest : public EngineFixture {
 protected:
  // What went wrong, for a failure's message.
  std::string Trace() const {
    std::string out;
    for (const Call& c : recorder_.calls) {
      out += c.name + "(";
      for (int64_t a : c.args) out += std::to_string(a) + ",";
      out += ")=" + std::to_string(c.result) + " ";
    }
    for (const std::string& t : host_.texts) out += "[" + t + "] ";
    return out;
  }
};

TEST_F(ScanEngineTest, OpeningCorrectsTheSettingsAndSendsTheStageModes) {
  auto engine = MakeEngine(false);
  engine->m_settings.m_nAutoEject = 3;
  ASSERT_TRUE(engine->OpenForDialog());
  std::vector<int64_t> modes;
  for (const Call& c : recorder_.Named("NKSetStageMode")) modes.push_back(c.args[0]);
  EXPECT_EQ(modes, (std::vector<int64_t>{30, -2}));
  EXPECT_EQ(recorder_.Count("NKClose"), 1u);
  EXPECT_EQ(engine->m_strModel, "RKQ847-75");
  EXPECT_NE(engine->m_strTitle.find("RKQ847-75"), std::string::npos);
  EXPECT_EQ(engine->m_settings.m_bHasFrontEdgeDetect, 1);
}

TEST_F(ScanEngineTest, PageIntoADocumentEqualsADirectScan) {
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->Scan()) << Trace();
  EXPECT_TRUE(host_.prompts.empty());
  ASSERT_EQ(host_.documents_.size(), 1u);
  kelda::CQUILLARNDoc& doc = *host_.documents_[0];
  ASSERT_EQ(doc.GetPageCount(), 1);
  img::CDib& dib = *doc.GetPage(0).m_pDib;
  EXPECT_EQ(dib.GetWidth(), kWidth);
  EXPECT_EQ(dib.GetHeight(), kLines);
  EXPECT_EQ(doc.m_strModel, "RKQ847-75");
  const NKScanParams params = engine->m_params;
  EXPECT_EQ(params.width, 9921);
  const std::vector<uint8_t> direct = DirectScan(params, kLineBytes, kLines);
  ASSERT_EQ(direct.size(), static_cast<size_t>(kLineBytes) * kLines);
  EXPECT_TRUE(ImageLines(dib, kLineBytes) == direct);
  EXPECT_EQ(engine->m_settings.m_nPagesDone, 1);
}

TEST_F(ScanEngineTest, StraightToFileWritesGroup4PagesWithAutomaticNames) {
  auto engine = MakeEngine();
  scan::CScanSettings& s = engine->m_settings;
  s.m_bDirectFileSave = 1;
  s.m_bAutoFileName = 1;
  s.m_nFileType = FLT_TYPE_TIFF_G4_MSB;
  bool imageDuringScan = false;
  host_.onDraw = [&](const unsigned char*, int, int, int) { imageDuringScan |= engine->m_pImage != nullptr; };
  ASSERT_TRUE(engine->Scan()) << Trace();
  ASSERT_TRUE(engine->Scan()) << Trace();
  EXPECT_FALSE(imageDuringScan);
  EXPECT_TRUE(host_.documents_.empty());
  EXPECT_TRUE(fs::exists(Folder() + "/SCAN0001.TIF"));
  EXPECT_TRUE(fs::exists(Folder() + "/SCAN0002.TIF"));
  EXPECT_EQ(s.m_strFileName, "SCAN0003.TIF");
  if (!flt::test::ToolInstalled("tiffinfo")) GTEST_SKIP() << "tiffinfo missing";
  const std::string info = Shell("tiffinfo '" + Folder() + "/SCAN0001.TIF' 2>&1");
  EXPECT_NE(info.find("Image Width: 824 Image Length: 1169"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 100, 100"), std::string::npos) << info;
  EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
  EXPECT_NE(info.find("min-is-white"), std::string::npos) << info;
  EXPECT_NE(info.find("Make: VELTRANE"), std::string::npos) << info;
  EXPECT_NE(info.find("Model: RKQ847-75"), std::string::npos) << info;
  if (!flt::test::ToolInstalled("tiffcp") || !flt::test::ToolInstalled("tifftopnm")) GTEST_SKIP();
  const std::vector<uint8_t> direct = DirectScan(engine->m_params, kLineBytes, kLines);
  const std::vector<uint8_t> peer = PeerBilevelRows(Folder() + "/SCAN0001.TIF");
  ASSERT_EQ(peer.size(), direct.size());
  size_t first = 0;
  while (first < peer.size() && peer[first] == direct[first]) ++first;
  EXPECT_EQ(first, peer.size()) << int(peer[first]) << " vs " << int(direct[first]);
}

}  // namespace
}  // namespace scantest
