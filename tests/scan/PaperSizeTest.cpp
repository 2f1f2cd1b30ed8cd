// The paper-size list of a model: built from the table or from the stored section, older stored
// lists completed, written back in order; the user paper; the nearest standard paper.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/PrivateProfile.h"
#include "scan/ScanSettings.h"
#include "tests/scan/ScanTestSupport.h"

using namespace scan;

namespace {

// Checks how CScanSettings builds, completes, writes and searches its list of paper sizes. The
// fixture puts a section into the program configuration file, asks GetPaperSizeList for a model's
// papers and compares the entry names in order, then reads single fields from m_pPaperSizes.
// SetModel comes before each load, and the section has to be in the file before the list is asked
// for, because the load reads it. Cases that need several models or stored texts take a fresh
// CScanSettings each time, so no list carries over from the case before.
std::vector<std::string> Names(const PaperSizeData* papers, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(papers[i].strName);
  return names;
}

class ScanPaperTest : public ::testing::Test {
 protected:
  // The section header is put in front here, so lines holds only name=values rows, each ended by a
  // newline.
  void Store(const std::string& section, const std::string& lines) {
    scantest::Spit(s_.m_strProgramCfg, "[" + section + "]\n" + lines);
  }
  std::vector<std::string> Load(int model) {
    // Starts at -1 so that a call which leaves the count alone shows up in the comparison below.
    int count = -1;
    const PaperSizeData* papers = s_.GetPaperSizeList(model, &count);
    EXPECT_EQ(count, s_.m_nPaperSizeCount);
    return Names(papers, count);
  }

  // Members are built in declaration order, so data_ exists before the settings and is destroyed
  // after them.
  scantest::DataFolder data_;
  CScanSettings s_;
};

}  // namespace

TEST_F(ScanPaperTest, AnEmptySectionGivesTheModelsPapers) {
  ASSERT_TRUE(s_.SetModel(61, TRUE));
  const std::vector<std::string> names = Load(61);
  ASSERT_EQ(names.size(), 28u);
  EXPECT_EQ(names[0], "A0キャリアシート");
  EXPECT_EQ(names[27], "ユーザ定義");
  EXPECT_EQ(s_.m_nPaperListModel, 61);
  EXPECT_TRUE(s_.m_strIniPath.empty());
  // Model 61 has no automatic entries in front, so fixed indexes hold: JIS A0 at 2, JIS A2 at 4
  // and the user paper last at 27.
  const PaperSizeData& a0 = s_.m_pPaperSizes[2];
  EXPECT_EQ(a0.strName, "JIS A0");
  EXPECT_EQ(a0.bPortraitOnly, 1);  // 1189 mm is longer than the 932.2 mm scan width
  EXPECT_EQ(a0.nSeries, 2);
  EXPECT_EQ(s_.m_pPaperSizes[4].bPortraitOnly, 0);  // JIS A2, 594 mm
  const PaperSizeData& user = s_.m_pPaperSizes[27];
  EXPECT_EQ(user.bUserDefined, 1);
  EXPECT_EQ(user.bPortraitOnly, 0);
  EXPECT_EQ(user.bTooNarrow, 0);
}

TEST_F(ScanPaperTest, AutomaticEntriesComeFirst) {
  struct Case {
    int model;
    BOOL adjust;
    std::vector<int> series;
  };
  // Model 46 has series 6 and 7 where model 33 has 0, 1 and 2. m_bAdjustScan takes all automatic
  // entries away from the same model 33.
  const Case cases[] = {{33, 0, {0, 1, 2, 3, 4, 5}}, {46, 0, {6, 7, 3, 4, 5}}, {33, 1, {}}, {61, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    CScanSettings s;
    ASSERT_TRUE(s.SetModel(c.model, TRUE));
    s.m_bAdjustScan = c.adjust;
    int count = 0;
    const PaperSizeData* papers = s.GetPaperSizeList(c.model, &count);
    std::vector<int> series;
    // Ends at the first ordinary paper, so an automatic entry placed later would be missing from
    // series and fail the comparison.
    for (int i = 0; i < count && papers[i].bAutomatic; ++i) series.push_back(papers[i].nSeries);
    EXPECT_EQ(series, c.series);
    if (!c.series.empty()) {
      EXPECT_EQ(papers[0].dWidth, 0);
    }
  }
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(46, TRUE));
  int count = 0;
  const PaperSizeData* papers = s.GetPaperSizeList(46, &count);
  EXPECT_EQ(papers[0].strName, "自動検出-JIS A系列");
}

TEST_F(ScanPaperTest, Model45MarksNarrowPapers) {
  ASSERT_TRUE(s_.SetModel(45, TRUE));
  Load(45);
  for (int i = 0; i < s_.m_nPaperSizeCount; ++i) {
    const PaperSizeData& p = s_.m_pPaperSizes[i];
    // The limit itself passes: a 257 mm wide paper gets 0, a 210 mm one gets 1.
    EXPECT_EQ(p.bTooNarrow, p.dWidth < 257 ? 1 : 0) << p.strName;
  }
}

TEST_F(ScanPaperTest, StoredEntriesReplaceTheRow) {
  ASSERT_TRUE(s_.SetModel(61, TRUE));
  // The values are width, length, a flag that is the reverse of bPortraitOnly, the user paper flag
  // and the series. Four values still load, with series 1; none, three or six drop the row. A zero
  // width drops it too, except for the user paper.
  Store("PaperSize.RKQ847-75",
        "ANSI A=215.90,279.40,1,0,3\n"
        "Old=300.00,400.00,0,0\n"
        "Empty=\n"
        "Three=1,2,3\n"
        "Six=1,2,3,4,5,6\n"
        "Zero=0.00,297.00,1,0,2\n"
        "ユーザ定義=0.00,0.00,1,1,0\n");
  EXPECT_EQ(Load(61), (std::vector<std::string>{"ANSI A", "Old", "ユーザ定義"}));
  const PaperSizeData& old = s_.m_pPaperSizes[1];
  EXPECT_DOUBLE_EQ(old.dWidth, 300);
  EXPECT_EQ(old.nSeries, 1);
  EXPECT_EQ(old.bPortraitOnly, 1);
  EXPECT_EQ(s_.m_pPaperSizes[0].bPortraitOnly, 0);
  EXPECT_EQ(s_.m_pPaperSizes[0].nSeries, 3);
  EXPECT_EQ(s_.m_pPaperSizes[2].bUserDefined, 1);
}

TEST_F(ScanPaperTest, StoredSizesThatAreNoLengthsAreDropped) {
  ASSERT_TRUE(s_.SetModel(61, TRUE));
  // One bad length drops the whole row, but the user paper stays in the list with both lengths set
  // to 0.
  Store("PaperSize.RKQ847-75",
        "NaN=nan,297.00,1,0,2\n"
        "Inf=210.00,inf,1,0,2\n"
        "Huge=1e300,297.00,1,0,2\n"
        "Text=abc,297.00,1,0,2\n"
        "Good=210.00,297.00,1,0,2\n"
        "ユーザ定義=1e300,nan,1,1,0\n");
  EXPECT_EQ(Load(61), (std::vector<std::string>{"Good", "ユーザ定義"}));
  EXPECT_EQ(s_.m_pPaperSizes[1].dWidth, 0);
  EXPECT_EQ(s_.m_pPaperSizes[1].dLength, 0);
}

TEST_F(ScanPaperTest, OlderListsGainTheNewerPapers) {
  struct Case {
    const char* what;
    const char* stored;
    std::vector<std::string> expected;
  };
  // A missing paper is added only next to a stored neighbour: ARCH E1 needs ARCH E, the A0 carrier
  // needs JIS A0. The last row stores none of these neighbours and stays as it is.
  const Case cases[] = {
      {"ARCH E1 before ARCH E",
       "ARCH D=609.60,914.40,1,0,4\nARCH E=914.40,1219.20,0,0,4\n",
       {"ARCH D", "ARCH E1", "ARCH E"}},
      {"both carriers before JIS A0",
       "JIS A0=841.00,1189.00,0,0,2\nJIS A1=594.00,841.00,1,0,2\n",
       {"A0キャリアシート", "A1キャリアシート", "JIS A0", "JIS A1"}},
      {"A1 carrier before JIS A1",
       "A0キャリアシート=896.00,1250.00,0,0,0\nJIS A0=841.00,1189.00,0,0,2\nJIS A1=594.00,841.00,1,0,2\n",
       {"A0キャリアシート", "JIS A0", "A1キャリアシート", "JIS A1"}},
      {"A1 carrier without JIS A0",
       "JIS A1=594.00,841.00,1,0,2\nJIS A2=420.00,594.00,1,0,2\n",
       {"A1キャリアシート", "JIS A1", "JIS A2"}},
      {"nothing missing", "JIS A2=420.00,594.00,1,0,2\n", {"JIS A2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScanSettings s;
    ASSERT_TRUE(s.SetModel(61, TRUE));
    scantest::Spit(s.m_strProgramCfg, std::string("[PaperSize.RKQ847-75]\n") + c.stored);
    int count = 0;
    const PaperSizeData* papers = s.GetPaperSizeList(61, &count);
    EXPECT_EQ(Names(papers, count), c.expected);
  }
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  scantest::Spit(s.m_strProgramCfg, "[PaperSize.RKQ847-75]\nARCH E=914.40,1219.20,0,0,4\n");
  int count = 0;
  const PaperSizeData* papers = s.GetPaperSizeList(61, &count);
  // The added ARCH E1 is 30 x 42 inches, 762 x 1066.8 mm; its length exceeds the 932.2 mm scan
  // width, hence portrait only.
  ASSERT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(papers[0].dWidth, 762);
  EXPECT_DOUBLE_EQ(papers[0].dLength, 1066.8);
  EXPECT_EQ(papers[0].nSeries, 4);
  EXPECT_EQ(papers[0].bPortraitOnly, 1);
}

TEST_F(ScanPaperTest, WritingKeepsTheListOrder) {
  ASSERT_TRUE(s_.SetModel(33, TRUE));
  Store("PaperSize.NK977-44jZ", "JIS A2=420.00,594.00,1,0,2\nJIS A3=297.00,420.00,1,0,2\n");
  ASSERT_EQ(Load(33).size(), 8u);  // six automatic entries first
  // Swaps the two stored papers behind the automatic ones. JIS A2 is then at 7 and gets the new
  // width, so the file must show the order and values held in memory, without the automatic
  // entries.
  std::swap(s_.m_pPaperSizes[6], s_.m_pPaperSizes[7]);
  s_.m_pPaperSizes[7].dWidth = 421.5;
  s_.WritePaperSizes();
  EXPECT_EQ(s_.m_nPaperListModel, -1);
  EXPECT_NE(s_.m_pPaperSizes, nullptr);
  EXPECT_TRUE(s_.m_strIniPath.empty());
  EXPECT_EQ(scantest::Slurp(s_.m_strProgramCfg),
            "[PaperSize.NK977-44jZ]\nJIS A3=297.00,420.00,1,0,2\nJIS A2=421.50,594.00,1,0,2\n");

  // Model 36 shares the section of 33.
  CScanSettings wl;
  ASSERT_TRUE(wl.SetModel(36, TRUE));
  int count = 0;
  wl.GetPaperSizeList(33, &count);
  EXPECT_EQ(count, 8);
}

TEST_F(ScanPaperTest, NothingLoadedNothingWritten) {
  ASSERT_TRUE(s_.SetModel(61, TRUE));
  s_.WritePaperSizes();
  EXPECT_FALSE(std::filesystem::exists(s_.m_strProgramCfg));
}

TEST_F(ScanPaperTest, UserPaper) {
  ASSERT_TRUE(s_.SetModel(36, TRUE));
  double w = 0, l = 0;
  s_.ReadUserPaperSize(&w, &l);
  EXPECT_DOUBLE_EQ(w, 210);
  EXPECT_DOUBLE_EQ(l, 297);
  // Lengths are stored with two decimals, so 500.126 comes back as 500.13.
  s_.WriteUserPaperSize(500.126, 700, 1);
  EXPECT_EQ(s_.m_strPaperSizeName, "ユーザ定義");
  EXPECT_EQ(s_.m_nOrientation, 1);
  EXPECT_TRUE(s_.m_strIniPath.empty());
  EXPECT_EQ(plat::PrivateProfile(s_.m_strProgramCfg).GetString("PaperSize.NK977-44jZ", "ユーザ定義", ""),
            "500.13,700.00,1,1,0");
  s_.ReadUserPaperSize(&w, &l);
  EXPECT_DOUBLE_EQ(w, 500.13);
  EXPECT_DOUBLE_EQ(l, 700);

  // Three values are too few, so 210 x 297 is returned and replaces the 500.13 x 700 still held in
  // w and l.
  Store("PaperSize.NK977-44jZ", "ユーザ定義=300.00,400.00,1\n");
  s_.ReadUserPaperSize(&w, &l);
  EXPECT_DOUBLE_EQ(w, 210);
  EXPECT_DOUBLE_EQ(l, 297);
}

TEST_F(ScanPaperTest, NearestPaper) {
  ASSERT_TRUE(s_.SetModel(33, TRUE));
  EXPECT_EQ(s_.FindNearestPaperSize(7000, 1), -1);  // no list yet
  Load(33);
  // A failed search gives "-", so a mismatch is readable and the array is not indexed with -1.
  auto name = [&](int index) { return index < 0 ? std::string("-") : s_.m_pPaperSizes[index].strName; };
  // Widths are passed in pixels at 600 dpi: 594 mm gives 14031.5, cut to 14031.
  const int a1 = int(594 * 600 / 25.4);       // JIS A1
  const int ansiD = int(558.8 * 600 / 25.4);  // ANSI D
  EXPECT_EQ(name(s_.FindNearestPaperSize(a1, 1)), "JIS A1");
  EXPECT_EQ(name(s_.FindNearestPaperSize(ansiD, 1)), "ANSI D");
  EXPECT_EQ(name(s_.FindNearestPaperSize(ansiD, 2)), "JIS A1");  // within the JIS series
  EXPECT_EQ(name(s_.FindNearestPaperSize(a1, 5)), "DIN A1");
  // Neither a width of 0 nor a series without papers, 9 here, has a nearest paper.
  EXPECT_EQ(s_.FindNearestPaperSize(0, 1), -1);
  EXPECT_EQ(s_.FindNearestPaperSize(a1, 9), -1);
  // Without series detection every series counts.
  CScanSettings s;
  ASSERT_TRUE(s.SetModel(61, TRUE));
  int count = 0;
  const PaperSizeData* papers = s.GetPaperSizeList(61, &count);
  EXPECT_EQ(papers[s.FindNearestPaperSize(ansiD, 2)].strName, "ANSI D");
}
