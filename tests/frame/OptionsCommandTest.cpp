/*
 * Runs the frame's Options command from end to end: the frame's values go into the sheet, a script
 * edits them as a user would, and the test reads back the members, the published options, the
 * image settings and the hints documents received. The fixture makes three documents without
 * windows and gives them noting views with one shared log, which shows who was told and in what
 * order. Image settings, profile, frame services and the edit page maker are shared state, so what
 * a test sets there has to be put back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppProfile.h"
#include "app/FrameOptions.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "frame/FrameServices.h"
#include "frame/OptionPropSheet.h"
#include "image/ImageSettings.h"
#include "platform/core/Profile.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/platform/ProfileTestSupport.h"

namespace {

using namespace kelda;
using ui::test::DialogDriver;

// Views that note the hints their document sends, into one log shared by every document.
class NotingView : public ui::View {
 public:
  NotingView(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnDraw(plat::HDC) override {}
  void OnUpdate(ui::View*, intptr_t hint, void*) override { log_.push_back(name_ + " " + std::to_string(hint)); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

class PlainDoc : public ui::Document {};

// Plays an image view with an edit under way: it reports one until EndCurrentEdit clears started,
// and ends counts the calls, so a second ending would show as 2.
class EditingView : public ui::View, public IMainImageView {
 public:
  void OnDraw(plat::HDC) override {}
  bool IsToolBusy() const override { return false; }
  void CancelToolStep(bool) override {}
  bool IsEditInProgress() const override { return started; }
  bool IsEditShapeComplete() const override { return false; }
  void EndCurrentEdit() override {
    ++ends;
    started = false;
  }
  bool started = true;
  int ends = 0;
};
class ImageDoc : public ui::Document, public CQUILLARNDoc {};

class OptionsCommandTest : public test::FrameTest {
 protected:
  // The image settings are static, so their options and work folder are copied before a test can
  // change them; the destructor writes them back.
  OptionsCommandTest() : profile_(folder_ / "kelda.ini"), options_(img::CImageSettings::GetOptions()),
                         workFolder_(img::CImageSettings::GetWorkFileFolder()) {
    SetAppProfile(&profile_);
    EXPECT_TRUE(frame.Create("kelda", MainMenu()));
    image = Add(app.AddDocumentType(MakeType<ImageDoc>()), "image");
    search = Add(searchType, "search");
    browse = Add(browseType, "browse");
    // The services keep bare pointers to types this fixture owns, so the destructor clears them
    // before the members die.
    TheFrameServices().searchTemplate = &searchType;
    TheFrameServices().browseTemplate = &browseType;
  }
  ~OptionsCommandTest() override {
    TheFrameServices().searchTemplate = nullptr;
    TheFrameServices().browseTemplate = nullptr;
    // The views write to log by reference, and log, declared after views_, is destroyed first;
    // clearing here keeps a view from outliving it.
    views_.clear();
    frame.DestroyWindow();
    img::CImageSettings::SetOptions(options_);
    img::CImageSettings::SetWorkFileLocation(workFolder_.c_str(), nullptr);
    SetAppProfile(nullptr);
  }
  static std::unique_ptr<ui::MdiChild> NoFrame(ui::Document&) { return nullptr; }
  template <class D>
  static std::unique_ptr<ui::DocumentType> MakeType() {
    return std::make_unique<ui::DocumentType>([] { return std::make_unique<D>(); }, NoFrame);
  }
  ui::Document* Add(ui::DocumentType& type, const std::string& name) {
    ui::Document* doc = type.CreateNewDocument();
    views_.push_back(std::make_unique<NotingView>(log, name));
    doc->AddView(views_.back().get());
    return doc;
  }
  // Options with a script on the sheet; OK or Cancel as the script ends it.
  void Options(std::function<void(DialogDriver&)> script) {
    // The script has to be registered before the command, because the sheet runs modally inside it
    // and the script is what closes it.
    h.OnModal(COptionPropSheet::kCaptionId, std::move(script));
    h.Command(frame, ID_TOOL_OPTIONS);
  }

  profiletest::Folder folder_;
  plat::Profile profile_;
  int options_;
  std::string workFolder_;
  test::TestFrame frame;
  ui::DocumentType searchType{[] { return std::make_unique<PlainDoc>(); }, NoFrame};
  ui::DocumentType browseType{[] { return std::make_unique<PlainDoc>(); }, NoFrame};
  std::vector<std::unique_ptr<NotingView>> views_;
  std::vector<std::string> log;
  ui::Document* image = nullptr;
  ui::Document* search = nullptr;
  ui::Document* browse = nullptr;
};

TEST_F(OptionsCommandTest, AStartedEditEndsBeforeTheSheetOpens) {
  ui::Document doc;
  auto child = std::make_unique<ui::MdiChild>();
  ASSERT_TRUE(child->Create(frame, doc));
  auto& view = static_cast<EditingView&>(child->AddView(std::make_unique<EditingView>()));
  ui::MdiChild& added = frame.AddChild(std::move(child));
  Options([&](DialogDriver& d) {
    // Read while the sheet is up, which proves the order; the same count afterwards shows that
    // closing the sheet ended nothing more.
    EXPECT_EQ(view.ends, 1);
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(view.ends, 1);
  // doc is a local while the frame outlives the test body, so the child window made on it has to
  // go first.
  ASSERT_TRUE(frame.CloseChild(added));
}

TEST_F(OptionsCommandTest, CancelChangesNothing) {
  frame.m_nMagnifyGlassSizeX = 120;
  PublishFrameOptions(frame);  // as the frame does once its settings are read
  Options([](DialogDriver& d) {
    d.Select(ui::Sheet::kTabId, 1);
    d.SetText(CViewOptionPage::IDC_MAGNIFY_SIZE_X, "300");
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(frame.m_nMagnifyGlassSizeX, 120);
  EXPECT_TRUE(log.empty());
}

TEST_F(OptionsCommandTest, ValuesGoInAndComeBackWithTheirNotices) {
  frame.m_nMagnifyGlassSizeX = 120;
  PublishFrameOptions(frame);  // as the frame does once its settings are read
  frame.m_nJpegQuality = 75;
  frame.m_nDefaultResolution = 400;
  frame.m_nThumbnailSize = 80;
  frame.m_bThumbnailPreview = FALSE;
  frame.m_aToolSettings = {{"Viewer", "/usr/bin/view", "%F", ""}};
  frame.m_crEditDrawColor = 0x123456;
  Options([&](DialogDriver& d) {
    EXPECT_EQ(d.Text(CFileExtensionPage::IDC_RESOLUTION), "400");
    d.Select(ui::Sheet::kTabId, 1);
    EXPECT_EQ(d.Text(CViewOptionPage::IDC_MAGNIFY_SIZE_X), "120");
    d.SetText(CViewOptionPage::IDC_MAGNIFY_SIZE_X, "300");
    // With no edit page maker set, index 4 is the thumbnail page and 5 the tools page; an edit
    // page would take index 4.
    d.Select(ui::Sheet::kTabId, 4);
    d.Select(CThumbnailOptionPage::IDC_SIZE, 2);
    d.Select(ui::Sheet::kTabId, 5);
    d.Click(CToolOptionPage::IDC_DELETE);
    d.Click(ui::IDOK);
  });
  EXPECT_EQ(frame.m_nMagnifyGlassSizeX, 300);
  EXPECT_EQ(frame.m_nThumbnailSize, 160);
  // No step touched the quality or the drawing colour, so they must survive the round trip
  // unchanged.
  EXPECT_EQ(frame.m_nJpegQuality, 75);
  EXPECT_EQ(frame.m_crEditDrawColor, 0x123456u);
  EXPECT_TRUE(frame.m_aToolSettings.empty());
  EXPECT_EQ(GetFrameOptions().thumbnailSize, 160);
  EXPECT_TRUE(log.empty()) << "only the thumbnail size changed: no browser is told";

  // The preview flag is still FALSE, so one click turns it on. Unlike the size, this change is
  // announced, to the search and browse documents but not to the image document.
  Options([&](DialogDriver& d) {
    d.Select(ui::Sheet::kTabId, 4);
    d.Click(CThumbnailOptionPage::IDC_PREVIEW);
    d.Click(ui::IDOK);
  });
  EXPECT_TRUE(frame.m_bThumbnailPreview);
  EXPECT_EQ(log, (std::vector<std::string>{"search 33290", "browse 33290"}));
}

TEST_F(OptionsCommandTest, AnEditColourRepaintsTheImageViews) {
  // A page without controls that writes green as it is left, which OK also brings about. It edits
  // the sheet's values through the reference, and the frame must pick them up from there.
  struct Colours : ui::SheetPage {
    explicit Colours(EditOptionValues& v) : SheetPage(ui::DialogTemplate{8600, "編集", 210, 209, {}}), values(v) {}
    bool OnKillActive() override {
      values.crRubberBandColor = 0x00FF00;
      return SheetPage::OnKillActive();
    }
    EditOptionValues& values;
  };
  COptionPropSheet::SetEditPageMaker([](EditOptionValues& v) { return std::make_unique<Colours>(v); });
  Options([&](DialogDriver& d) {
    d.Select(ui::Sheet::kTabId, 4);
    // 255 is 0x0000FF, red in COLORREF order: the frame's colour before the page changes it.
    EXPECT_EQ(static_cast<Colours*>(static_cast<ui::Sheet&>(d.Dlg()).GetActivePage())->values.crRubberBandColor, 255u);
    d.Click(ui::IDOK);
  });
  // The maker is static; left set, it would shift the pages for tests that pick tabs by index.
  COptionPropSheet::SetEditPageMaker({});
  EXPECT_EQ(frame.m_crEditRubberBandColor, 0x00FF00u);
  EXPECT_EQ(log, (std::vector<std::string>{"image 33290"}));
}

TEST_F(OptionsCommandTest, TheWorkFileLocationFollowsTheSheet) {
  frame.m_bUseTempFile = FALSE;
  const std::string folder = (folder_.path() / "work").string();
  Options([&](DialogDriver& d) {
    d.Select(ui::Sheet::kTabId, 2);
    d.Click(COptionGeneralPage::IDC_USE_TEMP_FILE);
    d.Click(COptionGeneralPage::IDC_TEMP_COMPRESS);
    d.Click(COptionGeneralPage::IDC_USER_TEMP_FOLDER);
    d.SetText(COptionGeneralPage::IDC_TEMP_FOLDER, folder);
    d.Click(ui::IDOK);
  });
  EXPECT_TRUE(frame.m_bUseTempFile);
  EXPECT_EQ(frame.m_strTempFolder, folder);
  EXPECT_EQ(img::CImageSettings::GetWorkFileFolder(), folder);
  // Just the low byte is compared; with both boxes switched on it is 3.
  EXPECT_EQ(img::CImageSettings::GetOptions() & 0xFF, 3);
}

}  // namespace
