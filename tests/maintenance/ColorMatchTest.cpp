// The colour correction: the table measured from synthetic sheets made here (three and five
// sensors, straight and turned, upside down, mixed), the reference points' order checks, the
// user-memory page, and the window storing the page on an emulated scanner.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "emulator/Opcodes.h"
#include "emulator/ScanCommands.h"
#include "image/Dib24Bpp.h"
#include "maintenance/AdjustColorMatchDialog.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/ColorMatchTable.h"
#include "platform/ui/test/Harness.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

using maint::ColorMatchIndex;
using maint::ColorMatchTable;

constexpr int kPitch = 60;       // patch pitch of the synthetic sheet
constexpr int kInset = 6;        // the reference point lies this far inside the first patch
constexpr int kGridPitch = 760;  // from one sensor's grid to the next

// The colour of patch (r, c) of sensor k, channel ch (image order), 0..255; every channel rises
// from the table's first entry (row 0, column 11) to its last (row 17, column 0).
int PatchValue(int k, int r, int c, int ch) { return 10 + r * 12 + (11 - c) + ch * 3 + k; }

struct Sheet {
  int sensors = 5;
  double degrees = 0;
  bool upsideDown = false;
  bool mixed = false;   // first and last patches of sensor 0: one channel darker, one brighter
  bool plusHalf = false;  // 72 pixels of each sampled square one level brighter
  std::function<int(int, int, int, int)> value = PatchValue;
};

struct Made {
  std::unique_ptr<img::CDib24Bpp> dib;
  POINT points[6] = {};
};

Made MakeSheet(const Sheet& s, int width = 3840, int height = 1220) {
  const double a = s.degrees * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
  const double ox = 40, oy = 40;
  auto toImage = [&](double u, double v) { return POINT{static_cast<LONG>(std::lround(ox + u * ca - v * sa)),
                                                        static_cast<LONG>(std::lround(oy + u * sa + v * ca))}; };
  Made m;
  for (int k = 0; k < s.sensors; ++k) m.points[k] = toImage(k * kGridPitch + kInset, kInset);
  m.points[s.sensors] = toImage((s.sensors - 1) * kGridPitch + 11 * kPitch + kInset, 17 * kPitch + kInset);
  m.dib = std::make_unique<img::CDib24Bpp>();
  EXPECT_TRUE(m.dib->Create(width, height, nullptr, 0, 0, 0, 0, 0, 0));
  std::vector<BYTE> line(static_cast<size_t>(m.dib->LineStrideFor(width)), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x - ox, dy = y - oy;
      const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
      BYTE* p = line.data() + 3 * x;
      p[0] = p[1] = p[2] = 0;
      if (u < 0 || v < 0) continue;
      const int k = static_cast<int>(u) / kGridPitch, c = (static_cast<int>(u) % kGridPitch) / kPitch,
                r = static_cast<int>(v) / kPitch;
      if (k >= s.sensors || c > 11 || r > 17) continue;
      const int pr = s.upsideDown ? 17 - r : r, pc = s.upsideDown ? 11 - c : c;
      for (int ch = 0; ch < 3; ++ch) {
        int value = s.value(k, pr, pc, ch);
        if (s.mixed && k == 0 && ((pr == 0 && pc == 11) || (pr == 17 && pc == 0)) && ch == 1)
          value = (pr == 0) ? 250 : 5;  // green runs the other way
        p[ch] = static_cast<BYTE>(value);
      }
      if (s.plusHalf) {
        const int iu = static_cast<int>(u) % kGridPitch % kPitch - kInset, iv = static_cast<int>(v) % kPitch - kInset;
        if (iv >= 0 && iu >= 0 && iu < 48 && iv * 48 + iu < 72)
          for (int ch = 0; ch < 3; ++ch) ++p[ch];
      }
    }
    EXPECT_EQ(m.dib->WriteLines(line.data(), 1), 1);
  }
  EXPECT_TRUE(m.dib->EndAccess(1));
  return m;
}

// The table a sheet of `value` gives: sensor k's patch (r, c) at entry r * 12 + 11 - c of its slot
// (k with five sensors, k + 1 with three, slots 0 and 4 then copies of slot 2).
ColorMatchTable Expected(int sensors, int plus, const std::function<int(int, int, int, int)>& value = PatchValue) {
  ColorMatchTable t{};
  for (int k = 0; k < sensors; ++k)
    for (int r = 0; r < 18; ++r)
      for (int c = 0; c < 12; ++c)
        for (int ch = 0; ch < 3; ++ch)
          t[ColorMatchIndex(sensors == 5 ? k : k + 1, r * 12 + 11 - c, ch)] =
              static_cast<int16_t>(value(k, r, c, ch) * 16 + plus);
  if (sensors == 3)
    for (int slot : {0, 4})
      for (int i = 0; i < 216 * 3; ++i) t[ColorMatchIndex(slot, 0, 0) + i] = t[ColorMatchIndex(2, 0, 0) + i];
  return t;
}

TEST(ColorMatchTable, SheetsGiveTheirPatchMeans) {
  struct Case {
    const char* name;
    Sheet sheet;
    int plus;
  } cases[] = {
      {"five straight, half rounds up", {5, 0, false, false, true}, 1},
      {"three straight", {3, 0, false, false, false}, 0},
      {"five turned", {5, 0.5, false, false, false}, 0},
      {"three turned", {3, 0.5, false, false, false}, 0},
      {"five upside down", {5, 0, true, false, false}, 0},
      {"three turned upside down", {3, 0.5, true, false, false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Made m = MakeSheet(c.sheet);
    ColorMatchTable t{};
    ASSERT_TRUE(maint::ComputeColorMatchTable(*m.dib, m.points, c.sheet.sensors, t));
    const ColorMatchTable want = Expected(c.sheet.sensors, c.plus);
    int wrong = 0;
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] != want[i] && wrong++ < 3) ADD_FAILURE() << "entry " << i << ": " << t[i] << " != " << want[i];
  }
}

TEST(ColorMatchTable, ExtremesAndRefusals) {
  // Black first patches, white last ones: 0 and 4080.
  Sheet extremes;
  extremes.value = [](int, int r, int c, int) { return r == 17 && c == 0 ? 255 : r == 0 && c == 11 ? 0 : 128; };
  Made m = MakeSheet(extremes);
  ColorMatchTable t{};
  ASSERT_TRUE(maint::ComputeColorMatchTable(*m.dib, m.points, 5, t));
  EXPECT_EQ(t[ColorMatchIndex(3, 0, 1)], 0);
  EXPECT_EQ(t[ColorMatchIndex(3, 215, 2)], 4080);
  EXPECT_EQ(t[ColorMatchIndex(3, 100, 0)], 128 * 16);

  // Refused: mixed ends, a square off the image, a grey image; the table stays as it was.
  Sheet mixed;
  mixed.mixed = true;
  Made bad = MakeSheet(mixed);
  ColorMatchTable kept{};
  kept[7] = 99;
  EXPECT_FALSE(maint::ComputeColorMatchTable(*bad.dib, bad.points, 5, kept));
  Made ok = MakeSheet(Sheet{});
  POINT far[6];
  std::copy(std::begin(ok.points), std::end(ok.points), far);
  far[5].y += 200;  // rows now run past the bottom
  EXPECT_FALSE(maint::ComputeColorMatchTable(*ok.dib, far, 5, kept));
  far[5] = ok.points[5];
  far[0].x = -1;
  EXPECT_FALSE(maint::ComputeColorMatchTable(*ok.dib, far, 5, kept));
  EXPECT_EQ(kept[7], 99);
}

TEST(ColorMatchTable, PointOrderChecks) {
  const POINT five[6] = {{100, 50}, {300, 52}, {500, 54}, {700, 56}, {900, 58}, {0, 0}};
  struct Case {
    int step, model, x, y;
    bool accepted;
  } cases[] = {
      {136, 61, 5, 5, true},     {136, 61, -1, 5, false},  {136, 61, 5, 200, false},  // outside 1000 x 200
      {137, 61, 100, 0, false},  {137, 61, 101, 0, true},  {140, 61, 701, 0, true},
      {141, 61, 701, 59, true},  {141, 61, 700, 59, false}, {141, 61, 701, 58, false},
      // Three sensors: the last step is 139, the far corner right of point 2 and below point 3.
      {139, 18, 301, 55, true},  {139, 18, 301, 54, false}, {140, 18, 990, 100, false},
      {135, 61, 5, 5, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(maint::ColorMatchPointAccepted(c.step, c.model, five, c.x, c.y, 1000, 200), c.accepted)
        << c.step << " " << c.model << " " << c.x << "," << c.y;
  EXPECT_EQ(maint::ColorMatchLastStep(50), 139);
  EXPECT_EQ(maint::ColorMatchLastStep(39), 139);
  EXPECT_EQ(maint::ColorMatchLastStep(45), 141);
}

TEST(ColorMatchTable, ChartAreaAndPage) {
  struct Case {
    int model, resolution, width, length;
  } cases[] = {{18, 300, 300 * 6350 / 254, 300 * 2800 / 254},
               {45, 300, 300 * 9320 / 254, 300 * 3100 / 254},
               {63, 1200, 1200 * 9320 / 254, 1200 * 3100 / 254},
               {39, 300, 300 * 10000 / 254, 300 * 2800 / 254}};
  for (const Case& c : cases) {
    const maint::ChartArea a = maint::ColorMatchChartArea(c.model);
    EXPECT_EQ(a.resolution, c.resolution) << c.model;
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.width, c.width) << c.model;
    EXPECT_EQ(a.length, c.length) << c.model;
  }
  ColorMatchTable t{};
  t[0] = 0x0FF0;
  t[1] = 1;
  t.back() = 4080;
  const std::vector<uint8_t> page = maint::BuildColorMatchPage(t);
  ASSERT_EQ(page.size(), 65535u);
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.begin() + 10), (std::vector<uint8_t>{0, 1, 0, 1, 25, 80, 0x0F, 0xF0, 0, 1}));
  EXPECT_EQ(page[6 + 6480 - 2], 0x0F);
  EXPECT_EQ(page[6 + 6480 - 1], 0xF0);
  for (size_t i = 6486; i < page.size(); ++i) ASSERT_EQ(page[i], 0) << i;
}

// ---- the window on an emulated scanner ----

class Port : public maint::IAdjustViewPort {
 public:
  kelda::CQUILLARNDoc* AdjustDocument() override { return &doc; }
  void ClearChart() override {
    while (doc.GetPageCount() > 0) doc.DeletePage(0);
  }
  bool InZoomDrag() const override { return false; }
  POINT ScreenToViewClient(POINT screen) const override { return screen; }
  void PostViewMouse(uint32_t, uint32_t, POINT) override {}
  void TrackImagePoint(int x, int y) override { tracked.push_back({x, y}); }
  void SendViewCommand(uint32_t) override {}
  void CloseAdjustDialog() override {}
  kelda::CQUILLARNDoc doc;
  std::vector<POINT> tracked;
};

class Strings {
 public:
  Strings() { plat::RegisterProgramStrings(kelda::KeldaStrings()); }
};

class ColorMatchWindowTest : public EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    scanner_ = Attach("KH977-75");
  }
  std::unique_ptr<maint::CAdjustColorMatchDialog> Open() {
    auto dlg = std::make_unique<maint::CAdjustColorMatchDialog>(nullptr, exports_);
    dlg->m_nModelCode = 45;
    dlg->m_nInterface = NK_INTERFACE_STI_USB;
    dlg->m_pView = &port_;
    EXPECT_TRUE(dlg->Create(nullptr));
    return dlg;
  }
  std::string LastText() { return h_.Prompts().empty() ? "" : h_.Prompts().Last().text; }

  ui::test::Harness h_;
  Strings strings_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  maint::AdjustExports exports_ = maint::LibraryAdjustExports();
  Port port_;
};

TEST_F(ColorMatchWindowTest, ScanPickStoreAndCheck) {
  // The scanner delivers the synthetic sheet (its lines red, green, blue).
  Made sheet = MakeSheet(Sheet{});
  img::CDib& source = *sheet.dib;
  const int sw = source.GetWidth(), sh = source.GetHeight();
  std::vector<BYTE> pixels(static_cast<size_t>(sw) * sh * 3);
  {
    const int stride = source.LineStrideFor(sw);
    std::vector<BYTE> all(static_cast<size_t>(stride) * sh);
    ASSERT_EQ(source.GetRect(RECT{0, 0, sw, sh}, all.data(), nullptr), 1);
    for (int y = 0; y < sh; ++y)
      std::copy_n(all.data() + static_cast<size_t>(sh - 1 - y) * stride, static_cast<size_t>(sw) * 3,
                  pixels.data() + static_cast<size_t>(y) * sw * 3);
  }
  scanner_->ScanCommands().SetColourChart([&](int64_t x, int64_t y, BYTE out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (x < 0 || y < 0 || x >= sw || y >= sh) return;
    const BYTE* p = pixels.data() + (static_cast<size_t>(y) * sw + static_cast<size_t>(x)) * 3;
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
  });

  auto dlg = Open();
  ui::test::DialogDriver d(*dlg);
  EXPECT_EQ(dlg->m_nChartResolution, 300);
  EXPECT_FALSE(d.Enabled(ui::IDOK));
  EXPECT_FALSE(d.Enabled(maint::CAdjustColorMatchDialog::kGet));
  h_.Answer(ui::IDOK);
  d.Click(maint::CAdjustColorMatchDialog::kScan);
  ASSERT_TRUE(port_.doc.HasCurrentDib());
  EXPECT_TRUE(d.Enabled(maint::CAdjustColorMatchDialog::kGet));
  d.Click(maint::CAdjustColorMatchDialog::kGet);
  EXPECT_EQ(dlg->m_nPromptStep, 136);
  // Point 2 left of point 1 beeps and keeps the step.
  const int beeps = h_.Beeps();
  dlg->OnPickPoint(sheet.points[0].x, sheet.points[0].y);
  dlg->OnPickPoint(sheet.points[0].x - 1, sheet.points[0].y);
  EXPECT_EQ(h_.Beeps(), beeps + 1);
  EXPECT_EQ(dlg->m_nPromptStep, 137);
  for (int i = 1; i < 6; ++i) dlg->OnPickPoint(sheet.points[i].x, sheet.points[i].y);
  EXPECT_EQ(dlg->m_nPromptStep, 0);
  ASSERT_TRUE(d.Enabled(ui::IDOK));
  EXPECT_EQ(dlg->m_table, Expected(5, 0));

  d.Click(ui::IDOK);
  EXPECT_EQ(LastText(), maint::AdjustText(1902));
  const std::vector<BYTE> stored = scanner_->ScanCommands().UserMemory(1);
  EXPECT_EQ(stored, maint::BuildColorMatchPage(Expected(5, 0)));
  EXPECT_TRUE(dlg->IsCreated());

  // The check scan runs with the scanner's matching; get stays off.
  scanner_->ClearRecord();
  h_.Answer(ui::IDOK);
  d.Click(maint::CAdjustColorMatchDialog::kCheck);
  EXPECT_FALSE(d.Enabled(maint::CAdjustColorMatchDialog::kGet));
  EXPECT_FALSE(d.Enabled(ui::IDOK));
  bool readPage = false;
  for (const emu::RecordedCommand& c : scanner_->Recorded()) readPage |= !c.cdb.empty() && c.cdb[0] == emu::kOpGetUserMemory;
  EXPECT_TRUE(readPage);
}

TEST_F(ColorMatchWindowTest, RefusedSheetAndFailedStore) {
  auto dlg = Open();
  ui::test::DialogDriver d(*dlg);
  // Cancel at the question scans nothing.
  h_.Answer(ui::IDCANCEL);
  d.Click(maint::CAdjustColorMatchDialog::kScan);
  EXPECT_FALSE(port_.doc.HasCurrentDib());
  // The built-in chart is no correction sheet: the table is refused with 1285.
  h_.Answer(ui::IDOK);
  d.Click(maint::CAdjustColorMatchDialog::kScan);
  ASSERT_TRUE(port_.doc.HasCurrentDib());
  d.Click(maint::CAdjustColorMatchDialog::kGet);
  const POINT pts[6] = {{10, 10}, {200, 10}, {400, 10}, {600, 10}, {800, 10}, {1400, 500}};
  for (const POINT& p : pts) dlg->OnPickPoint(p.x, p.y);
  EXPECT_EQ(LastText(), maint::AdjustText(1285));
  EXPECT_FALSE(d.Enabled(ui::IDOK));
  // A store the scanner refuses shows 1211.
  maint::AdjustExports failing = exports_;
  failing.AdjustSetUserMemory = [](int32_t, const void*, int32_t) -> int32_t { return 1; };
  maint::CAdjustColorMatchDialog other(nullptr, failing);
  other.m_nModelCode = 45;
  other.m_nInterface = NK_INTERFACE_STI_USB;
  other.m_pView = &port_;
  ASSERT_TRUE(other.Create(nullptr));
  other.OnOK();
  EXPECT_EQ(LastText(), maint::AdjustText(1211));
}

}  // namespace
