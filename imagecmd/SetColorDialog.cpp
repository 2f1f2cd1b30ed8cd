/*
 * Lets the user choose a colour from basic cells, custom cells, a hue and saturation field, a
 * lightness bar, a slider or six number edits. Each input updates m_crColor together with its RGB
 * and hue, saturation and lightness members, and then refreshes the controls that show them.
 * OnInitDialog must measure the controls, build the tables and field, and apply the state in that
 * order, as each step uses the one before. The right half, with the field and edits, can be folded
 * away, and stays folded if the field could not be made. m_hls is shared scratch space, not the
 * current colour.
 */
#include "imagecmd/SetColorDialog.h"

#include <algorithm>
#include <cctype>

#include "frame/StartupFrame.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/core/Format.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/DeviceContext.h"
#include "platform/raster/Lines.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Window.h"

namespace kelda {

using namespace setcolor;
using ui::ControlKind;

namespace {

constexpr uint32_t kShowMaking = 915, kHideMaking = 916;
// The items that ShowHalf shows and hides when the window is unfolded or folded.
constexpr uint32_t kRightHalf[] = {kField, kBar, kHue, kSaturation, kLightness, kRed, kGreen, kBlue, kSwatch, kAddColor};
// ShowValues pairs this list with its values by position, so the two orders must match.
constexpr uint32_t kEdits[] = {kHue, kSaturation, kLightness, kRed, kGreen, kBlue};

}  // namespace

// As in any dialog template here, each rectangle holds left, top, width and height: the swatch at
// 256 with width 36 ends at 292, inside the window's 300.
ui::DialogTemplate setcolor::SetterTemplate() {
  ui::DialogTemplate t{kTemplate, "色の設定", 300, 182, {}};
  t.controls = {
      {2630, ControlKind::Static, "基本色(&B):", RECT{5, 3, 80, 8}},
      {kBasic, ControlKind::Frame, "", RECT{5, 12, 140, 80}},
      {2631, ControlKind::Static, "作成した色(&W):", RECT{5, 96, 80, 8}},
      {kCustom, ControlKind::Frame, "", RECT{5, 105, 140, 30}},
      {kMakeColor, ControlKind::Push, "色の作成(&M)", RECT{5, 140, 140, 14}},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{5, 162, 45, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{55, 162, 45, 14}},
      {kField, ControlKind::Frame, "", RECT{152, 5, 118, 112}},
      {kBar, ControlKind::Frame, "", RECT{274, 5, 8, 112}},
      {kSlider, ControlKind::Slider, "", RECT{284, 3, 12, 116}, ui::TBS_VERT},
      {2632, ControlKind::Static, "色合い(&E):", RECT{152, 122, 32, 8}},
      {kHue, ControlKind::Edit, "", RECT{186, 120, 18, 12}},
      {2633, ControlKind::Static, "鮮やかさ(&S):", RECT{152, 136, 32, 8}},
      {kSaturation, ControlKind::Edit, "", RECT{186, 134, 18, 12}},
      {2634, ControlKind::Static, "明るさ(&L):", RECT{152, 150, 32, 8}},
      {kLightness, ControlKind::Edit, "", RECT{186, 148, 18, 12}},
      {2635, ControlKind::Static, "赤(&R):", RECT{210, 122, 20, 8}},
      {kRed, ControlKind::Edit, "", RECT{232, 120, 18, 12}},
      {2636, ControlKind::Static, "緑(&G):", RECT{210, 136, 20, 8}},
      {kGreen, ControlKind::Edit, "", RECT{232, 134, 18, 12}},
      {2637, ControlKind::Static, "青(&U):", RECT{210, 150, 20, 8}},
      {kBlue, ControlKind::Edit, "", RECT{232, 148, 18, 12}},
      {2638, ControlKind::Static, "色", RECT{256, 122, 30, 8}},
      {kSwatch, ControlKind::Push, "", RECT{256, 132, 36, 28}, ui::WS_DISABLED},
      {kAddColor, ControlKind::Push, "色の追加(&C)", RECT{152, 164, 140, 14}},
  };
  return t;
}

namespace {

// The client area of a framed control (inside its one-pixel border), in dialog coordinates.
RECT Inside(const RECT& r) { return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

}  // namespace

CSetColorDialog::CSetColorDialog(ui::Window* parent) : CSetColorDialog(SetterTemplate(), parent) {}

CSetColorDialog::CSetColorDialog(const ui::DialogTemplate& tpl, ui::Window* parent) : ui::Dialog(tpl, parent) {}

CSetColorDialog::~CSetColorDialog() {
  // A bitmap must not be freed while a device context holds it, so the old one is selected back
  // before the members are destroyed.
  if (m_fieldDC && m_oldBitmap) plat::SelectObject(m_fieldDC.get(), m_oldBitmap);
}

int CSetColorDialog::DoModal() {
  // RunSetColorRunner may supply the answer itself; the dialog's own modal loop is then not run.
  if (int answer = 0; RunSetColorRunner(*this, &answer)) return answer;
  return ui::Dialog::DoModal();
}

void CSetColorDialog::DoDataExchange(ui::DataExchange& dx) {
  for (uint32_t id : kEdits) {
    std::string text = GetItemText(id);
    // No value has more than three digits: the largest are 239, 240 and 255.
    dx.MaxChars(id, text, 3);
  }
}

// Measures what the later steps rely on: the cell grids, the full window size, and the field and
// bar areas. customLoss is the height taken off the custom grid before it is divided into rows.
void CSetColorDialog::InitControls(int customLoss) {
  Bind(kSwatch, m_swatch);
  m_basic.Set(Inside(ItemRect(kBasic)), 6, 2, 48);
  m_custom.Set(Inside(ItemRect(kCustom)), 2, customLoss, 16);
  // The full window from the template's full width.
  m_rcFull = GetWindowRect();
  // The field's pixels are its whole control (its border drawn over the edge).
  m_rcField = ItemRect(kField);
  const RECT bar = ItemRect(kBar);
  // The bar takes the field's top and bottom, so one row lookup serves both.
  m_rcBar = RECT{bar.left, m_rcField.top, bar.right, m_rcField.bottom};
  // Position 0 stands for lightness 240 and position 240 for lightness 0; OnVScrollItem turns it
  // round.
  SetItemRange(kSlider, 0, 240);
  ui::SetSliderSteps(*this, kSlider, 1, 1, 0);
}

bool CSetColorDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  InitControls(2);
  MakeField();
  ApplyState();
  return true;
}

void CSetColorDialog::MakeField() {
  // Without the tables or the field the dialog offers the basic and custom colours only.
  m_bTables = BuildTables() != FALSE;
  // The field is drawn from the tables, so it is not tried without them.
  m_bField = m_bTables && BuildColorField() != FALSE;
  if (!HasField()) EnableItem(kMakeColor, false);
  // From here on SetColor also draws; before this it only stores the colour and its values.
  m_bInitialised = true;
}

BOOL CSetColorDialog::BuildTables() {
  const int w = m_rcField.right - m_rcField.left, h = m_rcField.bottom - m_rcField.top;
  return m_tables.Build(w, h) ? TRUE : FALSE;
}

BOOL CSetColorDialog::BuildColorField() {
  // The pixels are worked out once and kept in a bitmap, so that redrawing the field is a plain
  // copy.
  const std::vector<COLORREF> pixels = FieldPixels(m_tables, m_hls);
  m_fieldDC.reset(plat::CreateCompatibleDC(nullptr));
  m_fieldBitmap.reset(plat::CreateBitmap(m_tables.width, m_tables.height, 1, 32, nullptr));
  if (!m_fieldDC || !m_fieldBitmap) return FALSE;
  for (int y = 0; y < m_tables.height; ++y)
    for (int x = 0; x < m_tables.width; ++x)
      m_fieldBitmap->SetPixel(x, y, pixels[static_cast<size_t>(y) * static_cast<size_t>(m_tables.width) + static_cast<size_t>(x)]);
  // The bitmap that was selected before is kept for the destructor, which has to put it back.
  m_oldBitmap = plat::SelectObject(m_fieldDC.get(), m_fieldBitmap.get());
  return TRUE;
}

void CSetColorDialog::TakeRgb() {
  m_nRed = GetRValue(m_crColor), m_nGreen = GetGValue(m_crColor), m_nBlue = GetBValue(m_crColor);
}

// Sets the window to its full or half width, with its left, top and bottom edges unchanged, and
// switches the right half's items to match.
void CSetColorDialog::ShowHalf(bool expanded) {
  const RECT now = GetWindowRect();
  const int width = expanded ? m_rcFull.right - m_rcFull.left : (m_rcFull.right - m_rcFull.left) / 2;
  MoveWindow(RECT{now.left, now.top, now.left + width, now.bottom});
  for (uint32_t id : kRightHalf) {
    ShowItem(id, expanded);
    // The swatch only displays the colour, so it stays disabled even when shown.
    EnableItem(id, expanded && id != kSwatch);
  }
  SetItemText(kMakeColor, ImageCmdText(expanded ? kHideMaking : kShowMaking));
}

// Brings the whole window in line with m_crColor and m_bExpanded. A request to unfold is dropped
// when there is no field.
void CSetColorDialog::ApplyState() {
  if (!m_bExpanded || !HasField()) {
    m_bExpanded = FALSE;
    const RECT now = GetWindowRect();
    // The full height is set here because ShowHalf keeps whatever bottom edge it finds.
    MoveWindow(RECT{now.left, now.top, now.left + (m_rcFull.right - m_rcFull.left) / 2,
                    now.top + (m_rcFull.bottom - m_rcFull.top)});
    ShowHalf(false);
  } else {
    ShowHalf(true);
  }
  TakeRgb();
  if (m_bTables) ValuesOf(m_tables, m_hls, m_crColor, &m_nHue, &m_nSaturation, &m_nLightness);
  ShowValues();
  // At most one cell is marked. A basic cell is preferred, then a custom one; if neither has the
  // colour, basic cell 0 is marked while m_crColor keeps its own value.
  m_nBasic = -1, m_nCustomSel = -1;
  for (int i = 0; i < 48 && m_nBasic < 0; ++i)
    if (kBasicColors[static_cast<size_t>(i)] == m_crColor) m_nBasic = i;
  if (m_nBasic < 0)
    for (int i = 0; i < 16 && m_nCustomSel < 0; ++i)
      if (m_crCustomColors[static_cast<size_t>(i)] == m_crColor) m_nCustomSel = i;
  if (m_nBasic < 0 && m_nCustomSel < 0) m_nBasic = 0;
  PaintCells();
  if (m_bExpanded) {
    // The field is copied before the marker is drawn, since the copy would wipe the marker out.
    DrawColorField();
    DrawMarker();
    DrawLightnessBar();
    SetItemPos(kSlider, SliderPosOf());
  }
  Invalidate(true);
}

void CSetColorDialog::ShowValues() {
  // While folded the edits are left as they are; OnMakeColor fills them when the window unfolds.
  if (!m_bExpanded) return;
  const int values[] = {m_nHue, m_nSaturation, m_nLightness, m_nRed, m_nGreen, m_nBlue};
  for (size_t i = 0; i < 6; ++i) SetItemText(kEdits[i], plat::Format("%d", values[i]));
  m_swatch.SetColor(m_crColor);
}

void CSetColorDialog::PaintCells() {
  const auto paint = [&](uint32_t id, const CellGrid& g, const COLORREF* colors, int selected) {
    plat::HDC dc = ItemDC(id);
    if (!dc) return;
    const RECT f = ItemRect(id);
    // The grids are measured in dialog coordinates but drawn in the control's own, so the
    // control's corner is subtracted.
    const auto local = [&](RECT r) { return RECT{r.left - f.left, r.top - f.top, r.right - f.left, r.bottom - f.top}; };
    const RECT all{0, 0, f.right - f.left, f.bottom - f.top};
    // Clearing the whole control first also removes the frame of the cell selected before.
    plat::FillRect(dc, &all, plat::GetSysColor(plat::COLOR_BTNFACE));
    for (int n = 0; n < g.count; ++n) {
      const RECT c = local(g.ColorRect(n));
      plat::FillRect(dc, &c, colors[n]);
      if (n == selected) plat::FrameRectangle(dc, local(g.FrameRect(n)), RGB(0, 0, 0), plat::R2_COPYPEN);
    }
  };
  paint(kBasic, m_basic, kBasicColors.data(), m_nBasic);
  paint(kCustom, m_custom, m_crCustomColors.data(), m_nCustomSel);
}

void CSetColorDialog::DrawColorField() {
  if (!HasField()) return;
  // This copy is also what erases the old marker, so DrawMarker has to follow wherever a marker
  // should remain.
  if (plat::HDC dc = ItemDC(kField)) plat::BitBlt(dc, 0, 0, m_tables.width, m_tables.height, m_fieldDC.get(), 0, 0, plat::SRCCOPY);
}

void CSetColorDialog::DrawMarker() {
  if (!HasField() || !m_bExpanded) return;
  plat::HDC dc = ItemDC(kField);
  if (!dc) return;
  for (RECT r : MarkerRects(m_tables, m_rcField, m_nHue, m_nSaturation)) {
    r = RECT{r.left - m_rcField.left, r.top - m_rcField.top, r.right - m_rcField.left, r.bottom - m_rcField.top};
    // Bars clipped away at the field's edge come back empty and are skipped.
    if (r.right > r.left && r.bottom > r.top) plat::FillRect(dc, &r, RGB(0, 0, 0));
  }
}

void CSetColorDialog::DrawLightnessBar() {
  if (!HasField() || !m_bExpanded) return;
  plat::HDC dc = ItemDC(kBar);
  if (!dc) return;
  const RECT f = ItemRect(kBar);
  // The bar shows the current hue and saturation at every lightness, so it has to be redrawn when
  // either of them changes, but not for a new lightness.
  m_hls.hue = m_tables.hueToDegrees[static_cast<size_t>(std::clamp(m_nHue, 0, kHueSteps - 1))];
  m_hls.saturation = static_cast<BYTE>(m_tables.scaleToByte[static_cast<size_t>(std::clamp(m_nSaturation, 0, 240))]);
  for (int i = 0; i < m_tables.height; ++i) {
    m_hls.lightness = static_cast<BYTE>(RowScale(m_tables, i));
    const RECT row{0, m_rcBar.top + i - f.top, m_rcBar.right - m_rcBar.left, m_rcBar.top + i - f.top + 1};
    plat::FillRect(dc, &row, m_hls.ToColorRef());
  }
}

void CSetColorDialog::SetColor(COLORREF color) {
  m_crColor = color;
  for (int i = 0; i < 48; ++i)
    if (kBasicColors[static_cast<size_t>(i)] == color) {
      m_nBasic = i;
      break;
    }
  if (m_nBasic < 0)
    for (int i = 0; i < 16; ++i)
      if (m_crCustomColors[static_cast<size_t>(i)] == color) {
        m_nCustomSel = i;
        break;
      }
  TakeRgb();
  // Without tables only the RGB values follow the colour.
  if (m_bTables) ValuesOf(m_tables, m_hls, m_crColor, &m_nHue, &m_nSaturation, &m_nLightness);
  // The controls are not ready before MakeField has run; ApplyState shows the stored colour later.
  if (!m_bInitialised) return;
  PaintCells();
  ShowValues();
  if (m_bExpanded) {
    DrawColorField();
    DrawMarker();
    DrawLightnessBar();
    SetItemPos(kSlider, SliderPosOf());
  }
}

// Takes hue and saturation from a point in the field and keeps the lightness. Points outside
// change nothing and give false.
bool CSetColorDialog::TakeFieldPoint(POINT pt) {
  if (!HasField()) return false;
  const int x = pt.x - m_rcField.left, y = pt.y - m_rcField.top;
  if (x < 0 || y < 0 || x >= m_tables.width || y >= m_tables.height) return false;
  m_nHue = m_tables.columnToHue[static_cast<size_t>(x)];
  // Rows count from the top but saturation rises upward, so the row is turned round: y = 0 reads
  // the last entry, 240.
  m_nSaturation = m_tables.rowToSaturation[static_cast<size_t>(m_tables.height - 1 - y)];
  // Hue and saturation stay as picked and are not read back from the colour. At lightness 0 each
  // pick gives black, from which they could not be recovered.
  m_crColor = MakeColor(m_tables, m_hls, m_nHue, m_nSaturation, m_nLightness);
  TakeRgb();
  return true;
}

// Tries the basic cells, the custom cells, the field and the bar in turn. A hit in a cell goes on
// to the common refresh at the end; the others refresh what they need and return early.
void CSetColorDialog::OnLButtonDown(uint32_t flags, POINT pt) {
  if (int n = m_basic.HitTest(pt); n >= 0) {
    m_nCustomSel = -1;
    m_nBasic = n;
    m_crColor = kBasicColors[static_cast<size_t>(n)];
  } else if (int c = m_custom.HitTest(pt); c >= 0) {
    m_nBasic = -1;
    m_nCustomSel = c;
    m_crColor = m_crCustomColors[static_cast<size_t>(c)];
    // The next added colour then replaces the cell just clicked.
    m_nNextCustom = c;
  } else {
    if (m_bExpanded && TakeFieldPoint(pt)) {
      ShowValues();
      // Copied without a marker, so none is shown while dragging; OnLButtonUp draws it at the end.
      DrawColorField();
      DrawLightnessBar();
      const POINT tl = ClientToScreen(POINT{m_rcField.left, m_rcField.top});
      // ClipCursor works in screen coordinates. Holding the pointer inside the field keeps the
      // points of a drag usable.
      const RECT screen{tl.x, tl.y, tl.x + m_tables.width, tl.y + m_tables.height};
      ui::ClipCursor(&screen);
      SetCapture();
      m_bDragging = TRUE;
    } else if (m_bExpanded && HasField() && pt.x >= m_rcBar.left && pt.x < m_rcBar.right && pt.y >= m_rcBar.top &&
               pt.y < m_rcBar.bottom) {
      // The bar uses the field's row lookup, turned round in the same way: its top row gives
      // lightness 240.
      const int scale = m_tables.rowToSaturation[static_cast<size_t>(m_tables.height - 1 - (pt.y - m_rcBar.top))];
      m_crColor = MakeColor(m_tables, m_hls, m_nHue, m_nSaturation, scale);
      TakeRgb();
      // Lightness is read back from the colour made, so the edit shows what the rounded colour
      // has. Hue and saturation are kept, so a visit to black or white does not lose them.
      m_hls.FromColorRef(m_crColor);
      m_nLightness = m_tables.byteToScale[m_hls.lightness];
      ShowValues();
      SetItemPos(kSlider, SliderPosOf());
    }
    ui::Dialog::OnLButtonDown(flags, pt);
    return;
  }
  PaintCells();
  TakeRgb();
  if (m_bTables) ValuesOf(m_tables, m_hls, m_crColor, &m_nHue, &m_nSaturation, &m_nLightness);
  DrawLightnessBar();
  ShowValues();
  ui::Dialog::OnLButtonDown(flags, pt);
}

void CSetColorDialog::OnMouseMove(uint32_t flags, POINT pt) {
  if (m_bDragging && TakeFieldPoint(pt)) {
    ShowValues();
    // The bar depends on the hue and saturation being dragged; the field's picture does not
    // change.
    DrawLightnessBar();
  }
  ui::Dialog::OnMouseMove(flags, pt);
}

void CSetColorDialog::OnLButtonUp(uint32_t flags, POINT pt) {
  // Releases the pointer on each button release, even when no drag was under way.
  ui::ClipCursor(nullptr);
  if (m_bDragging) {
    m_bDragging = FALSE;
    ui::Window::ReleaseCapture();
    // The release point counts as the last step of the drag.
    if (TakeFieldPoint(pt)) {
      ShowValues();
      DrawColorField();
      DrawMarker();
      DrawLightnessBar();
    }
  }
  ui::Dialog::OnLButtonUp(flags, pt);
}

// Takes a typed number into its member, works out the colour and then rewrites the three edits of
// the other group. Typing lightness 240, for example, makes the colour white and sets red, green
// and blue to 255.
void CSetColorDialog::OnChangeValue(uint32_t id) {
  const std::string text = GetItemText(id);
  // An empty edit is a number still being typed, so the old value stays in force.
  if (text.empty()) return;
  int* member = id == kHue          ? &m_nHue
                : id == kSaturation ? &m_nSaturation
                : id == kLightness  ? &m_nLightness
                : id == kRed        ? &m_nRed
                : id == kGreen      ? &m_nGreen
                                    : &m_nBlue;
  const int largest = id == kHue ? 239 : id == kSaturation || id == kLightness ? 240 : 255;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    // A character that is not a digit brings back the last accepted value.
    SetItemText(id, plat::Format("%d", *member));
    return;
  }
  int number = 0;
  // The cap at 100000 keeps a long run of digits from overflowing; the test below then lowers the
  // number to the edit's own limit, as 300 in red becomes 255.
  for (char c : text) number = std::min(number * 10 + (c - '0'), 100000);
  if (number > largest) {
    number = largest;
    SetItemText(id, plat::Format("%d", largest));
  }
  // Also ends the notices raised when the dialog writes an edit itself, because the member already
  // holds that number. Members must therefore be set before their text is written.
  if (number == *member || !m_bTables) return;
  *member = number;
  const bool hls = id == kHue || id == kSaturation || id == kLightness;
  if (hls) {
    m_crColor = MakeColor(m_tables, m_hls, m_nHue, m_nSaturation, m_nLightness);
    TakeRgb();
  } else {
    m_crColor = RGB(m_nRed, m_nGreen, m_nBlue);
    ValuesOf(m_tables, m_hls, m_crColor, &m_nHue, &m_nSaturation, &m_nLightness);
  }
  DrawColorField();
  DrawMarker();
  DrawLightnessBar();
  SetItemPos(kSlider, SliderPosOf());
  const uint32_t others[2][3] = {{kRed, kGreen, kBlue}, {kHue, kSaturation, kLightness}};
  const int values[2][3] = {{m_nRed, m_nGreen, m_nBlue}, {m_nHue, m_nSaturation, m_nLightness}};
  // Only the other group is rewritten, so the edit being typed in keeps its text and cursor.
  const int group = hls ? 0 : 1;
  for (int i = 0; i < 3; ++i) SetItemText(others[group][i], plat::Format("%d", values[group][i]));
  m_swatch.SetColor(m_crColor);
}

void CSetColorDialog::OnVScrollItem(uint32_t id, uint32_t code, int pos) {
  if (id == kSlider && m_bTables) {
    // The field and bar are left alone, since neither picture depends on lightness. As with a
    // click on the bar, lightness alone is read back from the colour.
    m_crColor = MakeColor(m_tables, m_hls, m_nHue, m_nSaturation, 240 - GetItemPos(kSlider));
    TakeRgb();
    m_hls.FromColorRef(m_crColor);
    m_nLightness = m_tables.byteToScale[m_hls.lightness];
    ShowValues();
  }
  ui::Dialog::OnVScrollItem(id, code, pos);
}

void CSetColorDialog::OnAddColor() {
  // After cell 15 the index is 16, and the next colour added goes round to cell 0. The test comes
  // before the index is used.
  if (m_nNextCustom >= 16 || m_nNextCustom < 0) m_nNextCustom = 0;
  m_crCustomColors[static_cast<size_t>(m_nNextCustom)] = m_crColor;
  ++m_nNextCustom;
  PaintCells();
  // The store is optional and gets all sixteen colours, not just the new one.
  if (m_storeCustomColors) m_storeCustomColors(m_crCustomColors);
}

void CSetColorDialog::OnMakeColor() {
  if (!HasField()) return;
  m_bExpanded = !m_bExpanded;
  ShowHalf(m_bExpanded != FALSE);
  // Nothing in the right half was refreshed while it was folded, so it is all brought up to date
  // here.
  if (m_bExpanded) {
    ShowValues();
    DrawColorField();
    DrawMarker();
    DrawLightnessBar();
    SetItemPos(kSlider, SliderPosOf());
  }
}

// Only text changes in the six edits and clicks on the two buttons are taken; the rest, OK and
// Cancel among them, goes to the base.
bool CSetColorDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::EN_CHANGE && std::find(std::begin(kEdits), std::end(kEdits), id) != std::end(kEdits)) {
    OnChangeValue(id);
    return true;
  }
  if (code == ui::BN_CLICKED && id == kAddColor) {
    OnAddColor();
    return true;
  }
  if (code == ui::BN_CLICKED && id == kMakeColor) {
    OnMakeColor();
    return true;
  }
  return ui::Dialog::OnCommand(id, code);
}

bool CSetColorDialog::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, controlId);
  return true;
}

}  // namespace kelda
