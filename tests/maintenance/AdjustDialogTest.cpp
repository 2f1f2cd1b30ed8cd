// The maintenance dialog base: its prompts and number fields, the scanner open through a
// recorder, the chart scan on an emulated scanner into a real document, and the caution and
// progress windows over their owner; headless through the window framework's harness.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/PageInfo.h"
#include "app/QUILLARNDoc.h"
#include "emulator/Opcodes.h"
#include "emulator/ScanCommands.h"
#include "image/Dib.h"
#include "image/Dib8Bpp.h"
#include "maintenance/AdjustCautionMessageDialog.h"
#include "maintenance/AdjustDialog.h"
#include "maintenance/AdjustProgressDialog.h"
#include "maintenance/AdjustPrompts.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/NumberField.h"
#include "platform/ui/test/Harness.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

using maint::CAdjustDialog;

// The one edit control of the test dialog, used to read numbers as a user would have typed them.
constexpr uint32_t kField = 1000;

// The template is static because it is handed out by reference and every dialog in these tests is
// built on it.
const ui::DialogTemplate& TestTemplate() {
  static const ui::DialogTemplate tpl{
      9000, "テスト", 200, 80, {{kField, ui::ControlKind::Edit, "", {10, 10, 100, 12}}}};
  return tpl;
}

// The maintenance window's view as far as the dialogs reach it, over a real document.
class TestPort : public maint::IAdjustViewPort {
 public:
  // Hands out the real document, so a chart scan stores its page where the tests can look at it.
  kelda::CQUILLARNDoc* AdjustDocument() override { return &doc; }
  // Counts the call and empties the document. Page 0 is deleted again and again because the
  // following pages move down.
  void ClearChart() override {
    ++clears;
    while (doc.GetPageCount() > 0) doc.DeletePage(0);
  }
  bool InZoomDrag() const override { return zoomDrag; }
  // The offsets differ for x and y and are not zero, so a test can tell a converted point from one
  // passed on unchanged.
  POINT ScreenToViewClient(POINT screen) const override { return POINT{screen.x - 5, screen.y - 7}; }
  void PostViewMouse(uint32_t message, uint32_t flags, POINT client) override {
    posted.push_back({message, flags, client});
  }
  void TrackImagePoint(int x, int y) override { tracked.push_back(POINT{x, y}); }
  void SendViewCommand(uint32_t id) override { commands.push_back(id); }
  // Only counts the request; the dialog itself is owned by the test.
  void CloseAdjustDialog() override { ++closes; }

  struct Posted {
    uint32_t message, flags;
    POINT client;
  };
  kelda::CQUILLARNDoc doc;
  int clears = 0;
  bool zoomDrag = false;
  std::vector<Posted> posted;
  std::vector<POINT> tracked;
  std::vector<uint32_t> commands;
  int closes = 0;
};

// Registers the program's texts when built. An object of this type has to exist before a prompt or
// message is looked up.
class Strings {
 public:
  Strings() { plat::RegisterProgramStrings(kelda::KeldaStrings()); }
};

// ---- the windowless parts ----

TEST(AdjustPromptsTest, StepsGiveTheirTextsWithTheNumbersFilledIn) {
  Strings strings;
  // Steps 4 to 11 run through four joints with two points each: 11 - 4 = 7, so joint 7 / 2 = 3
  // counted from 0, which is sensors 4-5, and the second point. The gamma steps count sensors
  // first: 128 - 29 = 99, and 99 = 4 * 20 + 19 gives colour 5 on sensor 20.
  struct Case {
    int step;
    uint32_t id;
    std::string text;
  } cases[] = {
      {0, 57345, "ヘルプを表示するには [F1] を押してください。"},
      {1, 1538, "送り量補正を行います。1点目を指定してください。"},
      {4, 1541, "位置補正を行います。センサ1-2間のつなぎ目の1点目を指定してください。"},
      {11, 1542, "位置補正を行います。センサ4-5間のつなぎ目の2点目を指定してください。"},
      {19, 1589, "先端ずれ量の補正を行います。センサ4-5間のつなぎ目の2点目を指定してください。"},
      {20, 1590, "後端ずれ量の補正を行います。センサ1-2間のつなぎ目の1点目を指定してください。"},
      {29, 1546, "ガンマ補正を行います。センサ1の色1を指定してください。"},
      {49, 1546, "ガンマ補正を行います。センサ1の色2を指定してください。"},
      {128, 1546, "ガンマ補正を行います。センサ20の色5を指定してください。"},
      {129, 1548, "濃度値を取得します。基準点を指定してください。"},
      {135, 1576, "センサ上の不良画素の位置を指定してください。"},
      {136, 1581, "色の補正を行います。基準点1を指定してください。"},
      {141, 1586, "色の補正を行います。基準点6を指定してください。"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maint::PromptStringId(c.step), c.id) << c.step;
    EXPECT_EQ(maint::PromptText(c.step), c.text) << c.step;
  }
  // Steps beyond the last prompt give id 0, and a negative step gives an empty text.
  EXPECT_EQ(maint::PromptStringId(142), 0u);
  EXPECT_EQ(maint::PromptText(-1), "");
}

TEST(NumberFieldTest, PlainDecimalsBetweenBlanksOnly) {
  using S = maint::NumberFieldState;
  // Zero is accepted only in some spellings: " 0 " and "0.0" are numbers, while "-0" and ".0" are
  // refused. Blanks alone count as invalid and not as empty, and "1e999" is refused because it
  // overflows a double.
  struct Case {
    const char* text;
    S state;
    double value;
  } cases[] = {
      {" 0 ", S::kNumber, 0},     {".5", S::kNumber, 0.5},   {"\t-2.25\t", S::kNumber, -2.25},
      {"0.0", S::kNumber, 0},     {"1e3", S::kNumber, 1000}, {"+7", S::kNumber, 7},
      {"", S::kEmpty, 0},         {"-0", S::kInvalid, 0},    {".0", S::kInvalid, 0},
      {"abc", S::kInvalid, 0},    {"1.5x", S::kInvalid, 0},  {"nan", S::kInvalid, 0},
      {"inf", S::kInvalid, 0},    {"1e999", S::kInvalid, 0}, {"0x10", S::kInvalid, 0},
      {"   ", S::kInvalid, 0},    {"1 2", S::kInvalid, 0},   {".", S::kInvalid, 0},
  };
  for (const Case& c : cases) {
    const maint::NumberField f = maint::ReadNumberField(c.text);
    EXPECT_EQ(f.state, c.state) << '"' << c.text << '"';
    // The value has a meaning only for kNumber, so it is not compared in the other states.
    if (c.state == S::kNumber) EXPECT_DOUBLE_EQ(f.value, c.value) << c.text;
  }
  // The field's buffer holds 31 characters: what follows them is not read.
  EXPECT_EQ(maint::ReadNumberField(std::string(31, '1') + "x").state, S::kNumber);
}

TEST(ChartScanTest, BlockGeometryAndLinePreparation) {
  // The block is resolution, top offset, width and length in pixels, followed by image type, flags
  // and sensor mode. At 300 dpi each pixel measure is multiplied by 4: width 1001 gives 4004,
  // offset 30 gives 120 and length 40 gives 160.
  const NKScanParams p = maint::ChartScanParams({300, 30, 1001, 40}, 4, 1, 2);
  EXPECT_EQ(p.size, 142u);
  EXPECT_EQ(p.width, 4004);
  EXPECT_EQ(p.offsetY, 120u);
  EXPECT_EQ(p.length, 160);
  EXPECT_EQ(p.gamma, 100);
  EXPECT_EQ(p.sensorMode, 2);
  EXPECT_EQ(p.whiteLevel, 255);
  // Zero flags and sensor mode, against 1 and 2 above, bring the gamma from 100 down to 0.
  EXPECT_EQ(maint::ChartScanParams({300, 0, 8, 8}, 4, 0, 0).gamma, 0);
  const maint::ChartGeometry g = maint::ChartGeometryOf(p, 4);
  // The geometry can be narrower than the area asked for: 4004 / 4 = 1001 pixels become 1000. Type
  // 4 takes three bytes a pixel and type 2 one, hence 3000 and 1000 bytes a line.
  EXPECT_EQ(g.pixels, 1000);
  EXPECT_EQ(g.lines, 40);
  EXPECT_EQ(g.bytesPerLine, 3000);
  EXPECT_EQ(maint::ChartGeometryOf(p, 2).bytesPerLine, 1000);

  // Colour on model 60 with the repair flag: exchanged, then the end pixels repaired.
  std::vector<BYTE> line = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The exchange turns the pixels into 3 2 1, 6 5 4, 9 8 7 and 12 11 10. The first then takes its
  // right neighbour 6 5 4 and the last its left neighbour 9 8 7.
  maint::PrepareChartLine(line.data(), 4, 4, 1, 60, {});
  EXPECT_EQ(line, (std::vector<BYTE>{6, 5, 4, 6, 5, 4, 9, 8, 7, 9, 8, 7}));
  // Model 40 repairs the first pixel only; without the flag nothing is repaired.
  std::vector<BYTE> grey = {1, 2, 3, 4};
  // The first byte takes the value 2 of its neighbour, while the last one keeps its 4.
  maint::PrepareChartLine(grey.data(), 4, 2, 1, 40, {});
  EXPECT_EQ(grey, (std::vector<BYTE>{2, 2, 3, 4}));
  grey = {1, 2, 3, 4};
  maint::PrepareChartLine(grey.data(), 4, 2, 0, 60, {});
  EXPECT_EQ(grey, (std::vector<BYTE>{1, 2, 3, 4}));
}

// ---- the scanner open through a recorder ----

struct OpenRecorder {
  // Names of the library calls in the order they came, so a test can check both the order and that
  // a call was not made.
  std::vector<std::string> calls;
  // What RecOpen will return; 0 stands for success.
  int32_t result = 0;
  NKScannerInfo info{};
  std::string device, host, share;
  int32_t id = 0, iface = 0, selectSize = 0;
};
// The export table holds plain function pointers with no room for a context, so the recorder is
// reached through this global. It is set only while an AdjustOpenTest runs.
OpenRecorder* g_open = nullptr;

// Copies the host and share names into strings, as the record belongs to the caller. A null record
// or null name is noted as an empty string.
int32_t RecSelect(int32_t type, const NKSelectInterfaceRecord* r, int32_t size) {
  g_open->calls.push_back("select");
  g_open->iface = type;
  g_open->selectSize = size;
  g_open->host = r && r->host ? r->host : "";
  g_open->share = r && r->name ? r->name : "";
  return 0;
}
// Fills in the scanner info even when the result is a failure, so the dialog has to go by the
// result.
int32_t RecOpen(const char* model, int32_t id, NKScannerInfo* info) {
  g_open->calls.push_back("open");
  g_open->device = model;
  g_open->id = id;
  *info = g_open->info;
  return g_open->result;
}
void RecClose() { g_open->calls.push_back("close"); }

// Only select, open and close are filled in. A test using this table must not start a scan,
// because the other entries are null.
const maint::AdjustExports kRecording = {RecSelect, RecOpen, RecClose, nullptr, nullptr, nullptr, nullptr, nullptr};

// Tests of the open sequence without a scanner: the dialog calls the three recording functions,
// and the harness collects the messages it shows.
class AdjustOpenTest : public ::testing::Test {
 protected:
  void SetUp() override { g_open = &rec_; }
  void TearDown() override { g_open = nullptr; }
  OpenRecorder rec_;
  ui::test::Harness h_;
  Strings strings_;
};

TEST_F(AdjustOpenTest, ModelsOutsideTheServedRangeAreNotFoundWithoutALibraryCall) {
  // These codes must be turned down before select or open, so the call list stays empty for each
  // of them.
  for (int model : {17, 66, -1}) {
    CAdjustDialog dlg(TestTemplate(), nullptr, kRecording);
    dlg.m_nModelCode = model;
    EXPECT_FALSE(dlg.OpenScanner(nullptr, nullptr, nullptr));
    EXPECT_TRUE(rec_.calls.empty()) << model;
    // Last needs at least one prompt, so the test stops here if none came.
    ASSERT_FALSE(h_.Prompts().empty());
    EXPECT_EQ(h_.Prompts().Last().text, "スキャナが見つかりません。");
    EXPECT_EQ(h_.Prompts().Last().caption, "スキャナの調整");
    EXPECT_EQ(h_.Prompts().Last().style, ui::MB_ICONEXCLAMATION);
  }
}

TEST_F(AdjustOpenTest, EachFailureHasItsMessage) {
  const std::pair<int32_t, std::string> cases[] = {
      {3, "スキャナは既に使用されています。"},       {7, "SCSIアダプタが見つかりません。"},
      {8, "SCSIを初期化できません。"},               {10, "作業用のメモリが確保できません。"},
      {26, "ネットワークアダプタが見つかりません。"}, {6, "スキャナが見つかりません。"},
  };
  // Result 6 gives the same message as a model code that is not served, but here the library has
  // been asked.
  for (const auto& [result, text] : cases) {
    rec_.result = result;
    CAdjustDialog dlg(TestTemplate(), nullptr, kRecording);
    dlg.m_nModelCode = 61;
    EXPECT_FALSE(dlg.OpenScanner(nullptr, nullptr, nullptr));
    EXPECT_EQ(h_.Prompts().Last().text, text) << result;
    // A failed open must leave no scanner id behind.
    EXPECT_EQ(dlg.m_nScsiId, -1);
  }
}

TEST_F(AdjustOpenTest, OpenReportsTitleVersionAndIdAndSelectsTheInterface) {
  // The name for 36 is left empty to skip the literal comparison; the string table lookup below
  // still covers it.
  const std::pair<int, std::string> names[] = {{18, "RK277-73"}, {36, ""}, {37, "RK877-73jZ"}, {61, "RKQ847-75"}};
  for (const auto& [model, name] : names) {
    if (!name.empty()) EXPECT_EQ(maint::KeldaDeviceName(model), name);
    // The string ids have a gap after model 36: 36 gives 503 + 36 = 539, while 37 gives 508 + 37 =
    // 545.
    EXPECT_EQ(maint::KeldaDeviceName(model), maint::AdjustText(static_cast<uint32_t>(model <= 36 ? 503 + model : 508 + model)));
  }
  rec_.info.id = 5;
  // The blanks at the end must not show up in the title.
  rec_.info.model = "RKQ847-75   ";
  // The low byte is the number before the point and the high byte the one after it, in decimal:
  // 0x03 and 0x0A give 3.10.
  rec_.info.firmwareVersion = 0x0A03;
  CAdjustDialog dlg(TestTemplate(), nullptr, kRecording);
  dlg.m_nModelCode = 61;
  dlg.m_nInterface = 2;
  dlg.m_strShareHost = "127.0.0.1";
  dlg.m_strShareName = "scanner-a";
  std::string title;
  WORD version = 0;
  int id = 0;
  ASSERT_TRUE(dlg.OpenScanner(&title, &version, &id));
  EXPECT_EQ(title, "RKQ847-75 Ver. 3.10");
  EXPECT_EQ(version, 0x0A03);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(dlg.m_nScsiId, 5);
  // The name handed to the library comes from model code 61 and not from the info, which is filled
  // in only by the open.
  EXPECT_EQ(rec_.device, "RKQ847-75");
  // The open asks with id -1; the 5 checked above is what the scanner reported back.
  EXPECT_EQ(rec_.id, -1);
  EXPECT_EQ(rec_.iface, 2);
  EXPECT_EQ(rec_.selectSize, static_cast<int32_t>(sizeof(NKSelectInterfaceRecord)));
  EXPECT_EQ(rec_.host, "127.0.0.1");
  EXPECT_EQ(rec_.share, "scanner-a");
  EXPECT_TRUE(h_.Prompts().empty());
  {
    // The scope opens the scanner when built and closes it when the block ends, which makes
    // "close" the last call recorded.
    maint::ScannerScope scope(dlg);
    EXPECT_TRUE(scope.IsOpen());
  }
  EXPECT_EQ(rec_.calls.back(), "close");
  // A scope whose open failed closes nothing.
  rec_.result = 3;
  // Drops the calls of the opens before, so the list below shows the failed one alone.
  rec_.calls.clear();
  {
    maint::ScannerScope scope(dlg);
    EXPECT_FALSE(scope.IsOpen());
  }
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"select", "open"}));
}

// ---- fields, prompts, view forwarding ----

TEST_F(AdjustOpenTest, NumberFieldsReportAndSelectTheirText) {
  // Declared ahead of the dialog, which keeps a pointer to it and is destroyed first.
  TestPort port;
  CAdjustDialog dlg(TestTemplate(), nullptr, kRecording);
  dlg.m_pView = &port;
  ASSERT_TRUE(dlg.Create(nullptr));
  ui::test::DialogDriver d(dlg);
  // A start value that no field holds, so the 0 read next must have been written by the call.
  double value = -1;
  d.SetText(kField, " 0 ");
  EXPECT_TRUE(dlg.GetDlgItemDouble(kField, &value));
  EXPECT_EQ(value, 0);
  d.SetText(kField, ".5");
  EXPECT_TRUE(dlg.GetDlgItemDouble(kField, &value));
  EXPECT_EQ(value, 0.5);
  EXPECT_TRUE(h_.Prompts().empty());
  // Each bad text brings the message, is selected whole for retyping, and leaves the value at the
  // 0.5 read before.
  for (const char* bad : {"-0", ".0", "abc", "1.5x", "nan", "inf", "1e999", "0x10"}) {
    d.SetText(kField, bad);
    EXPECT_FALSE(dlg.GetDlgItemDouble(kField, &value)) << bad;
    EXPECT_EQ(h_.Prompts().Last().text, "値が不正です。") << bad;
    EXPECT_EQ(d.Selected(kField), bad);
    EXPECT_EQ(value, 0.5);
  }
  // An empty field asks for a value, with a message different from the one for a bad value.
  d.SetText(kField, "");
  EXPECT_FALSE(dlg.GetDlgItemDouble(kField, &value));
  EXPECT_EQ(h_.Prompts().Last().text, "値を入力してください。");

  // Edit focus: the first point is asked only with a chart in the document.
  dlg.OnEditFocusPickFirst();
  EXPECT_EQ(dlg.m_nPromptStep, 0);
  // An 8-bit page needs a palette; this one maps every index to the grey of the same value.
  RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  auto page = std::make_unique<img::CDib8Bpp>();
  // The page is two lines high, so two single lines are written and access is ended before the
  // document takes the page over.
  ASSERT_TRUE(page->Create(8, 2, grey, 0, 0, 0, 0, 0, 0));
  const BYTE row[8] = {};
  ASSERT_EQ(page->WriteLines(row, 1), 1);
  ASSERT_EQ(page->WriteLines(row, 1), 1);
  ASSERT_TRUE(page->EndAccess(1));
  ASSERT_TRUE(port.doc.InsertPage(0, std::move(page), 0, 300));
  dlg.OnEditFocusPickFirst();
  EXPECT_EQ(dlg.m_nPromptStep, 1);
  // With a prompt already under way, focus must not throw the user back to the first point.
  dlg.SetPrompt(2);
  dlg.OnEditFocusPickFirst();
  EXPECT_EQ(dlg.m_nPromptStep, 2);
  dlg.OnEditFocusClearPrompt();
  EXPECT_EQ(dlg.m_nPromptStep, 0);

  dlg.RequestScanSettings();
  EXPECT_EQ(port.commands, (std::vector<uint32_t>{33500}));

  // Mouse moves: a repeated one is dropped; during a zoom drag the view gets them.
  dlg.OnMouseMove(0, POINT{10, 20});
  // Same position as the move before, so tracked still holds one entry.
  dlg.OnMouseMove(0, POINT{10, 20});
  EXPECT_EQ(port.tracked.size(), 1u);
  // The point tracked is not the dialog's own 10 but -1, which lies outside any image.
  EXPECT_EQ(port.tracked[0].x, -1);
  port.zoomDrag = true;
  // The position differs from the last one; an equal one could have been dropped as a repeat.
  dlg.OnMouseMove(0x2, POINT{11, 20});
  dlg.OnRButtonUp(0, POINT{11, 21});
  ASSERT_EQ(port.posted.size(), 2u);
  // The point goes from dialog to screen to view coordinates, and the last step takes 5 off x in
  // TestPort.
  const POINT screen = dlg.ClientToScreen(POINT{11, 20});
  EXPECT_EQ(port.posted[0].message, ui::WM_MOUSEMOVE);
  EXPECT_EQ(port.posted[0].flags, 0x2u);
  EXPECT_EQ(port.posted[0].client.x, screen.x - 5);
  EXPECT_EQ(port.posted[1].message, ui::WM_RBUTTONUP);
  // During the drag the moves go to the view only and are not tracked as well.
  EXPECT_EQ(port.tracked.size(), 1u);

  // Cancel of a modeless dialog clears the prompt and hands the dialog back to the view.
  dlg.SetPrompt(5);
  dlg.OnCancel();
  EXPECT_EQ(dlg.m_nPromptStep, 0);
  EXPECT_FALSE(dlg.IsCreated());
  EXPECT_EQ(port.closes, 1);
}

// ---- the chart scan on an emulated scanner ----

// The emulator's export table with scripted not-ready starts in front of the library's.
int g_notReady = 0;
// Answers "not ready" (9) as often as g_notReady says without touching the library, then passes
// the start on. With g_notReady at 2 the third start is the real one.
int32_t NotReadyThenStart(const NKScanParams* p, int32_t mode, int32_t band) {
  if (g_notReady > 0) {
    --g_notReady;
    return 9;
  }
  return ::NKScanStart(p, mode, band);
}
// Works on a copy of the library's table and replaces the start alone, so opening, reading and
// stopping run through the real code.
maint::AdjustExports ScriptedLibrary() {
  maint::AdjustExports e = maint::LibraryAdjustExports();
  e.NKScanStart = NotReadyThenStart;
  return e;
}

// Runs the dialog with the real scanner library against an emulated scanner. A test prepares a
// dialog, opens it through a ScannerScope, scans, and checks the page in port_.
class AdjustChartTest : public EmulatorFixture {
 protected:
  // With the repair flag this model gets both end pixels repaired, as PrepareChartLine shows
  // above.
  static constexpr int kModel = 60;
  // The library reads in the caller's thread (scan flag bit 6), so the manual clock never stalls it.
  static constexpr UINT kSerialRead = 0x40;
  // The base has to be set up before a scanner can be attached. The counter is global, so it is
  // reset for each test.
  void SetUp() override {
    EmulatorFixture::SetUp();
    scanner_ = Attach("H492KR");
    g_notReady = 0;
  }
  void TearDown() override {
    // Closes the library while the fixture's emulator is still set up.
    NKClose();
    EmulatorFixture::TearDown();
  }
  // Fills in what OpenScanner and ScanChart read from the dialog, so it has to run before a scope
  // is opened on it.
  void Prepare(CAdjustDialog& dlg, int width, int length) {
    dlg.m_nModelCode = kModel;
    dlg.m_nInterface = NK_INTERFACE_STI_USB;
    dlg.m_pView = &port_;
    dlg.m_nChartResolution = 300;
    dlg.m_nChartWidth = width;
    dlg.m_nChartLength = length;
  }
  // The lines of the page as read top first.
  static std::vector<BYTE> PageLines(img::CDib& dib, int lineBytes) {
    std::vector<BYTE> out;
    // A failed access or a short read gives fewer bytes than expected, which the callers'
    // comparison then reports.
    if (!dib.BeginAccess(0, 0)) return out;
    // Lines are read with their padding, which the stride covers; only the first lineBytes of each
    // are kept.
    std::vector<BYTE> line(static_cast<size_t>(dib.LineStrideFor(dib.GetWidth())) + 4);
    for (int y = 0; y < dib.GetHeight(); ++y) {
      if (dib.ReadLines(line.data(), 1) != 1) break;
      out.insert(out.end(), line.begin(), line.begin() + lineBytes);
    }
    dib.EndAccess(0);
    return out;
  }
  // The lines NKGetImage gives for the dialog's chart area, top first.
  std::vector<BYTE> DirectScan(CAdjustDialog& dlg, int type, UINT flags, int lineBytes, int lines) {
    std::vector<BYTE> out;
    // Opens the scanner by itself, so the scope used for ScanChart must have ended before this is
    // called.
    maint::ScannerScope scope(dlg);
    if (!scope.IsOpen()) return out;
    const NKScanParams p = maint::ChartScanParams(
        {dlg.m_nChartResolution, dlg.m_nChartTopOffset, dlg.m_nChartWidth, dlg.m_nChartLength}, type, flags, 0);
    if (::NKScanStart(&p, 0, 0) != NK_OK) return out;
    std::vector<BYTE> block(static_cast<size_t>(lineBytes) * 16);
    while (out.size() < static_cast<size_t>(lineBytes) * lines) {
      int32_t got = 0, pending = 0;
      const int32_t r = ::NKGetImage(block.data(), 16, &got, &pending);
      if (r != NK_OK) break;
      // A block may hold fewer than the 16 lines asked for: 360 lines are not a multiple of 16, so
      // at least one block is short.
      out.insert(out.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(got) * lineBytes);
    }
    ::NKScanStop();
    return out;
  }
  // Checks that a release command was sent and that the reservation is really gone. Call it after
  // the ScannerScope has ended, since closing is part of what it checks.
  void ExpectReleased() {
    bool released = false;
    for (BYTE op : scanner_->RecordedOpcodes()) released |= op == emu::kOpReleaseUnit;
    EXPECT_TRUE(released);
    EXPECT_FALSE(scanner_->Reserved());
  }

  TestPort port_;
  ui::test::Harness h_;
  Strings strings_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  maint::AdjustExports exports_ = ScriptedLibrary();
};

// Scans the chart through the dialog, then once more straight through the library, and does the
// exchange and repair on the second result by hand for comparison.
TEST_F(AdjustChartTest, ColourChartIsExchangedRepairedAndStoredAsPageZero) {
  CAdjustDialog dlg(TestTemplate(), nullptr, exports_);
  Prepare(dlg, 1001, 360);
  {
    // The inner block closes the scanner before the release is checked and before DirectScan opens
    // it again.
    maint::ScannerScope scope(dlg);
    ASSERT_TRUE(scope.IsOpen()) << (h_.Prompts().empty() ? "" : h_.Prompts().Last().text);
    ASSERT_TRUE(dlg.ScanChart(maint::kImageColour, 1 | kSerialRead, 0))
        << (h_.Prompts().empty() ? "" : h_.Prompts().Last().text);
  }
  ExpectReleased();
  const emu::EmulatedWindow& w = scanner_->ScanCommands().Window();
  EXPECT_EQ(w.resolutionX, 300);
  EXPECT_EQ(w.resolutionY, 300);
  EXPECT_EQ(w.imageClass, 5);
  EXPECT_EQ(w.bitsPerSample, 24);
  // The old chart is cleared exactly once, before the new page goes in.
  EXPECT_EQ(port_.clears, 1);
  ASSERT_EQ(port_.doc.GetPageCount(), 1);
  img::CDib& page = *port_.doc.GetPage(0).m_pDib;
  // 1001 pixels were asked for; the page has the 1000 that the chart geometry allows.
  ASSERT_EQ(page.GetWidth(), 1000);
  ASSERT_EQ(page.GetHeight(), 360);
  EXPECT_EQ(page.GetBitCount(), 24);
  // The same window through the library directly; its lines exchanged and repaired here.
  std::vector<BYTE> expected = DirectScan(dlg, maint::kImageColour, 1 | kSerialRead, 3000, 360);
  // The loop below indexes all 360 lines, so a short direct scan has to stop the test here.
  ASSERT_EQ(expected.size(), 3000u * 360);
  for (int y = 0; y < 360; ++y) {
    BYTE* line = &expected[static_cast<size_t>(y) * 3000];
    // Exchanges the first and third byte of each pixel; the middle one stays.
    for (int x = 0; x < 1000; ++x) std::swap(line[3 * x], line[3 * x + 2]);
    std::memcpy(&line[0], &line[3], 3);
    // Pixel 999 starts at byte 2997 and takes the colour of pixel 998 at 2994. The repair follows
    // the exchange, though copying whole pixels would give the same in either order.
    std::memcpy(&line[2997], &line[2994], 3);
  }
  const std::vector<BYTE> got = PageLines(page, 3000);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != expected[i]) {
      ADD_FAILURE() << "first difference at line " << i / 3000 << " byte " << i % 3000 << ": " << int(got[i]) << " for "
                    << int(expected[i]) << " near " << int(got[i + 1]) << "," << int(got[i + 2]) << " / " << int(expected[i + 1]) << "," << int(expected[i + 2]);
      break;
    }
  EXPECT_TRUE(h_.Prompts().empty());
}

// Needs no second scan: the emulator's chart formula gives each grey value, and only the two end
// pixels of a line are then replaced by their neighbours.
TEST_F(AdjustChartTest, GreyChartRepairsItsEndPixels) {
  CAdjustDialog dlg(TestTemplate(), nullptr, exports_);
  Prepare(dlg, 640, 360);
  {
    maint::ScannerScope scope(dlg);
    ASSERT_TRUE(scope.IsOpen());
    ASSERT_TRUE(dlg.ScanChart(maint::kImageGrey, 1 | kSerialRead, 0));
  }
  ExpectReleased();
  img::CDib& page = *port_.doc.GetPage(0).m_pDib;
  ASSERT_EQ(page.GetWidth(), 640);
  EXPECT_EQ(page.GetBitCount(), 8);
  std::vector<BYTE> expected;
  for (int y = 0; y < 360; ++y) {
    std::vector<BYTE> line(640);
    // Grey has one byte a pixel, so x is the byte index too.
    for (int x = 0; x < 640; ++x) line[x] = emu::ChartGrey(x, y);
    line[0] = line[1];
    line[639] = line[638];
    expected.insert(expected.end(), line.begin(), line.end());
  }
  EXPECT_TRUE(PageLines(page, 640) == expected);
}

// Covers the question asked while the scanner is not ready, with both answers and both wordings.
TEST_F(AdjustChartTest, NotReadyAsksUntilTheAnswerIsNo) {
  {
    // Yes twice, then the scanner is ready.
    g_notReady = 2;
    // The answers are queued beforehand, one for each refused start, because the questions come up
    // inside ScanChart.
    h_.Answer(ui::IDYES);
    h_.Answer(ui::IDYES);
    CAdjustDialog dlg(TestTemplate(), nullptr, exports_);
    Prepare(dlg, 640, 360);
    // Declared after the dialog so that it ends first and closes the scanner through a dialog that
    // still exists.
    maint::ScannerScope scope(dlg);
    ASSERT_TRUE(scope.IsOpen());
    EXPECT_TRUE(dlg.ScanChart(maint::kImageGrey, 1 | kSerialRead, 0));
    // Two refused starts give two questions; the third start succeeds and asks nothing.
    ASSERT_EQ(h_.Prompts().size(), 2u);
    EXPECT_EQ(h_.Prompts().Last().text, "スキャナが準備されていません。続けますか?");
    EXPECT_EQ(h_.Prompts().Last().style, ui::MB_YESNO | ui::MB_ICONEXCLAMATION);
    EXPECT_EQ(port_.doc.GetPageCount(), 1);
  }
  ExpectReleased();
  {
    // Without flag bit 0 the question asks for the colour sheet; No gives up.
    h_.Prompts().Clear();
    g_notReady = 1;
    h_.Answer(ui::IDNO);
    CAdjustDialog dlg(TestTemplate(), nullptr, exports_);
    Prepare(dlg, 640, 360);
    maint::ScannerScope scope(dlg);
    ASSERT_TRUE(scope.IsOpen());
    // No sheet flag here, only the serial read, which selects the other question.
    EXPECT_FALSE(dlg.ScanChart(maint::kImageGrey, kSerialRead, 0));
    ASSERT_EQ(h_.Prompts().size(), 1u);
    EXPECT_EQ(h_.Prompts().Last().text, maint::AdjustText(1296));
    // The page from the first half was still in the shared document, so 0 shows that the old chart
    // goes even when the scan is given up.
    EXPECT_EQ(port_.doc.GetPageCount(), 0);
  }
  ExpectReleased();
}

TEST_F(AdjustChartTest, AReadErrorLeavesTheDocumentEmpty) {
  // The error is tied to the read command, so the scan starts normally and fails only when image
  // data is fetched.
  scanner_->QueueSense(emu::Sense{emu::kSenseHardwareError, 0x44, 0x00}, emu::kOpRead);
  CAdjustDialog dlg(TestTemplate(), nullptr, exports_);
  Prepare(dlg, 640, 360);
  {
    maint::ScannerScope scope(dlg);
    ASSERT_TRUE(scope.IsOpen());
    EXPECT_FALSE(dlg.ScanChart(maint::kImageColour, 1 | kSerialRead, 0));
  }
  ASSERT_FALSE(h_.Prompts().empty());
  EXPECT_EQ(h_.Prompts().Last().text, "スキャナにエラーが発生しました。");
  // No partly read page may be left in the document.
  EXPECT_EQ(port_.doc.GetPageCount(), 0);
  // The scan must be ended on the scanner as well, not merely given up by the dialog.
  EXPECT_FALSE(scanner_->ScanCommands().Scanning());
  ExpectReleased();
}

// ---- the caution and progress windows ----

class FailingProgress : public maint::CAdjustProgressDialog {
 protected:
  // Makes every window creation fail, so that Create takes its failure path with a real owner.
  bool CreateWindow(ui::Window*) override { return false; }
};

// The owner is a real, visible window, because the dialogs under test disable it while they are
// shown and these tests read its enabled state.
class AdjustWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(owner_.Create(nullptr, RECT{0, 0, 300, 200}, ui::WS_VISIBLE, 0)); }
  ui::test::Harness h_;
  Strings strings_;
  ui::Window owner_;
};

// Goes through the ways a window can end: DestroyWindow, the destructor alone, and a creation that
// fails. The owner must come back in the state it had before.
TEST_F(AdjustWindowsTest, OwnerIsDisabledWhileShownAndEnabledOnEveryWayOut) {
  {
    maint::CAdjustCautionMessageDialog caution;
    ASSERT_TRUE(caution.Create(&owner_));
    EXPECT_FALSE(owner_.IsWindowEnabled());
    EXPECT_TRUE(caution.IsWindowEnabled());
    EXPECT_EQ(caution.GetWindowText(), "スキャナの調整");
    EXPECT_EQ(caution.GetItemText(maint::CAdjustCautionMessageDialog::kMessage), "スキャナの電源は切らないでください。");
    // The caution window has a progress item too, but keeps it hidden and disabled.
    EXPECT_FALSE(caution.IsItemVisible(maint::CAdjustCautionMessageDialog::kProgress));
    EXPECT_FALSE(caution.IsItemEnabled(maint::CAdjustCautionMessageDialog::kProgress));
    EXPECT_TRUE(caution.DestroyWindow());
    EXPECT_TRUE(owner_.IsWindowEnabled());
    // A second call finds no window and reports false.
    EXPECT_FALSE(caution.DestroyWindow());
  }
  {
    // Destroyed without DestroyWindow.
    maint::CAdjustProgressDialog progress;
    ASSERT_TRUE(progress.Create(&owner_));
    EXPECT_FALSE(owner_.IsWindowEnabled());
  }
  // The destructor alone must have enabled the owner again.
  EXPECT_TRUE(owner_.IsWindowEnabled());
  {
    FailingProgress failing;
    EXPECT_FALSE(failing.Create(&owner_));
    // Otherwise a failed creation would leave the user with a window that takes no input.
    EXPECT_TRUE(owner_.IsWindowEnabled());
  }
  // An owner disabled before stays so.
  owner_.EnableWindow(false);
  {
    maint::CAdjustCautionMessageDialog caution;
    // The owner's earlier state has to be remembered here; simply enabling it at the end would
    // pass the cases above and fail this one.
    ASSERT_TRUE(caution.Create(&owner_));
    caution.DestroyWindow();
  }
  {
    maint::CAdjustProgressDialog progress;
    ASSERT_TRUE(progress.Create(&owner_));
  }
  // Holds after both ways out, DestroyWindow and the destructor.
  EXPECT_FALSE(owner_.IsWindowEnabled());
}

TEST_F(AdjustWindowsTest, ProgressShowsItsPercentage) {
  maint::CAdjustProgressDialog progress(1002);
  ASSERT_TRUE(progress.Create(&owner_));
  using P = maint::CAdjustProgressDialog;
  EXPECT_EQ(progress.GetWindowText(), "スキャナの調整");
  // The text at the start has its own form, with blanks around the digit; later ones are written
  // without them.
  EXPECT_EQ(progress.GetItemText(P::kPercent), " 0 %");
  // OffsetPos moves by the given amount and returns the position before the move: 0 here, and 10
  // for the next step, which ends at 100.
  EXPECT_EQ(progress.OffsetPos(10), 0);
  EXPECT_EQ(progress.GetItemText(P::kPercent), "10%");
  EXPECT_EQ(progress.OffsetPos(90), 10);
  EXPECT_EQ(progress.GetItemText(P::kPercent), "100%");
  progress.ShowPercent(130);
  // In a range of 100 a position of 130 shows as 30%, while 100 itself still shows as 100%.
  EXPECT_EQ(progress.GetItemText(P::kPercent), "30%");
  progress.SetRange(0, 200);
  progress.ShowPercent(150);
  // The percentage follows the range: 150 of 200 is 75%.
  EXPECT_EQ(progress.GetItemText(P::kPercent), "75%");
  EXPECT_EQ(progress.GetItemText(P::kCaution), "スキャナの電源は切らないでください。");
}

}  // namespace
