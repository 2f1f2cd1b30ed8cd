// Picking colours from the before pane, panning, the readout, and the selected area.
#include <algorithm>
#include <cmath>

#include "edit/VEdit.h"
#include "image/Dib.h"
#include "imagecmd/ColorChooser.h"
#include "imagecmd/ColorModifyDialog.h"
#include "platform/core/Format.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"

namespace kelda {

using namespace colormodify;

namespace {

constexpr int COLOR_MENU = 4;
// Counts only the colours AddPickedColor accepted in one rectangle or polygon scan, see PickOne.
constexpr int kMaxPicked = 16;
// Three spaces, the same width as the "%3d" texts of the readout.
const char kBlank[] = "   ";

void Warn() { ui::Beep(ui::MB_ICONEXCLAMATION); }

// Our own cursor pictures: a pipette for picking and a hand for panning, 32 x 32, hot spot
// at the tip and the centre.
void RegisterOwnCursors() {
  // The cursors are registered once, by the first dialog constructed; later dialogs reuse them.
  static bool done = false;
  if (done) return;
  done = true;
  uint32_t pick[32 * 32] = {}, pan[32 * 32] = {};
  // Runs from pixel (0, 15), the hot spot, up to (15, 0), with a white pixel to the right of each
  // black one. Pixels left at zero belong to neither picture.
  for (int i = 0; i < 16; ++i) {
    pick[(15 - i) * 32 + i] = 0xFF000000;  // the pipette's stem
    pick[(15 - i) * 32 + i + 1] = 0xFFFFFFFF;
  }
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) {
      // A 16 x 16 white square with a black border, covering 8 to 23 both ways, so (16, 16) is its
      // middle.
      const bool edge = x == 8 || x == 23 || y == 8 || y == 23;
      pan[y * 32 + x] = edge ? 0xFF000000 : 0xFFFFFFFF;
    }
  ui::RegisterCursor(kPickCursor, pick, 32, 32, 0, 15);
  ui::RegisterCursor(kPanCursor, pan, 32, 32, 16, 16);
}

}  // namespace

CColorModifyDialogEx::CColorModifyDialogEx(uint32_t mode, ui::Window* parent) : CColorModifyDialog(mode, parent) {
  RegisterOwnCursors();
}

CColorModifyDialogEx::~CColorModifyDialogEx() { m_aPolygon.clear(); }

std::unique_ptr<CImagePreView> CColorModifyDialogEx::MakePane() { return std::make_unique<CImagePreViewEx>(); }

// True when the work is limited to an area of an 8-bit page. New colours must then come from the
// page's palette, so the overrides below offer the palette chooser and fall back to the base class
// otherwise.
bool CColorModifyDialogEx::PaletteArea() const {
  return m_pArea && m_pSourceDib && m_pSourceDib->GetBitCount() == 8;
}

// Goes from colour to pixel value and back, which yields a colour the page can really store. It
// uses m_pSourceDib unchecked, so call it only after PaletteArea() returned true.
COLORREF CColorModifyDialogEx::Snap(COLORREF color) const {
  return m_pSourceDib->ValueToColor(m_pSourceDib->ColorToValue(color));
}

bool CColorModifyDialogEx::OnInitDialog() {
  // Calls ui::Dialog directly and passes over CColorModifyDialog::OnInitDialog, so the panes and
  // InitControls() are handled here.
  ui::Dialog::OnInitDialog();
  m_pBeforeView = MakePane();
  m_pAfterView = MakePane();
  // Entries supplied by the caller may hold new colours outside the palette; they are snapped
  // before InitControls() runs.
  if (PaletteArea())
    for (int64_t i = 0; i < m_aColorModify.GetSize(); ++i)
      m_aColorModify.ElementAt(i).crAfter = Snap(m_aColorModify[i].crAfter);
  if (m_nMode == kExtract && m_pArea) m_bShowOutOfArea = TRUE;
  // The list carries its own copy of this option. The kOutOfArea case of OnCommand keeps the two
  // equal afterwards.
  m_aColorModify.m_bModifyOutOfArea = m_bModifyOutOfArea;
  InitControls();
  if (m_pArea && m_pSourceDib) {
    RECT bounds{0, 0, 0, 0};
    m_pArea->GetBoundingRect(&bounds);
    // The dialog owns the cropped image; the after pane only borrows the pointer.
    m_pAreaImage = m_pSourceDib->Crop(bounds, nullptr);
    // The casts hold because MakePane() of this class creates CImagePreViewEx. An override further
    // down must return that type or one derived from it.
    auto* before = static_cast<CImagePreViewEx*>(m_pBeforeView.get());
    auto* after = static_cast<CImagePreViewEx*>(m_pAfterView.get());
    after->m_pAreaImage = m_pAreaImage.get();
    before->m_pArea = after->m_pArea = m_pArea;
    // Leaves 10 image pixels around the area: bounds of 100 to 200 become 90 to 210. The rectangle
    // is converted once, through the before pane, and both panes get the same result so that they
    // show the same part.
    RECT zoom{bounds.left - 10, bounds.top - 10, bounds.right + 10, bounds.bottom + 10};
    m_pBeforeView->ImageToClientRect(zoom);
    if (zoom.right > zoom.left && zoom.bottom > zoom.top) {
      m_pBeforeView->ZoomToRect(zoom);
      m_pAfterView->ZoomToRect(zoom);
    }
    UpdateZoomButtons();
  }
  // Zero without a page, which hides the index fields below just as for a page that is not 8-bit.
  m_nBitCount = uint16_t(m_pSourceDib ? m_pSourceDib->GetBitCount() : 0);
  m_btnCurrentColor.SetColor(plat::GetSysColor(COLOR_MENU));
  for (uint32_t id : {kRedValue, kGreenValue, kBlueValue, kIndexValue}) SetItemText(id, kBlank);
  if (m_nBitCount != 8) {
    ShowItem(kIndexLabel, false);
    ShowItem(kIndexValue, false);
  }
  return true;
}

// Other colour and the new-colour list over the palette

bool CColorModifyDialogEx::ChoosePaletteColor(COLORREF& color) {
  CSelectColorDialog chooser(this, CSelectColorDialog::kTemplate);
  PreparePaletteChooser(chooser);
  chooser.m_crColor = color;
  if (chooser.DoModal() != ui::IDOK) return false;
  color = chooser.m_crColor;
  return true;
}

// With the option on, m_crOtherColor itself is replaced by its palette colour, so the caller reads
// back a colour the page has. With it off, only the swatch changes and the stored colour is kept.
void CColorModifyDialogEx::UpdateOtherColorButton() {
  if (!PaletteArea()) return CColorModifyDialog::UpdateOtherColorButton();
  EnableItem(kOtherSwatch, m_bModifyOtherColor);
  if (m_bModifyOtherColor) m_crOtherColor = Snap(m_crOtherColor);
  m_btnOtherColor.SetColor(m_bModifyOtherColor ? m_crOtherColor : Snap(plat::GetSysColor(COLOR_MENU)));
}

void CColorModifyDialogEx::OnOtherColor() {
  if (!PaletteArea()) return CColorModifyDialog::OnOtherColor();
  COLORREF color = m_crOtherColor;
  if (!ChoosePaletteColor(color)) return;
  m_crOtherColor = color;
  m_btnOtherColor.SetColor(color);
}

void CColorModifyDialogEx::OnDblClkAfterList() {
  if (!PaletteArea()) return CColorModifyDialog::OnDblClkAfterList();
  const int row = GetItemSel(kAfterList);
  if (row < 0) return;
  // The row's item data is an index into m_aColorModify, not a row number.
  const int entry = int(GetItemData(kAfterList, row));
  // Taken by value before the loop, which overwrites this entry too. Each entry with this new
  // colour changes along with it. Choosing the colour of another group merges the two: entries
  // red, blue, red become three blue ones if red is changed to blue.
  const COLORREF group = m_aColorModify[entry].crAfter;
  COLORREF color = group;
  if (!ChoosePaletteColor(color)) return;
  for (int64_t i = 0; i < m_aColorModify.GetSize(); ++i)
    if (m_aColorModify[i].crAfter == group) m_aColorModify.ElementAt(i).crAfter = color;
  RefillColorLists(entry);
}

// Buttons

void CColorModifyDialogEx::SetShapeButtons() {
  // Buttons 11 and 12 stand for rectangle and polygon; picking by points shows as neither being
  // pressed.
  m_imageButtons[11].SetPressed(m_nPickShape == 2);
  m_imageButtons[12].SetPressed(m_nPickShape == 4);
}

bool CColorModifyDialogEx::OnCommand(uint32_t id, uint32_t code) {
  // Clicks that arrive while the dialog itself is changing the controls skip these cases and go to
  // the base class.
  if (code == ui::BN_CLICKED && !m_bFilling) {
    switch (id) {
      case kAddMode:
        // Adding and new colour exclude each other. Clicking the active one again turns both off,
        // and a left drag in the before pane then pans instead of picking.
        m_bAddMode = !m_bAddMode;
        m_bNewColorMode = FALSE;
        SetPickButtons();
        return true;
      case kNewMode:
        m_bNewColorMode = !m_bNewColorMode;
        m_bAddMode = FALSE;
        SetPickButtons();
        return true;
      case kRect:
      case kPolygon: {
        const int shape = id == kRect ? 2 : 4;
        // Clicking the active shape goes back to points: with shape 2, kRect gives 1 and kPolygon
        // gives 4.
        m_nPickShape = m_nPickShape == shape ? 1 : shape;
        SetShapeButtons();
        return true;
      }
      case kOutOfArea:
        m_bModifyOutOfArea = IsItemChecked(kOutOfArea);
        m_aColorModify.m_bModifyOutOfArea = m_bModifyOutOfArea;
        return true;
      default: break;
    }
  }
  return CColorModifyDialog::OnCommand(id, code);
}

// The gestures

void CColorModifyDialogEx::AfterPick(bool added) {
  // The first successful pick in new-colour mode switches to add mode for the picks that follow. A
  // failed pick leaves the mode as it was, so the user can try again.
  if (added && m_bNewColorMode) {
    m_bAddMode = TRUE;
    m_bNewColorMode = FALSE;
    SetPickButtons();
  }
}

// Takes vertex indices; the points are in image coordinates. The R2_NOTXORPEN pen inverts, so
// drawing the same edge a second time removes it. Indices out of range are ignored, which covers
// m_nPolygonLast being -1.
void CColorModifyDialogEx::DrawPolygonEdge(int from, int to) {
  if (from < 0 || to < 0 || from >= int(m_aPolygon.size()) || to >= int(m_aPolygon.size())) return;
  const POINT a = m_aPolygon[size_t(from)], b = m_aPolygon[size_t(to)];
  m_pBeforeView->DrawImageLine(a.x, a.y, b.x, b.y, plat::R2_NOTXORPEN, &m_penDot);
}

// Starts or continues a gesture by shape. Points pick while the button is held; a rectangle takes
// one click for each of two opposite corners; a polygon takes a click per vertex and a
// double-click to close. A press over the after pane, or over the before pane outside the pick
// modes, starts panning.
void CColorModifyDialogEx::OnLButtonDown(uint32_t flags, POINT p) {
  const bool pickMode = m_bAddMode || m_bNewColorMode;
  if (OverBefore(p) && pickMode) {
    if (m_nPickShape == 1) {
      if (!m_bPicking) {
        m_bPicking = TRUE;
        m_pBeforeView->ClipCursorToPane(TRUE);
        COLORREF c = 0;
        // Mouse points arrive in dialog coordinates and reach the pane's own coordinates by way of
        // the screen.
        const POINT client = m_pBeforeView->ScreenToClient(ScreenPoint(p));
        if (!m_pBeforeView->GetColorAt(client, &c, FALSE)) {
          Warn();
        } else {
          AfterPick(AddPickedColor(c, FALSE));
        }
      }
    } else if (m_nPickShape == 2) {
      if (!m_bPicking) {
        m_rcBand = RECT{p.x, p.y, p.x, p.y};
        m_bPicking = TRUE;
        DrawRubberBand();
        m_pBeforeView->ClipCursorToPane(TRUE);
      } else {
        // Erases the band, so it must run before m_rcBand gets its final corner.
        DrawRubberBand();
        m_bPicking = FALSE;
        m_pBeforeView->ClipCursorToPane(FALSE);
        m_rcBand.right = p.x;
        m_rcBand.bottom = p.y;
        if (OverBefore(p)) PickRectangle(p);
        else {
          Warn();
          AfterPick(false);
        }
      }
    } else if (m_nPickShape == 4) {
      // The closing edge from the moving vertex to the first one is erased before a point is
      // added, because its indices change with the size. It exists only from the second fixed
      // vertex on, hence the test for more than 0.
      if (m_nPolygonLast > 0) DrawPolygonEdge(int(m_aPolygon.size()) - 1, 0);
      POINT ip = ScreenPoint(p);
      m_pBeforeView->ScreenToImage(ip);
      if (!m_bPicking) {
        m_bPicking = TRUE;
        m_aPolygon.clear();
        m_nPolygonLast = -1;
        m_pBeforeView->ClipCursorToPane(TRUE);
      }
      AddPolygonPoint(ip, FALSE);
      // Joins the newly fixed vertex to the one that will follow the mouse; OnMouseMove later
      // redraws this same edge.
      DrawPolygonEdge(m_nPolygonLast, int(m_aPolygon.size()) - 1);
      if (m_nPolygonLast > 0) DrawPolygonEdge(int(m_aPolygon.size()) - 1, 0);
    }
  } else if ((OverBefore(p) && !pickMode) || (OverAfter(p) && !m_bPanning)) {
    m_bPanning = TRUE;
    m_ptPanStart = p;
    m_aPolygon.clear();
    m_nPolygonLast = -1;
    // With the capture, moves and the button release still arrive when the mouse leaves the
    // dialog.
    SetCapture();
    ui::SetCursor(*this, kPanCursor);
  }
  CColorModifyDialog::OnLButtonDown(flags, p);
}

// `n` grows only when AddPickedColor accepts the colour. If the first three calls are refused and
// the fourth succeeds, n is 1, and only from then on are colours joined to the first.
bool CColorModifyDialogEx::PickOne(COLORREF color, int& n) {
  if (AddPickedColor(color, n > 0) && ++n == kMaxPicked) {
    Warn();
    return false;
  }
  return true;
}

// Uses the corners in m_rcBand, not the argument. It walks the pane's pixels rather than the
// image's, so a zoomed-in image pixel is visited several times.
void CColorModifyDialogEx::PickRectangle(POINT) {
  CImagePreView& pane = *m_pBeforeView;
  const POINT a = pane.ScreenToClient(ScreenPoint(POINT{m_rcBand.left, m_rcBand.top}));
  const POINT b = pane.ScreenToClient(ScreenPoint(POINT{m_rcBand.right, m_rcBand.bottom}));
  // The second corner may lie on any side of the first, so the corners are sorted. Both ends are
  // included: (10, 10) to (12, 11) visits 3 x 2 = 6 pixels.
  const RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  ui::WaitCursor wait;
  int n = 0;
  bool end = false;
  for (int y = r.top; y <= r.bottom && !end; ++y)
    for (int x = r.left; x <= r.right && !end; ++x) {
      COLORREF c = 0;
      // The first pixel without a colour ends the whole scan, not just the row; colours already
      // added stay.
      if (!pane.GetColorAt(POINT{x, y}, &c, FALSE)) {
        end = true;
        break;
      }
      end = !PickOne(c, n);
    }
  if (n == 0) Warn();
  AfterPick(n > 0);
}

void CColorModifyDialogEx::OnLButtonUp(uint32_t flags, POINT p) {
  if (m_bPanning) {
    m_bPanning = FALSE;
    // Only panning and point picking end with the button. Rectangle and polygon picks go on after
    // the release until their closing click.
    ReleaseCapture();
  } else if (m_bPicking && m_nPickShape == 1) {
    m_bPicking = FALSE;
    m_pBeforeView->ClipCursorToPane(FALSE);
  }
  CColorModifyDialog::OnLButtonUp(flags, p);
}

void CColorModifyDialogEx::OnLButtonDblClk(uint32_t flags, POINT p) {
  if (!(m_bPicking && m_nPickShape == 4)) return CColorModifyDialog::OnLButtonDblClk(flags, p);
  m_bPicking = FALSE;
  m_pBeforeView->ClipCursorToPane(FALSE);
  if (OverBefore(p)) {
    // Drawing the outline again erases it, which has to happen while the vertices are still those
    // on screen.
    DrawPolygonOutline();
    POINT ip = ScreenPoint(p);
    m_pBeforeView->ScreenToImage(ip);
    AddPolygonPoint(ip, TRUE);
    PickPolygon();
  }
}

void CColorModifyDialogEx::PickPolygon() {
  if (!(m_bAddMode || m_bNewColorMode) || !m_pSourceDib) return;
  ui::WaitCursor wait;
  int n = 0;
  if (m_rcPolygon.bottom < m_rcPolygon.top) {
    Warn();
    return;
  }
  bool end = false;
  // The bottom row is included. Rows outside the page give no spans and are passed over.
  for (int y = m_rcPolygon.top; y <= m_rcPolygon.bottom && !end; ++y) {
    const std::vector<int> spans = GetPolygonRowSpans(y, 0, m_pSourceDib->GetWidth());
    for (size_t s = 0; s + 1 < spans.size() && !end; s += 2)
      for (int x = spans[s]; x < spans[s + 1] && !end; ++x) {
        COLORREF c = 0;
        // TRUE here goes with image coordinates, FALSE in the other calls with pane coordinates.
        if (!m_pBeforeView->GetColorAt(POINT{x, y}, &c, TRUE)) {
          end = true;
          break;
        }
        end = !PickOne(c, n);
      }
  }
  if (n == 0) Warn();
  AfterPick(n > 0);
}

void CColorModifyDialogEx::UpdateReadout(POINT p) {
  COLORREF c = 0;
  bool has = false;
  if (OverBefore(p)) has = m_pBeforeView->GetColorAt(m_pBeforeView->ScreenToClient(ScreenPoint(p)), &c, FALSE);
  // Writes a field only when its text differs, so moving over a single colour sets nothing again.
  auto set = [this](uint32_t id, const std::string& text) {
    if (GetItemText(id) != text) SetItemText(id, text);
  };
  if (has) {
    m_btnCurrentColor.SetColor(c);
    set(kRedValue, plat::Format("%3d", int(GetRValue(c))));
    set(kGreenValue, plat::Format("%3d", int(GetGValue(c))));
    set(kBlueValue, plat::Format("%3d", int(GetBValue(c))));
    if (m_nBitCount == 8) set(kIndexValue, plat::Format("%3d", m_pSourceDib->ColorToValue(c)));
  } else {
    m_btnCurrentColor.SetColor(plat::GetSysColor(COLOR_MENU));
    for (uint32_t id : {kRedValue, kGreenValue, kBlueValue, kIndexValue}) set(id, kBlank);
  }
}

void CColorModifyDialogEx::OnMouseMove(uint32_t flags, POINT p) {
  const bool band = m_bBandInBefore || m_bBandInAfter;
  if (!m_bPanning && !band) UpdateReadout(p);
  if (m_bPanning) {
    SIZE d{m_ptPanStart.x - p.x, m_ptPanStart.y - p.y};
    // Copied before the first ScrollBy, so the after pane gets the full requested shift whatever
    // the before pane does with `d`.
    SIZE d2 = d;
    m_pBeforeView->ScrollBy(d);
    m_pAfterView->ScrollBy(d2);
    // Moves the starting point along with the scroll so the next move measures only new travel:
    // start 100 and mouse 90 give d.cx = 10, and the start becomes 90 if `d` is still 10.
    m_ptPanStart.x -= d.cx;
    m_ptPanStart.y -= d.cy;
    m_ptCrossHair = POINT{-1, -1};  // the panes were repainted
  } else if (band) {
    // Erase at the old corner, move it, draw at the new one. The cross-hair and the polygon edges
    // below follow the same order.
    DrawRubberBand();
    m_rcBand.right = p.x;
    m_rcBand.bottom = p.y;
    DrawRubberBand();
  }
  if (m_bAddMode || m_bNewColorMode) {
    DrawCrossHair();
    m_ptCrossHair = p;
    DrawCrossHair();
    if (m_bPicking) {
      if (m_nPickShape == 1) {
        // Dragging with the button down picks the colour under each mouse position reported.
        if (OverBefore(p)) {
          COLORREF c = 0;
          if (m_pBeforeView->GetColorAt(m_pBeforeView->ScreenToClient(ScreenPoint(p)), &c, FALSE))
            AfterPick(AddPickedColor(c, FALSE));
          else
            Warn();
        }
      } else if (m_nPickShape == 2) {
        DrawRubberBand();
        m_rcBand.right = p.x;
        m_rcBand.bottom = p.y;
        DrawRubberBand();
      } else if (m_nPickShape == 4 && !m_aPolygon.empty()) {
        // While picking, the last element is not fixed yet but follows the mouse; m_nPolygonLast
        // is the fixed vertex before it.
        const int moving = int(m_aPolygon.size()) - 1;
        DrawPolygonEdge(m_nPolygonLast, moving);
        if (m_nPolygonLast > 0) DrawPolygonEdge(moving, 0);
        POINT ip = ScreenPoint(p);
        m_pBeforeView->ScreenToImage(ip);
        m_aPolygon.back() = ip;
        DrawPolygonEdge(m_nPolygonLast, moving);
        if (m_nPolygonLast > 0) DrawPolygonEdge(moving, 0);
      }
    }
  }
  CColorModifyDialog::OnMouseMove(flags, p);
}

// Undoes one level at a time: a band being drawn first, then a running pick, and only when neither
// is active does it cancel the dialog.
void CColorModifyDialogEx::OnCancel() {
  if (m_bBandInBefore || m_bBandInAfter) {
    DrawRubberBand();
    m_bBandInBefore = m_bBandInAfter = FALSE;
    ReleaseCapture();
    return;
  }
  if (m_bPicking) {
    // Must come before the two lines below: it does nothing once m_bPicking is FALSE, and it needs
    // the vertices to draw over the outline.
    ErasePickFeedback();
    m_bPicking = FALSE;
    m_aPolygon.clear();
    m_nPolygonLast = -1;
    m_rcPolygon = RECT{0, 0, 0, 0};
    m_pBeforeView->ClipCursorToPane(FALSE);
    return;
  }
  CColorModifyDialog::OnCancel();
}

// Feedback and the polygon

void CColorModifyDialogEx::DrawPolygonOutline() {
  const int count = int(m_aPolygon.size());
  for (int i = 0; i + 1 < count; ++i) DrawPolygonEdge(i, i + 1);
  // With two points the closing edge would be the first edge again, and the inverting pen would
  // wipe it out.
  if (count >= 3) DrawPolygonEdge(count - 1, 0);
}

void CColorModifyDialogEx::ErasePickFeedback() {
  if (!m_bPicking) return;
  if (m_nPickShape == 2) DrawRubberBand();
  else if (m_nPickShape == 4) DrawPolygonOutline();
}

void CColorModifyDialogEx::AddPolygonPoint(POINT p, BOOL close) {
  m_aPolygon.push_back(p);
  if (m_aPolygon.size() == 1) {
    // The first point is stored twice, the copy being the moving vertex. Clicking A and then B
    // gives A, A with m_nPolygonLast 0, then A, B, B with m_nPolygonLast 1.
    m_aPolygon.push_back(p);
    m_rcPolygon = RECT{p.x, p.y, p.x, p.y};
    m_nPolygonLast = 0;
  } else {
    ++m_nPolygonLast;
    // Grows with clicked points only; positions the moving vertex merely passes through do not
    // count.
    m_rcPolygon = RECT{std::min<LONG>(m_rcPolygon.left, p.x), std::min<LONG>(m_rcPolygon.top, p.y),
                       std::max<LONG>(m_rcPolygon.right, p.x), std::max<LONG>(m_rcPolygon.bottom, p.y)};
  }
  if (close) {
    m_aPolygon.push_back(m_aPolygon.front());
    // Back to 0 so that the next press does not try to erase a closing edge that is already gone.
    m_nPolygonLast = 0;
  }
}

// Collects the x of each outline crossing with row y in ascending order; consecutive pairs then
// bound the inside. It expects the outline closed by AddPolygonPoint, with the first point
// repeated at the end.
std::vector<int> CColorModifyDialogEx::GetPolygonRowSpans(int y, int left, int right) const {
  std::vector<int> x;
  if (!m_pSourceDib) return x;
  const int width = m_pSourceDib->GetWidth(), height = m_pSourceDib->GetHeight();
  if (y < 0 || y >= height || right - left < 1 || left < 0 || right > width) return x;
  const int count = int(m_aPolygon.size());
  if (count < 2) return x;
  // Starts as the vertical direction of the closing edge, the one that leads into vertex 0.
  int previous = m_aPolygon[size_t(count - 1)].y - m_aPolygon[size_t(count - 2)].y;
  for (int i = 0; i + 1 < count; ++i) {
    const POINT a = m_aPolygon[size_t(i)], b = m_aPolygon[size_t(i + 1)];
    const int dy = b.y - a.y;
    // Repeated points, such as those a double-click leaves, have no direction and must not count.
    if (a.x == b.x && a.y == b.y) continue;
    if ((a.y < y && b.y < y) || (a.y > y && b.y > y)) continue;
    if (a.y == y) {
      // The edge arriving at a vertex on this row has already counted it, or will as the closing
      // edge. The leaving edge counts it again only where the outline turns back. For the triangle
      // (0,0), (8,8), (0,8), row 0 gives 0, 0 and so the single pixel at the tip; a vertex passed
      // straight through counts once, keeping the pairs intact.
      const bool turn = dy != 0 && ((dy > 0 && previous <= 0) || (dy < 0 && previous >= 0));
      if (!turn) continue;
    } else if (dy == 0) {
      continue;
    }
    POINT p0 = a, p1 = b;
    // Ordering the ends by x gives the same rounding whichever way the edge was drawn. In that
    // triangle, row 4 crosses the slanted edge at 0 + 4 * 8 / 8 = 4.
    if (p0.x > p1.x) std::swap(p0, p1);
    int cx;
    if (p0.x != p1.x && p0.y != p1.y)
      cx = int(p0.x + double(y - p0.y) * (p1.x - p0.x) / (p1.y - p0.y) + 0.5);
    else
      cx = p0.x;
    // Horizontal edges never get here, so the direction before a flat stretch is still known at
    // its far end.
    previous = dy;
    x.insert(std::lower_bound(x.begin(), x.end(), cx), cx);
  }
  CVEditTool::ClipSpans(x, left, right);
  // The right crossing belongs to the inside, so the end moves one further to become exclusive: 0,
  // 4 turns into 0, 5, covering pixels 0 to 4. An end already at `right` stays.
  for (size_t i = 1; i < x.size(); i += 2)
    if (x[i] < right) ++x[i];
  return x;
}

}  // namespace kelda
