/*
 * Runs the option sheet through scripted sessions and checks how values pass between page members,
 * controls and the profile. A test fills the members, may choose a start tab, and calls Run, which
 * queues the script and opens the sheet. A page takes its members into its controls when it is
 * shown; OK or a change of tab checks the active page, and a refusal keeps the sheet open on that
 * page. Accepted values are read from the members after Run, and file extensions from the
 * fixture's own profile, which stands in as the application profile for the length of a test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AppProfile.h"
#include "app/ImageFilter.h"
#include "app/KeldaStrings.h"
#include "frame/OptionPropSheet.h"
#include "platform/core/Profile.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/test/Harness.h"
#include "tests/platform/ProfileTestSupport.h"

namespace {

using namespace kelda;
using ui::test::DialogDriver;

constexpr uint32_t kTabs = ui::Sheet::kTabId;
// These positions hold only while no Edit page is made; with one, it takes position 4 and the
// thumbnail tab moves to 5.
constexpr int kFileTab = 0, kViewTab = 1, kGeneralTab = 2, kUnitTab = 3, kThumbnailTab = 4, kToolTab = 5;
const std::string kEnterInteger = "整数を入力してください。";
const std::string kNoExtension = "拡張子を入力してください。";
const std::string kBadExtension = "拡張子に使用できない文字が含まれています。";
const std::string kBadFolder = "正しいフォルダ名を入力してください。";
const std::string kNeedSubFolder = "サブフォルダを指定してください。";

class OptionSheetTest : public ::testing::Test {
 protected:
  OptionSheetTest() : profile_(folder_ / "kelda.ini") {
    RegisterKeldaStrings();
    SetAppProfile(&profile_);
  }
  // The application profile points at a member of this fixture, so it is cleared here, in the
  // destructor body, which runs before profile_ is destroyed.
  ~OptionSheetTest() override { SetAppProfile(nullptr); }

  // Runs the sheet with a script; the result of DoModal.
  int Run(COptionPropSheet& sheet, std::function<void(DialogDriver&)> script) {
    // The script has to be queued first, because DoModal returns only after the sheet has closed.
    // It must therefore end with a click that closes the sheet.
    h.OnModal(COptionPropSheet::kCaptionId, std::move(script));
    return sheet.DoModal();
  }
  // The row of the file-type combo whose item data is `type`.
  static int RowOfType(DialogDriver& d, int type) {
    // Searching by item data keeps the scripts free of the order of the rows. A missing type marks
    // the test as failed, yet the script goes on with -1.
    for (int i = 0; i < d.Dlg().GetItemCount(CFileExtensionPage::IDC_FILE_TYPE); ++i)
      if (d.Dlg().GetItemData(CFileExtensionPage::IDC_FILE_TYPE, i) == type) return i;
    ADD_FAILURE() << "no file type " << type;
    return -1;
  }
  // No prompt gives an empty string, which lets the tables below use an empty message for "nothing
  // was refused".
  std::string LastPrompt() { return h.Prompts().empty() ? std::string() : h.Prompts().Last().text; }

  ui::test::Harness h;
  // Must stay declared before profile_: members are built in this order, and the profile's path is
  // made from this folder.
  profiletest::Folder folder_;
  plat::Profile profile_;
};

TEST_F(OptionSheetTest, TabsInOrderWithoutApplyAndHelpByControl) {
  COptionPropSheet sheet;
  EXPECT_EQ(sheet.GetPageCount(), 6) << "the Edit page joins with the editing options";
  const std::vector<uint32_t> ids{8100, 8200, 8300, 8500, 8700, 8800};
  const std::vector<std::string> captions{"ファイル設定", "表示設定", "全般", "単位設定", "サムネイル", "ツール"};
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    EXPECT_EQ(sheet.GetPage(i)->TemplateId(), ids[size_t(i)]);
    EXPECT_EQ(sheet.GetPage(i)->Template().caption, captions[size_t(i)]);
  }
  EXPECT_EQ(Run(sheet, [&](DialogDriver& d) {
    EXPECT_EQ(d.Dlg().GetWindowText(), "オプション");
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE(d.Visible(ui::Sheet::IDHELP));
    EXPECT_FALSE(d.Dlg().HasItem(12321)) << "no Apply button";
    d.Click(ui::Sheet::IDHELP);
    EXPECT_TRUE(sheet.OnHelpInfo(CFileExtensionPage::IDC_EXTENSION));
    d.Click(ui::IDCANCEL);
  }), ui::IDCANCEL);
  // The Help button with the file tab active gives 99736, and help on the extension field gives
  // 2167; the order shows that both calls arrived once.
  EXPECT_EQ(h.helpTopics, (std::vector<uint32_t>{99736, 2167}));
}

TEST_F(OptionSheetTest, EditPageTakesItsSlotBeforeTheThumbnailTab) {
  // A page without controls, enough to occupy a tab. It keeps a reference to the values it was
  // given, so the test can compare addresses and prove that the page edits the sheet's own
  // m_editOptions, not a copy.
  struct EditPage : ui::SheetPage {
    explicit EditPage(EditOptionValues& v)
        : SheetPage(ui::DialogTemplate{8600, "編集", 210, 209, {}}), values(v) {}
    EditOptionValues& values;
  };
  // The maker is shared by the whole class and is used while a sheet is being constructed. It is
  // set just before and emptied just after, so the sheet keeps its seventh page while sheets in
  // other tests still get six.
  COptionPropSheet::SetEditPageMaker([](EditOptionValues& v) { return std::make_unique<EditPage>(v); });
  COptionPropSheet sheet;
  COptionPropSheet::SetEditPageMaker({});
  ASSERT_EQ(sheet.GetPageCount(), 7);
  EXPECT_EQ(sheet.GetPage(4)->TemplateId(), 8600u);
  EXPECT_EQ(&static_cast<EditPage*>(sheet.GetEditPage())->values, &sheet.m_editOptions);
  EXPECT_EQ(sheet.GetPage(5)->TemplateId(), 8700u);
}

// The file page: quality, extension checks, resolution range, extensions written on OK.
TEST_F(OptionSheetTest, FilePageQualityAndExtensionChecks) {
  // The slider has ten positions, 0 to 9, and each comes back as the middle of its step: position
  // times 10 plus 5. So 75 shows as 7 and returns as 75, 100 is held at 9 and returns as 95, and 0
  // returns as 5. Opening the sheet and pressing OK can thus change a value.
  struct QualityCase {
    int given, shown, back;
  } qualities[] = {{75, 7, 75}, {100, 9, 95}, {0, 0, 5}};
  for (const QualityCase& c : qualities) {
    COptionPropSheet sheet;
    sheet.m_fileExtensionPage.m_nQuality = c.given;
    // Any resolution from 50 to 9600 would do; outside that range OK would be refused before the
    // quality could be checked.
    sheet.m_fileExtensionPage.m_nResolution = 400;
    EXPECT_EQ(Run(sheet, [&](DialogDriver& d) {
      EXPECT_EQ(d.Dlg().GetItemPos(CFileExtensionPage::IDC_QUALITY), c.shown);
      d.Click(ui::IDOK);
    }), ui::IDOK) << c.given;
    EXPECT_EQ(sheet.m_fileExtensionPage.m_nQuality, c.back) << c.given;
  }

  COptionPropSheet sheet;
  sheet.m_fileExtensionPage.m_nQuality = 75;
  sheet.m_fileExtensionPage.m_nResolution = 400;
  EXPECT_EQ(Run(sheet, [&](DialogDriver& d) {
    using P = CFileExtensionPage;
    EXPECT_EQ(ui::GetSliderTickFrequency(d.Dlg(), P::IDC_QUALITY), 1);
    EXPECT_EQ(ui::GetSliderPageSize(d.Dlg(), P::IDC_QUALITY), 1);
    d.SetPos(P::IDC_QUALITY, 2);
    // While the sheet is open the member holds the slider position, not the quality; it turns back
    // into a quality on OK.
    EXPECT_EQ(sheet.m_fileExtensionPage.m_nQuality, 2);
    EXPECT_EQ(d.Dlg().GetItemSel(P::IDC_FILE_TYPE), 0);
    d.SetText(P::IDC_EXTENSION, "ABCD");
    EXPECT_EQ(d.Text(P::IDC_EXTENSION), "ABC") << "a fourth character is refused";

    // Choosing another file type first checks the extension typed for the type being left. A
    // refusal puts the selection back on row 0 and the focus in the extension field. This check
    // lets "?" through, unlike the one made on OK.
    struct SwitchCase {
      const char* text;
      std::string message;  // empty: the switch passes
    } switches[] = {{"T#F", kBadExtension}, {"", kNoExtension}, {"A%", kBadExtension}, {"T?F", ""}};
    for (const SwitchCase& c : switches) {
      d.Select(P::IDC_FILE_TYPE, 0);
      // Cleared after row 0 is chosen again, so that LastPrompt sees only what the switch to row 1
      // raises.
      h.Prompts().Clear();
      d.SetText(P::IDC_EXTENSION, c.text);
      d.Select(P::IDC_FILE_TYPE, 1);
      EXPECT_EQ(LastPrompt(), c.message) << c.text;
      EXPECT_EQ(d.Dlg().GetItemSel(P::IDC_FILE_TYPE), c.message.empty() ? 1 : 0) << c.text;
      if (!c.message.empty()) {
        EXPECT_EQ(d.Focused(), uint32_t(P::IDC_EXTENSION)) << c.text;
      }
    }
    // T?F passed the switch but not the page's own check, on OK and on leaving it.
    d.Select(P::IDC_FILE_TYPE, 0);
    EXPECT_EQ(d.Text(P::IDC_EXTENSION), "T?F");
    h.Prompts().Clear();
    d.Click(ui::IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(LastPrompt(), kBadExtension);
    d.Select(kTabs, kViewTab);
    EXPECT_EQ(sheet.GetActiveIndex(), kFileTab);
    d.SetText(P::IDC_EXTENSION, "");
    d.Click(ui::IDOK);
    EXPECT_EQ(LastPrompt(), kNoExtension);
    d.SetText(P::IDC_EXTENSION, "BMP");

    // The values just outside each end of the range; 9600 itself is typed afterwards.
    for (const char* resolution : {"49", "9601"}) {
      h.Prompts().Clear();
      d.SetText(P::IDC_RESOLUTION, resolution);
      d.Click(ui::IDOK);
      EXPECT_TRUE(d.IsOpen()) << resolution;
      EXPECT_EQ(LastPrompt(), "50 から 9600 までの整数を入力してください。") << resolution;
      EXPECT_EQ(d.Focused(), uint32_t(P::IDC_RESOLUTION));
    }
    d.SetText(P::IDC_RESOLUTION, "9600");
    d.Click(ui::IDCANCEL);
  }), ui::IDCANCEL);
  EXPECT_EQ(profile_.GetString(CImageFilter::kProfileSection, "0", ""), "BMP") << "Cancel writes nothing";
}

TEST_F(OptionSheetTest, FilePageWritesTheFamilyExtensionsOnOk) {
  COptionPropSheet sheet;
  sheet.m_fileExtensionPage.m_nQuality = 75;
  sheet.m_fileExtensionPage.m_nResolution = 300;
  EXPECT_EQ(Run(sheet, [&](DialogDriver& d) {
    using P = CFileExtensionPage;
    d.Select(P::IDC_FILE_TYPE, RowOfType(d, 0));
    d.SetText(P::IDC_EXTENSION, "DIB");
    // Leaving type 0 must keep DIB for it, since the one extension field now shows the extension
    // of type 3.
    d.Select(P::IDC_FILE_TYPE, RowOfType(d, 3));
    EXPECT_EQ(d.Text(P::IDC_EXTENSION), "TIF");
    d.SetText(P::IDC_EXTENSION, "TIG");
    d.SetText(P::IDC_RESOLUTION, "600");
    d.Click(ui::IDOK);
  }), ui::IDOK);
  EXPECT_EQ(sheet.m_fileExtensionPage.m_nResolution, 600u);
  EXPECT_EQ(profile_.GetString(CImageFilter::kProfileSection, "0", ""), "DIB");
  EXPECT_EQ(profile_.GetString(CImageFilter::kProfileSection, "3", ""), "TIG");
  // A fresh filter list shows that the new extensions are picked up from the profile, not just
  // held by the sheet that was edited.
  CImageFilter colour;
  int count = 0;
  colour.BuildList(0, &count, CImageFilter::kColor, FALSE, FALSE);
  for (const ImageFilterEntry& e : colour.Entries()) {
    // The extension saved under key 3 also serves type 4, so both become .TIG. Types 35 and 36 are
    // a separate family and keep .TIF although they shared the old extension. Types outside these
    // have no expected value and are passed over.
    const bool tiff = e.type == 3 || e.type == 4, jpegTiff = e.type == 35 || e.type == 36;
    const char* expected = e.type == 0 ? ".DIB" : tiff ? ".TIG" : jpegTiff ? ".TIF" : nullptr;
    if (expected) {
      EXPECT_EQ(e.extension, expected) << e.type;
    }
  }
}

// One table of the general, view, unit, thumbnail and tool pages' edge cases.
TEST_F(OptionSheetTest, WorkFileFolderChecks) {
  const std::string longFolder = "/" + std::string(299, 'a');
  // The folder is checked only when both switches are on, so "/" passes in the first case and an
  // empty text in the last. With both on, the root is refused, also when reached by a detour:
  // "/tmp/.." resolves to "/". A folder that does not exist yet is accepted, but an empty text or
  // the path of 300 characters is not.
  struct Case {
    BOOL useTemp, userFolder;
    std::string folder;
    std::string message;  // empty: OK closes the sheet
  } cases[] = {
      {FALSE, TRUE, "/", ""},
      {TRUE, TRUE, "/", kNeedSubFolder},
      {TRUE, TRUE, "/tmp/..", kNeedSubFolder},
      {TRUE, TRUE, "/no/such/folder/yet", ""},
      {TRUE, TRUE, longFolder, kBadFolder},
      {TRUE, TRUE, "", kBadFolder},
      {TRUE, FALSE, "", ""},
  };
  for (const Case& c : cases) {
    COptionPropSheet sheet;
    sheet.m_fileExtensionPage.m_nResolution = 400;
    COptionGeneralPage& g = sheet.m_generalPage;
    // Both counts are within their limits, so the folder is the only entry on this page that OK
    // can refuse.
    g.m_nRecentFileCount = 4;
    g.m_nScanSettingList = 4;
    g.m_bUseTempFile = c.useTemp;
    g.m_bUserTempFolder = c.userFolder;
    g.m_strTempFolder = c.folder;
    sheet.SetStartPage(kGeneralTab);
    h.Prompts().Clear();
    const int result = Run(sheet, [&](DialogDriver& d) {
      using P = COptionGeneralPage;
      const bool folder = c.useTemp && c.userFolder;
      EXPECT_EQ(d.Enabled(P::IDC_TEMP_FOLDER), folder);
      EXPECT_EQ(d.Enabled(P::IDC_BROWSE_FOLDER), folder);
      EXPECT_EQ(d.Enabled(P::IDC_TEMP_COMPRESS), bool(c.useTemp));
      // The field stays blank while the folder is not in use, yet the member must not be
      // overwritten with that blank on OK.
      EXPECT_EQ(d.Text(P::IDC_TEMP_FOLDER), folder ? c.folder : "");
      d.Click(ui::IDOK);
      // A refused folder leaves the sheet open, and the script then has to cancel it or DoModal
      // would not return.
      if (d.IsOpen()) {
        EXPECT_EQ(d.Focused(), uint32_t(P::IDC_TEMP_FOLDER));
        d.Click(ui::IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.message.empty() ? ui::IDOK : ui::IDCANCEL) << c.folder;
    EXPECT_EQ(LastPrompt(), c.message) << c.folder;
    EXPECT_EQ(g.m_strTempFolder, c.folder) << "a folder not in use is kept";
  }
}

TEST_F(OptionSheetTest, GeneralPageCountsAndWorkFileSwitches) {
  COptionPropSheet sheet;
  COptionGeneralPage& g = sheet.m_generalPage;
  g.m_nRecentFileCount = 4;
  g.m_nScanSettingList = 16;
  g.m_nCropBasePoint = 3;
  g.m_strTempFolder = "/var/tmp/kelda";
  sheet.SetStartPage(kGeneralTab);
  std::string browsedFrom;
  h.chooseFolder = [&](ui::FolderRequest& r) {
    browsedFrom = r.folder;
    r.folder = folder_.path().string();
    return true;
  };
  EXPECT_EQ(Run(sheet, [&](DialogDriver& d) {
    using P = COptionGeneralPage;
    EXPECT_EQ(d.Text(P::IDC_RECENT_FILES), "4");
    EXPECT_EQ(d.Text(P::IDC_SCAN_SETTINGS), "16");
    EXPECT_EQ(d.Dlg().GetItemText(P::IDC_CROP_BASE), "右下");
    // 11 is above the limit for recent files and 0 is below the one for scan settings. Each is put
    // right with "10" before the next turn, so only one field is wrong at a time.
    for (auto [id, text] : {std::pair{P::IDC_RECENT_FILES, "11"}, std::pair{P::IDC_SCAN_SETTINGS, "0"}}) {
      d.SetText(id, text);
      h.Prompts().Clear();
      d.Click(ui::IDOK);
      EXPECT_TRUE(d.IsOpen());
      EXPECT_TRUE(h.Prompts().empty()) << "the count is selected without a message";
      EXPECT_EQ(d.Focused(), uint32_t(id));
      EXPECT_EQ(d.Selected(id), text);
      d.SetText(id, "10");
    }
    // The switches depend on each other: using a work file enables the choice of an own folder,
    // and only that choice enables the folder field and fills it with the stored path.
    d.Click(P::IDC_USE_TEMP_FILE);
    EXPECT_TRUE(d.Enabled(P::IDC_USER_TEMP_FOLDER));
    EXPECT_FALSE(d.Enabled(P::IDC_TEMP_FOLDER));
    d.Click(P::IDC_USER_TEMP_FOLDER);
    EXPECT_EQ(d.Text(P::IDC_TEMP_FOLDER), "/var/tmp/kelda");
    d.Click(P::IDC_BROWSE_FOLDER);
    EXPECT_EQ(d.Text(P::IDC_TEMP_FOLDER), folder_.path().string());
    d.Select(P::IDC_CROP_BASE, 1);
    d.Click(ui::IDOK);
  }), ui::IDOK);
  EXPECT_EQ(g.m_nRecentFileCount, 10);
  EXPECT_EQ(g.m_nScanSettingList, 10);
  EXPECT_EQ(g.m_nCropBasePoint, 1);
  EXPECT_TRUE(g.m_bUseTempFile);
  EXPECT_TRUE(g.m_bUserTempFolder);
  EXPECT_EQ(g.m_strTempFolder, folder_.path().string());
}

TEST_F(OptionSheetTest, MagnifierSizesAreCheckedAsTyped) {
  COptionPropSheet sheet;
  CViewOptionPage& v = sheet.m_viewOptionPage;
  v.m_nPromote = 7;
  v.m_nMagnifyGlassScale = 4;
  sheet.SetStartPage(kViewTab);
  EXPECT_EQ(Run(sheet, [&](DialogDriver& d) {
    using P = CViewOptionPage;
    EXPECT_EQ(d.Dlg().GetItemText(P::IDC_PROMOTE), "デフォルト") << "an unknown emphasis shows the first entry";
    EXPECT_EQ(d.Dlg().GetItemText(P::IDC_MAGNIFY_SCALE), "4");
    // Checking while typing must allow for numbers that are not finished: "1" is below 50 but may
    // become 150, so it passes in silence. A character that is no digit, as in "1e", can never
    // become valid and is reported at once.
    d.SetText(P::IDC_MAGNIFY_SIZE_X, "1");
    EXPECT_TRUE(h.Prompts().empty());
    d.SetText(P::IDC_MAGNIFY_SIZE_X, "1e");
    EXPECT_EQ(LastPrompt(), kEnterInteger);
    EXPECT_EQ(d.Focused(), uint32_t(P::IDC_MAGNIFY_SIZE_X));
    d.SetText(P::IDC_MAGNIFY_SIZE_X, "250");
    EXPECT_EQ(v.m_nMagnifyGlassSizeX, 250) << "stored as typed";
    h.Prompts().Clear();
    d.SetText(P::IDC_MAGNIFY_SIZE_Y, "49");
    EXPECT_TRUE(h.Prompts().empty());
    // A number out of range leaves the last good value in the member, and the range message waits
    // until OK.
    EXPECT_EQ(v.m_nMagnifyGlassSizeY, 100) << "49 stores nothing";
    d.Click(ui::IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(LastPrompt(), "50 から 500 までの整数を入力してください。");
    EXPECT_EQ(d.Focused(), uint32_t(P::IDC_MAGNIFY_SIZE_Y));
    d.SetText(P::IDC_MAGNIFY_SIZE_Y, "500");
    // The list holds scales, not row numbers: row 3 stands for a scale of 8, which is what the
    // member receives.
    d.Select(P::IDC_MAGNIFY_SCALE, 3);
    d.Click(P::IDC_RAPID_VIEW);
    d.Click(ui::IDOK);
  }), ui::IDOK);
  EXPECT_EQ(v.m_nPromote, 7) << "kept until the user picks an entry";
  EXPECT_EQ(v.m_nMagnifyGlassSizeY, 500);
  EXPECT_EQ(v.m_nMagnifyGlassScale, 8);
  EXPECT_TRUE(v.m_bRapidView);
}

TEST_F(OptionSheetTest, UnitAndThumbnailChoices) {
  COptionPropSheet sheet;
  CUnitOptionPage& u = sheet.m_unitOptionPage;
  u.m_nUnit = 9;
  u.m_nScale = 3;
  u.m_nScaleBase = 250;
  u.m_nPaperUnit = 5;
  CThumbnailOptionPage& t = sheet.m_thumbnailOptionPage;
  t.m_nThumbnailSize = 120;
  t.m_nThumbnailPromote = 2;
  t.m_bThumbnailPreview = FALSE;
  sheet.SetStartPage(kUnitTab);
  EXPECT_EQ(Run(sheet, [&](DialogDriver& d) {
    using P = CUnitOptionPage;
    EXPECT_EQ(d.Dlg().GetItemSel(P::IDC_UNIT), -1) << "an unknown display unit selects nothing";
    EXPECT_EQ(u.m_nUnit, 9);
    EXPECT_TRUE(d.Enabled(P::IDC_SCALE));
    EXPECT_EQ(u.m_nPaperUnit, 0) << "an unknown paper unit becomes mm";
    EXPECT_EQ(d.Dlg().GetItemText(P::IDC_PAPER_UNIT), "mm");
    // Unit 0 has no scale of its own, so both fields are set to 1 and locked. The 3 and 250 given
    // at the start are lost: going to unit 1 unlocks the fields but leaves them at 1.
    d.Select(P::IDC_UNIT, 0);
    EXPECT_EQ(d.Text(P::IDC_SCALE), "1");
    EXPECT_EQ(d.Text(P::IDC_SCALE_BASE), "1");
    EXPECT_FALSE(d.Enabled(P::IDC_SCALE));
    EXPECT_FALSE(d.Enabled(P::IDC_SCALE_BASE));
    d.Select(P::IDC_UNIT, 1);
    EXPECT_EQ(d.Text(P::IDC_SCALE), "1");
    EXPECT_TRUE(d.Enabled(P::IDC_SCALE_BASE));
    // One more than the largest base allowed, so the change of tab must fail; 1000000 then passes.
    d.SetText(P::IDC_SCALE_BASE, "1000001");
    d.Select(kTabs, kThumbnailTab);
    EXPECT_EQ(sheet.GetActiveIndex(), kUnitTab) << "a refusing page keeps the sheet";
    d.SetText(P::IDC_SCALE_BASE, "1000000");
    d.Select(P::IDC_PAPER_UNIT, 1);
    d.Select(kTabs, kThumbnailTab);
    ASSERT_EQ(sheet.GetActiveIndex(), kThumbnailTab);
    using T = CThumbnailOptionPage;
    EXPECT_EQ(d.Dlg().GetItemText(T::IDC_SIZE), "中");
    EXPECT_EQ(d.Dlg().GetItemText(T::IDC_PROMOTE), "濃");
    EXPECT_EQ(d.Checked(T::IDC_PREVIEW), 0);
    // The sizes are stored as numbers, not rows: 120 opened as the middle entry, and row 2 is
    // stored as 160.
    d.Select(T::IDC_SIZE, 2);
    d.Click(T::IDC_PREVIEW);
    d.Click(ui::IDOK);
  }), ui::IDOK);
  EXPECT_EQ(u.m_nUnit, 1);
  EXPECT_EQ(u.m_nScale, 1);
  EXPECT_EQ(u.m_nScaleBase, 1000000);
  EXPECT_EQ(u.m_nPaperUnit, 1);
  EXPECT_EQ(t.m_nThumbnailSize, 160);
  EXPECT_TRUE(t.m_bThumbnailPreview);
}

TEST_F(OptionSheetTest, ToolPageAddsChangesAndDeletesUpToSixteen) {
  COptionPropSheet sheet;
  // A reference to the page's own list, so after OK it shows the edited tools without being
  // fetched again.
  auto& tools = sheet.m_toolOptionPage.m_aToolSettings;
  for (int i = 0; i < 15; ++i) tools.push_back({"Tool " + std::to_string(i), "/bin/true", "%F", ""});
  sheet.SetStartPage(kToolTab);
  // Two scripts wait under the same number and are used in order: the first click that opens the
  // tool dialog, Add, gets this one, and Change gets the next.
  h.OnModal(985, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(2509), "");
    EXPECT_EQ(d.Text(2511), "%F");
    d.SetText(2509, "Viewer");
    d.SetText(2510, "/usr/bin/view");
    d.Click(ui::IDOK);
  });
  h.OnModal(985, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(2509), "Tool 3");
    d.SetText(2509, "Renamed");
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(Run(sheet, [&](DialogDriver& d) {
    using P = CToolOptionPage;
    EXPECT_EQ(d.Dlg().GetItemSel(P::IDC_LIST), 0);
    EXPECT_TRUE(d.Enabled(P::IDC_ADD));
    d.Click(P::IDC_ADD);
    EXPECT_EQ(d.Dlg().GetItemCount(P::IDC_LIST), 16);
    EXPECT_EQ(d.Dlg().GetItemSel(P::IDC_LIST), 15);
    EXPECT_FALSE(d.Enabled(P::IDC_ADD)) << "16 tools at most";
    d.Select(P::IDC_LIST, 3);
    EXPECT_EQ(d.Dlg().GetItemData(P::IDC_LIST, 3), 3);
    d.Click(P::IDC_CHANGE);
    EXPECT_EQ(d.Dlg().GetItemSel(P::IDC_LIST), 3);
    d.Select(P::IDC_LIST, 0);
    d.Click(P::IDC_DELETE);
    EXPECT_TRUE(d.Enabled(P::IDC_ADD));
    // After row 0 is deleted the selection goes to the last row, which is 14 now that 15 tools
    // remain.
    EXPECT_EQ(d.Dlg().GetItemSel(P::IDC_LIST), 14);
    d.Click(ui::IDOK);
  }), ui::IDOK);
  ASSERT_EQ(tools.size(), 15u);
  EXPECT_EQ(tools.front().strAppName, "Tool 1");
  // Tool 3 was renamed at index 3, and deleting Tool 0 moved every later entry down by one, so it
  // is found at index 2. Likewise Viewer, added at 15, ends at 14.
  EXPECT_EQ(tools[2].strAppName, "Renamed");
  EXPECT_EQ(tools.back().strAppName, "Viewer");
  EXPECT_EQ(tools.back().strParam, "%F");

  COptionPropSheet empty;
  empty.SetStartPage(kToolTab);
  EXPECT_EQ(Run(empty, [&](DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(CToolOptionPage::IDC_DELETE));
    EXPECT_FALSE(d.Enabled(CToolOptionPage::IDC_CHANGE));
    EXPECT_TRUE(d.Enabled(CToolOptionPage::IDC_ADD));
    d.Click(ui::IDCANCEL);
  }), ui::IDCANCEL);
}

TEST_F(OptionSheetTest, PagesNeverShownKeepTheirValues) {
  COptionPropSheet sheet;
  sheet.m_fileExtensionPage.m_nResolution = 400;
  // The file page is the tab shown first, so its quality does pass through the slider: 100 becomes
  // position 9 and returns as 95.
  sheet.m_fileExtensionPage.m_nQuality = 100;
  sheet.m_viewOptionPage.m_nMagnifyGlassSizeX = 7;  // out of range, never exchanged
  // Showing the unit page would have turned this 5 into 0, so finding it unchanged proves that OK
  // leaves a page that was never opened alone.
  sheet.m_unitOptionPage.m_nPaperUnit = 5;
  sheet.m_generalPage.m_nRecentFileCount = 0;
  EXPECT_EQ(Run(sheet, [&](DialogDriver& d) { d.Click(ui::IDOK); }), ui::IDOK);
  EXPECT_EQ(sheet.m_viewOptionPage.m_nMagnifyGlassSizeX, 7);
  EXPECT_EQ(sheet.m_unitOptionPage.m_nPaperUnit, 5);
  EXPECT_EQ(sheet.m_generalPage.m_nRecentFileCount, 0);
  EXPECT_EQ(sheet.m_fileExtensionPage.m_nQuality, 95) << "the shown page's OK ran";
}

}  // namespace
