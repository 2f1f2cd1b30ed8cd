/*
 * Runs a dialog that adjusts gamma, brightness and contrast, plus black and white levels in the
 * grey layout or black and white points in the colour layout. Edits and sliders are two views of
 * the same values: a change in one is stored and copied to the other, with m_bFilling set
 * meanwhile so that the copy does not come back as user input. The single members hold what the
 * controls show, while the RGB arrays hold what a colour conversion uses. CreateResultImage takes
 * a snapshot of the active values, skips the work when they match the last successful run, and
 * otherwise has ConvertImage pass the picture through the converter row by row.
 */
#include "imagecmd/BrightnessContrastDialog.h"

#include <vector>

#include "image/Dib.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imageops/ConvertBrightnessContrast.h"
#include "platform/core/Format.h"
#include "platform/core/ProgressBar.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"

namespace kelda {

using namespace brightness;

namespace {

// One row of a value: label, edit, slider, its range, and the read-out of the colour layout.
struct Row {
  uint32_t label, edit, slider;
  // Inclusive limits, used for the slider range, for accepting typed values in OnEdit and for the
  // final check in ValidateInput. DoDataExchange repeats them as literals, so both places must
  // change together.
  int lo, hi;
  // 0 means the row has no read-out, and Template then creates no control for it.
  uint32_t readout;
};
constexpr Row kGammaRow{kGammaLabel, kGamma, kGammaSlider, 50, 500, kGammaReadout};
constexpr Row kBrightnessRow{kBrightnessLabel, kBrightness, kBrightnessSlider, -255, 255, kBrightnessReadout};
constexpr Row kContrastRow{kContrastLabel, kContrast, kContrastSlider, -100, 100, kContrastReadout};
constexpr Row kWhiteLevelRow{kWhiteLevelLabel, kWhiteLevel, kWhiteLevelSlider, 1, 255, 0};
constexpr Row kBlackLevelRow{kBlackLevelLabel, kBlackLevel, kBlackLevelSlider, 0, 254, 0};
constexpr Row kWhitePointRow{kWhitePointLabel, kWhitePoint, kWhitePointSlider, 0, 255, kWhitePointReadout};
constexpr Row kBlackPointRow{kBlackPointLabel, kBlackPoint, kBlackPointSlider, 0, 255, kBlackPointReadout};
// In the order of validation.
constexpr Row kRows[7] = {kGammaRow, kBrightnessRow, kContrastRow, kWhiteLevelRow, kBlackLevelRow, kWhitePointRow,
                          kBlackPointRow};

bool MovesDownOnly(uint32_t id) {
  return (id >= 2233 && id <= 2236) || (id >= 2378 && id <= 2383) || id == 2500 || id == 2501 ||
         (id >= 2538 && id <= 2550) || (id >= 2702 && id <= 2706);
}

std::string Readout(const std::array<int, 3>& v) { return plat::Format("R:%3d G:%3d B:%3d", v[0], v[1], v[2]); }

}  // namespace

namespace brightness {

ui::DialogTemplate Template() {
  using ui::ControlKind;
  ui::DialogTemplate t = beforeafter::CommonTemplate(kTemplate, "調整", 343, 300, RECT{286, 262, 50, 14},
                                                     RECT{286, 280, 50, 14});
  std::vector<ui::ControlTemplate> own = {
      {kRgb, ControlKind::Radio, "RGB", RECT{7, 195, 30, 10}, ui::WS_GROUP},
      {kRed, ControlKind::Radio, "赤", RECT{40, 195, 30, 10}},
      {kGreen, ControlKind::Radio, "緑", RECT{73, 195, 30, 10}},
      {kBlue, ControlKind::Radio, "青", RECT{106, 195, 30, 10}},
  };
  const std::pair<Row, const char*> rows[] = {
      {kGammaRow, "ガンマ(&G):"},       {kBrightnessRow, "明るさ(&B):"},   {kContrastRow, "コントラスト(&C):"},
      {kWhiteLevelRow, "白レベル(&W):"}, {kBlackLevelRow, "黒レベル(&L):"}, {kWhitePointRow, "白ポイント(&W):"},
      {kBlackPointRow, "黒ポイント(&L):"},
  };
  // Indexes 5 and 6 step back by two, so they land on the rows of 3 and 4: the white level and
  // white point both get y = 210 + 17 * 3 = 261, the black pair 278. OnInitDialog hides one pair,
  // so the two never show together.
  for (size_t i = 0; i < 7; ++i) {
    // The levels of the grey layout and the points of the colour layout share their rows.
    const int y = 210 + 17 * int(i < 5 ? i : i - 2);
    const Row& r = rows[i].first;
    own.push_back({r.label, ControlKind::Static, rows[i].second, RECT{7, y + 2, 52, 8}});
    own.push_back({r.edit, ControlKind::Edit, "", RECT{60, y, 24, 12}});
    own.push_back({r.slider, ControlKind::Slider, "", RECT{86, y - 1, 100, 14}});
    if (r.readout) own.push_back({r.readout, ControlKind::Static, "", RECT{190, y + 2, 80, 8}});
  }
  // Inserted ahead of the last two controls of the common template, which therefore stay at the
  // end of the list.
  t.controls.insert(t.controls.end() - 2, own.begin(), own.end());
  return t;
}

}  // namespace brightness

CBrightnessContrastDialog::CBrightnessContrastDialog(ui::Window* parent) : CDecreaseColorDialogEx(brightness::Template(), parent) {
  // ActiveValues leaves its last two slots at 0 in both layouts, so an array full of -1 can never
  // equal it and the first run is not skipped.
  m_nLastValues.fill(-1);
  m_strFrameSection = "Tool\\Brightness\\Frame";
}

CBrightnessContrastDialog::~CBrightnessContrastDialog() = default;

void CBrightnessContrastDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Radio(kRgb, m_nChannel);
  dx.Text(kBrightness, m_nBrightness);
  dx.Range(kBrightness, m_nBrightness, -255, 255);
  dx.Text(kContrast, m_nContrast);
  dx.Range(kContrast, m_nContrast, -100, 100);
  dx.Text(kWhiteLevel, m_nWhiteLevel);
  dx.Range(kWhiteLevel, m_nWhiteLevel, 1u, 255u);
  dx.Text(kBlackLevel, m_nBlackLevel);
  dx.Range(kBlackLevel, m_nBlackLevel, 0u, 254u);
  dx.Text(kGamma, m_nGamma);
  dx.Range(kGamma, m_nGamma, 50, 500);
  dx.Text(kWhitePoint, m_nWhitePoint);
  dx.Range(kWhitePoint, m_nWhitePoint, 0, 255);
  dx.Text(kBlackPoint, m_nBlackPoint);
  dx.Range(kBlackPoint, m_nBlackPoint, 0, 255);
}

bool CBrightnessContrastDialog::OnInitDialog() {
  // These are the values Neutral tests for, so the dialog opens with OK disabled.
  m_nChannel = 0;
  m_nGamma = 100;
  m_nBrightness = m_nContrast = 0;
  m_nWhiteLevel = 255;
  m_nBlackLevel = 0;
  m_nWhitePoint = 255;
  m_nBlackPoint = 0;
  m_nGammaRGB.fill(100);
  m_nBrightnessRGB.fill(0);
  m_nContrastRGB.fill(0);
  m_nWhitePointRGB.fill(255);
  m_nBlackPointRGB.fill(0);
  CDecreaseColorDialogEx::OnInitDialog();
  m_bFilling = true;
  for (const Row& r : kRows) {
    SetItemRange(r.slider, r.lo, r.hi);
    ui::SetSliderSteps(*this, r.slider, 1, 10, 10);
  }
  SetSliders();
  // SetSliders leaves out the two level sliders, so they are placed here.
  SetItemPos(kWhiteLevelSlider, int(m_nWhiteLevel));
  SetItemPos(kBlackLevelSlider, int(m_nBlackLevel));
  // Hidden controls are disabled as well. Their members keep the neutral starting values.
  auto drop = [this](const Row& r) {
    for (uint32_t id : {r.label, r.edit, r.slider}) {
      ShowItem(id, false);
      EnableItem(id, false);
    }
  };
  if (GreyLayout()) {
    for (uint32_t id : {kRgb, kRed, kGreen, kBlue}) {
      ShowItem(id, false);
      EnableItem(id, false);
    }
    drop(kWhitePointRow);
    drop(kBlackPointRow);
    // Relies on the read-out ids being consecutive from gamma to black point.
    for (uint32_t id = kGammaReadout; id <= kBlackPointReadout; ++id) ShowItem(id, false);
  } else {
    drop(kWhiteLevelRow);
    drop(kBlackLevelRow);
    WriteReadouts();
  }
  UpdateOkButton();
  UpdateData(false);
  m_bFilling = false;
  return true;
}

// Restores the previous state of m_bFilling instead of clearing it, because OnInitDialog and
// OnChannel call this while their own guard must stay in force.
void CBrightnessContrastDialog::SetSliders() {
  const bool filling = m_bFilling;
  m_bFilling = true;
  SetItemPos(kGammaSlider, m_nGamma);
  SetItemPos(kBrightnessSlider, m_nBrightness);
  SetItemPos(kContrastSlider, m_nContrast);
  SetItemPos(kWhitePointSlider, m_nWhitePoint);
  SetItemPos(kBlackPointSlider, m_nBlackPoint);
  m_bFilling = filling;
}

void CBrightnessContrastDialog::WriteReadouts() {
  if (GreyLayout()) return;
  SetItemText(kGammaReadout, Readout(m_nGammaRGB));
  SetItemText(kBrightnessReadout, Readout(m_nBrightnessRGB));
  SetItemText(kContrastReadout, Readout(m_nContrastRGB));
  SetItemText(kWhitePointReadout, Readout(m_nWhitePointRGB));
  SetItemText(kBlackPointReadout, Readout(m_nBlackPointRGB));
}

// The grey layout looks at the single values and the levels, the colour layout only at the arrays,
// where one changed channel is enough to make it false. The result decides both whether OK is
// enabled and whether ConvertImage merely duplicates the image.
bool CBrightnessContrastDialog::Neutral() const {
  if (GreyLayout())
    return m_nGamma == 100 && m_nBrightness == 0 && m_nContrast == 0 && m_nBlackLevel == 0 && m_nWhiteLevel == 255;
  for (size_t c = 0; c < 3; ++c)
    if (m_nGammaRGB[c] != 100 || m_nBrightnessRGB[c] != 0 || m_nContrastRGB[c] != 0 || m_nWhitePointRGB[c] != 255 ||
        m_nBlackPointRGB[c] != 0)
      return false;
  return true;
}

void CBrightnessContrastDialog::UpdateOkButton() { EnableItem(ui::IDOK, !Neutral()); }

// The values that affect the result in the current layout, in a fixed order for comparison: 5
// slots are used in the grey layout and 15 in the colour one, and the rest stay 0.
std::array<int, 17> CBrightnessContrastDialog::ActiveValues() const {
  std::array<int, 17> v{};
  if (GreyLayout()) {
    v = {m_nGamma, m_nBrightness, m_nContrast, int(m_nWhiteLevel), int(m_nBlackLevel)};
    return v;
  }
  for (size_t c = 0; c < 3; ++c) {
    v[c] = m_nGammaRGB[c];
    v[3 + c] = m_nBrightnessRGB[c];
    v[6 + c] = m_nContrastRGB[c];
    v[9 + c] = m_nWhitePointRGB[c];
    v[12 + c] = m_nBlackPointRGB[c];
  }
  return v;
}

bool CBrightnessContrastDialog::OnCommand(uint32_t id, uint32_t code) {
  // Setting an edit or slider from code can raise notifications of its own; they are swallowed
  // here, or they would overwrite values halfway through an update.
  if (m_bFilling) return true;
  // The four radio ids must be consecutive, as OnChannel also derives the channel number from the
  // distance to kRgb.
  if (id >= kRgb && id <= kBlue && code == ui::BN_CLICKED) {
    OnChannel(id);
    return true;
  }
  for (const Row& r : kRows)
    if (id == r.edit) {
      if (code == ui::EN_CHANGE) OnEdit(id);
      return true;
    }
  return CDecreaseColorDialogEx::OnCommand(id, code);
}

// Channel 0 is all three together, 1 to 3 are red, green and blue. Choosing a single channel loads
// its array values into the controls. Choosing 0 loads nothing, since the channels may differ, so
// the controls go on showing the values of the channel chosen before.
void CBrightnessContrastDialog::OnChannel(uint32_t id) {
  m_nChannel = int(id - kRgb);
  if (m_nChannel > 0) {
    const size_t c = size_t(m_nChannel - 1);
    m_nGamma = m_nGammaRGB[c];
    m_nBrightness = m_nBrightnessRGB[c];
    m_nContrast = m_nContrastRGB[c];
    m_nWhitePoint = m_nWhitePointRGB[c];
    m_nBlackPoint = m_nBlackPointRGB[c];
    m_bFilling = true;
    SetSliders();
    UpdateData(false);
    m_bFilling = false;
  }
  UpdateOkButton();
}

void CBrightnessContrastDialog::OnEdit(uint32_t id) {
  // The levels have no per-channel arrays, so the ordinary data exchange stores them; when it
  // fails, the slider stays where it was.
  if (id == kWhiteLevel || id == kBlackLevel) {
    if (!UpdateData(true)) return;
    m_bFilling = true;
    SetItemPos(id == kWhiteLevel ? kWhiteLevelSlider : kBlackLevelSlider,
               int(id == kWhiteLevel ? m_nWhiteLevel : m_nBlackLevel));
    m_bFilling = false;
    UpdateOkButton();
    return;
  }
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (r.edit == id) row = &r;
  int value = 0;
  // Only brightness and contrast have ranges that reach below zero.
  const BOOL signedField = id == kBrightness || id == kContrast;
  if (!row || !ParseIntegerField(id, value, signedField, 0, 0)) return;
  // Half-typed numbers pass through here: on the way to a gamma of 150, the values 1 and 15 are
  // below 50 and change nothing, and only 150 is stored.
  if (value < row->lo || value > row->hi) return;
  int* single = id == kGamma ? &m_nGamma : id == kBrightness ? &m_nBrightness : id == kContrast ? &m_nContrast
                : id == kWhitePoint ? &m_nWhitePoint : &m_nBlackPoint;
  std::array<int, 3>& channels = id == kGamma ? m_nGammaRGB : id == kBrightness ? m_nBrightnessRGB
                                 : id == kContrast ? m_nContrastRGB : id == kWhitePoint ? m_nWhitePointRGB
                                                                                        : m_nBlackPointRGB;
  *single = value;
  // With all channels chosen, a typed value replaces all three, even where they differed before.
  if (m_nChannel >= 1 && m_nChannel <= 3) channels[size_t(m_nChannel - 1)] = value;
  else channels.fill(value);
  m_bFilling = true;
  SetItemPos(row->slider, value);
  m_bFilling = false;
  WriteReadouts();
  UpdateOkButton();
}

void CBrightnessContrastDialog::OnHScrollItem(uint32_t id, uint32_t code, int pos) {
  if (m_bFilling || code == ui::SB_ENDSCROLL) return;
  int* singles[5] = {&m_nGamma, &m_nBrightness, &m_nContrast, &m_nWhitePoint, &m_nBlackPoint};
  std::array<int, 3>* channels[5] = {&m_nGammaRGB, &m_nBrightnessRGB, &m_nContrastRGB, &m_nWhitePointRGB,
                                     &m_nBlackPointRGB};
  const uint32_t sliders[5] = {kGammaSlider, kBrightnessSlider, kContrastSlider, kWhitePointSlider, kBlackPointSlider};
  // Reads the five sliders afresh whichever one moved. With all channels chosen, only a slider
  // that differs from its single value is spread. Say red gamma was set to 150 and the choice went
  // back to RGB: the slider still shows 150, so moving brightness to 20 leaves gamma at 150, 100,
  // 100 and sets brightness to 20 in all three. Without the comparison, green and blue gamma would
  // become 150 too.
  for (size_t i = 0; i < 5; ++i) {
    const int p = GetItemPos(sliders[i]);
    if (m_nChannel >= 1 && m_nChannel <= 3) {
      *singles[i] = p;
      (*channels[i])[size_t(m_nChannel - 1)] = p;
    } else if (p != *singles[i]) {
      *singles[i] = p;
      channels[i]->fill(p);
    }
  }
  int white = GetItemPos(kWhiteLevelSlider), black = GetItemPos(kBlackLevelSlider);
  m_bFilling = true;
  // Keeps black below white by correcting the slider being moved, not the other one: with black at
  // 120, white dragged to 100 goes to 121. The ranges leave room for this, as black ends at 254
  // and white starts at 1.
  if (id == kWhiteLevelSlider && black >= white) {
    white = black + 1;
    SetItemPos(kWhiteLevelSlider, white);
  } else if (id == kBlackLevelSlider && black >= white) {
    black = white - 1;
    SetItemPos(kBlackLevelSlider, black);
  }
  m_nWhiteLevel = unsigned(white);
  m_nBlackLevel = unsigned(black);
  UpdateData(false);
  m_bFilling = false;
  WriteReadouts();
  UpdateOkButton();
  // The base class comes last, when the members already hold the new positions.
  CDecreaseColorDialogEx::OnHScrollItem(id, code, pos);
}

// Checks the rows in the order of kRows and stops at the first bad one. Only the levels are stored
// here; the other values were stored by OnEdit or OnHScrollItem. Black must be strictly below
// white, which is tested only in the grey layout after both have been read, and a clash puts the
// focus on the black level.
BOOL CBrightnessContrastDialog::ValidateInput() {
  for (const Row& r : kRows) {
    int value = 0;
    if (!ParseIntegerField(r.edit, value, FALSE, r.lo, r.hi)) return FALSE;
    m_bFilling = true;
    SetItemPos(r.slider, value);
    m_bFilling = false;
    if (r.edit == kWhiteLevel) m_nWhiteLevel = unsigned(value);
    else if (r.edit == kBlackLevel) m_nBlackLevel = unsigned(value);
  }
  if (GreyLayout() && m_nBlackLevel >= m_nWhiteLevel) {
    ui::MessageBox(ImageCmdText(1234), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    SelectItemText(kBlackLevel);
    FocusItem(kBlackLevel);
    return FALSE;
  }
  return TRUE;
}

void CBrightnessContrastDialog::RepositionControls(uint32_t, int cx, int cy) { LayOut(cx, cy, MovesDownOnly); }

BOOL CBrightnessContrastDialog::CreateResultImage() {
  const std::array<int, 17> values = ActiveValues();
  // Equal values alone are not enough: without a result image there is nothing to reuse.
  if (m_pResultDib && values == m_nLastValues) return TRUE;
  ui::WaitCursor wait;
  // With an area set, only the area image is converted and RenderIntoResult puts it into the
  // result; otherwise the whole source is converted and replaces the result.
  if (m_pArea) {
    if (!m_pAreaImage) return FALSE;
    if (!RenderIntoResult(ConvertImage(*m_pAreaImage))) return FALSE;
  } else {
    m_pResultDib.reset();
    if (!m_pSourceDib) return FALSE;
    m_pResultDib = ConvertImage(*m_pSourceDib);
    if (!m_pResultDib) return FALSE;
  }
  // Recorded only after success, so a failed conversion is not taken for a finished one.
  m_nLastValues = values;
  return TRUE;
}

// Returns a new image, or null after showing the failure message. The source is only read. Neutral
// settings return a plain duplicate, which still counts in m_nConversions.
std::unique_ptr<img::CDib> CBrightnessContrastDialog::ConvertImage(img::CDib& image) {
  ++m_nConversions;
  if (Neutral()) return image.Duplicate(nullptr);
  auto fail = [] {
    ui::MessageBox(ImageCmdText(1191), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return std::unique_ptr<img::CDib>();
  };
  try {
    const int width = image.GetWidth(), height = image.GetHeight();
    plat::CProgressBar bar(ImageCmdText(1536), 100, height, false);
    std::vector<RGBQUAD> palette(256, RGBQUAD{0, 0, 0, 0});
    // 0 entries means no palette: the result is then created without one, and the array stays
    // black.
    const int entries = image.GetHeader() ? image.GetHeader()->GetColorCount() : 0;
    if (entries > 0) image.GetPalette(palette.data());
    std::unique_ptr<img::CDib> result = image.NewSameKind();
    if (!result || !result->Create(width, height, entries > 0 ? palette.data() : nullptr, 0, 0, 0, 0, 0, 0))
      return fail();
    imgops::ConvertDepthInfo info;
    info.height = height;
    info.width = width;
    info.bitsPerPixel = image.GetBitCount();
    info.paletteEntries = entries;
    for (size_t c = 0; c < 3; ++c) {
      // The pair of settings the layout does not show is passed as 255 and 0, its neutral values,
      // so it matches what Neutral ignores.
      const bool grey = GreyLayout();
      info.brightness[c] = grey ? m_nBrightness : m_nBrightnessRGB[c];
      info.contrast[c] = grey ? m_nContrast : m_nContrastRGB[c];
      info.gamma[c] = grey ? m_nGamma : m_nGammaRGB[c];
      info.whiteThreshold[c] = grey ? 255 : m_nWhitePointRGB[c];
      info.blackThreshold[c] = grey ? 0 : m_nBlackPointRGB[c];
    }
    info.whiteLevel = GreyLayout() ? int(m_nWhiteLevel) : 255;
    info.blackLevel = GreyLayout() ? int(m_nBlackLevel) : 0;
    info.palette = palette.data();
    info.nearWhiteLevel = 255;
    info.nearWhiteSpread = 0;
    info.paletteMode = m_nImageKind;
    imgops::CConvertBrightnessContrast converter;
    if (!converter.Init(&info)) return fail();
    // One size serves both buffers, as the result has the same kind and width as the source.
    std::vector<BYTE> in(size_t(image.GetLineStride()) + 4, 0), out(in.size(), 0);
    if (!image.BeginAccess(0, 0)) return fail();
    bool ok = true;
    for (int y = 0; ok && y < height; ++y) {
      ok = image.ReadLines(in.data(), 1) == 1;
      if (ok) {
        converter.ConvertLine(out.data(), in.data());
        ok = result->WriteLines(out.data(), 1) == 1;
      }
      // The bar moves in steps of ten rows, so a remainder is not shown: 25 rows advance it to 20.
      if ((y + 1) % 10 == 0) bar.OffsetPos(10);
    }
    // Reached after a failed row as well, since the loop ends through ok and not by returning, so
    // the access begun above is closed either way.
    image.EndAccess(0);
    if (!ok || !result->EndAccess(1)) return fail();
    // Set after the rows are done, from the same array the converter was given through
    // info.palette, so any change made to it there reaches the result.
    if (m_nImageKind == 2) result->SetPalette(palette.data());
    return result;
  } catch (const std::bad_alloc&) {
    return fail();
  }
}

}  // namespace kelda
