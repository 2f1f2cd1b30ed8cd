/*
 * Runs the shared part of the colour reduction dialogs: two panes show the page before and after,
 * and they zoom, pan and resize together. A derived dialog supplies the reduction through
 * CreateResultImage, which OnPreview and OnOK call once ValidateInput has agreed. The result is
 * held in m_pResultDib while the panes merely point at their images, so they are detached before
 * the dialog ends. The extended class at the end works on a selected area and paints the converted
 * piece into a copy of the whole page.
 */
#include "imagecmd/DecreaseColorDialog.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "edit/VEdit.h"
#include "image/Dib.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imagecmd/PreviewBand.h"
#include "imagecmd/PreviewButtonFaces.h"
#include "imagecmd/PreviewPlacement.h"
#include "platform/core/Format.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/StandardDialogs.h"

namespace kelda {

using namespace beforeafter;

namespace {

// The five buttons in their binding order, with their tool tips.
struct Tool {
  uint32_t id;
  uint32_t tip;
  PreviewFace face;
};
// Row i belongs to m_imageButtons[i], which InitPreview binds by index, so the table needs one row
// per button.
constexpr Tool kTools[5] = {
    {kPreview, 1015, PreviewFace::kUpdate}, {kFit, 1016, PreviewFace::kFit},         {kNormal, 1017, PreviewFace::kNormal},
    {kZoomIn, 1018, PreviewFace::kZoomIn},   {kZoomOut, 1019, PreviewFace::kZoomOut},
};

void RegisterPanCursor() {
  static bool done = false;
  if (done) return;
  done = true;
  uint32_t pan[32 * 32] = {};
  // A four-headed arrow.
  for (int i = 4; i < 28; ++i) pan[16 * 32 + i] = pan[i * 32 + 16] = 0xFF000000;
  // One pass of k draws one line of the four arrowheads, widening inwards: k = 1 covers 3 pixels
  // in row 4, k = 4 covers 9 pixels in row 7, and the lower head mirrors this from row 27 upwards.
  for (int k = 1; k < 5; ++k)
    for (int j = -k; j <= k; ++j) {
      pan[(3 + k) * 32 + 16 + j] = pan[(28 - k) * 32 + 16 + j] = 0xFF000000;
      pan[(16 + j) * 32 + 3 + k] = pan[(16 + j) * 32 + 28 - k] = 0xFF000000;
    }
  ui::RegisterCursor(kPanCursor, pan, 32, 32, 16, 16);
}

void Warn(const std::string& text) { ui::MessageBox(text, ui::MB_OK | ui::MB_ICONEXCLAMATION); }

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

namespace beforeafter {

// OK and Cancel must stay the last two entries, because the bilevel template inserts its own
// controls just before them.
ui::DialogTemplate CommonTemplate(uint32_t id, const char* caption, int cx, int cy, RECT ok, RECT cancel) {
  using ui::ControlKind;
  ui::DialogTemplate t{id, caption, cx, cy, {}};
  t.font = "MS Shell Dlg";
  t.controls = {
      {kBeforeLabel, ControlKind::Static, "変更前のイメージ", RECT{7, 7, 60, 8}},
      {kBeforePane, ControlKind::Frame, "", RECT{7, 21, 150, 150}},
      {kFit, ControlKind::Push, "VIEWFIT", RECT{165, 21, 13, 15}},
      {kNormal, ControlKind::Push, "VIEWNORMAL", RECT{165, 40, 13, 15}},
      {kZoomIn, ControlKind::Push, "VIEWZOOMIN", RECT{165, 59, 13, 15}},
      {kZoomOut, ControlKind::Push, "VIEWZOOMOUT", RECT{165, 78, 13, 15}},
      {kAfterLabel, ControlKind::Static, "変更後のイメージ", RECT{187, 7, 60, 8}},
      {kAfterPane, ControlKind::Frame, "", RECT{187, 21, 150, 150}},
      {kPreview, ControlKind::Push, "PREVIEW", RECT{187, 175, 13, 15}},
      {kPreviewLabel, ControlKind::Static, "イメージの更新", RECT{205, 179, 54, 8}},
      {ui::IDOK, ControlKind::DefPush, "OK", ok},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", cancel},
  };
  return t;
}

}  // namespace beforeafter

CDecreaseColorDialog::CDecreaseColorDialog(const ui::DialogTemplate& tpl, ui::Window* parent) : ui::Dialog(tpl, parent) {}

// Also covers a dialog destroyed without OK or Cancel: the panes let go while the result they may
// point at still exists.
CDecreaseColorDialog::~CDecreaseColorDialog() { DetachPanes(); }

// Called from OnInitDialog rather than the constructor, so that an override takes effect.
std::unique_ptr<CImagePreView> CDecreaseColorDialog::MakePane() { return std::make_unique<CImagePreView>(); }

uint32_t CDecreaseColorDialog::GetFailureMessageId() { return 1230; }
BOOL CDecreaseColorDialog::ValidateInput() { return TRUE; }
uint32_t CDecreaseColorDialog::HelpContextOf(uint32_t controlId) const { return controlId; }
void CDecreaseColorDialog::DoDataExchange(ui::DataExchange&) {}

bool CDecreaseColorDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  m_pBeforeView = MakePane();
  m_pAfterView = MakePane();
  InitPreview();
  return true;
}

void CDecreaseColorDialog::InitPreview() {
  RegisterPanCursor();
  for (size_t i = 0; i < m_imageButtons.size(); ++i) {
    const Tool& t = kTools[i];
    // A disabled face is made just for the three buttons that UpdateZoomButtons can switch off.
    m_imageButtons[i].SetBitmaps(MakePreviewFace(t.face, PreviewFaceState::kUp),
                                 MakePreviewFace(t.face, PreviewFaceState::kDown), nullptr,
                                 t.face == PreviewFace::kNormal || t.face == PreviewFace::kZoomIn ||
                                         t.face == PreviewFace::kZoomOut
                                     ? MakePreviewFace(t.face, PreviewFaceState::kDisabled)
                                     : nullptr);
    Bind(t.id, m_imageButtons[i]);
  }
  // The template's client size has to be recorded before the placement is restored:
  // LoadFramePlacement passes it on, and LayOut and OnGetMinMaxInfo measure from it.
  m_rcInitClient = GetClientRect();
  m_rcLastClient = m_rcInitClient;
  LoadFramePlacement();
  if (m_pBeforeView->Attach(*this, kBeforePane)) {
    m_pBeforeView->SetImage(m_pSourceDib, TRUE);
    m_pBeforeView->ZoomToFit();
  }
  if (m_pAfterView->Attach(*this, kAfterPane)) {
    m_pAfterView->SetImage(m_pSourceDib, TRUE);
    m_pAfterView->ZoomToFit();
  }
  m_bPanning = m_bBandInBefore = m_bBandInAfter = FALSE;
  m_bFitMode = TRUE;
  UpdateData(false);
  for (const Tool& t : kTools) AddTool(t.id, ImageCmdText(t.tip));
}

// The integer reader

BOOL CDecreaseColorDialog::ParseIntegerField(uint32_t id, int& value, BOOL loneMinus, int min, int max) {
  // Accepts blanks, a sign, digits and blanks within the first 31 characters. value is written on
  // success alone; the other ways out return FALSE, with a message except for a missing control or
  // a permitted lone minus.
  if (!HasItem(id)) return FALSE;
  const std::string all = GetItemText(id);
  const std::string text = all.substr(0, std::min<size_t>(all.size(), 31));
  auto refuse = [&](const std::string& message) {
    Warn(message);
    SelectItemText(id);
    FocusItem(id);
    return FALSE;
  };
  if (text.empty()) {
    Warn(ImageCmdText(1119));
    FocusItem(id);
    return FALSE;
  }
  size_t i = 0;
  while (i < text.size() && Blank(text[i])) ++i;
  const size_t first = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  bool beyond = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (!beyond) v = v * 10 + (text[i] - '0');
    // The limit is one above INT_MAX so that -2147483648 still passes; the same digits without the
    // minus are caught once the sign has been applied. After beyond is set v stops growing, so a
    // long row of digits cannot overflow 64 bits.
    if (v > int64_t(INT_MAX) + 1) beyond = true;
  }
  if (negative) v = -v;
  if (!beyond && (v > INT_MAX || v < INT_MIN)) beyond = true;
  const char lead = first < text.size() ? text[first] : '\0';
  // A bare "-" also yields 0. With loneMinus it fails silently, so that a caller can let the user
  // go on typing; "-0" takes the same path.
  if (!beyond && v == 0 && lead == '-') return loneMinus ? FALSE : refuse(ImageCmdText(1119));
  // A zero has to start with the digit 0, which tells it from text without digits: "abc" is
  // refused, and so is "+0".
  if (!beyond && v == 0 && lead != '0') return refuse(ImageCmdText(1119));
  while (i < text.size() && Blank(text[i])) ++i;
  if (i != text.size()) return refuse(ImageCmdText(1119));
  // A range of 0 to 0 stands for no range, so a caller cannot use it to demand exactly zero.
  if (min == 0 && max == 0) {
    // No range: every int is taken, a number beyond them is no integer of ours.
    if (beyond) return refuse(ImageCmdText(1119));
    value = int(v);
    return TRUE;
  }
  if (beyond || v < min || v > max) return refuse(plat::Format(ImageCmdText(1118), min, max));
  value = int(v);
  return TRUE;
}

// Update and OK

void CDecreaseColorDialog::ShowPageInAfterPane() {
  if (m_pAfterView && m_pAfterView->m_pImage != m_pSourceDib) {
    m_pAfterView->SetImage(m_pSourceDib, FALSE);
    m_pAfterView->Invalidate();
  }
}

void CDecreaseColorDialog::OnPreview() {
  if (!ValidateInput()) return;
  // The pane must never draw a result that the hook deletes: it shows the page meanwhile.
  ShowPageInAfterPane();
  if (!CreateResultImage() || !m_pResultDib) {
    Warn(ImageCmdText(GetFailureMessageId()));
    return;
  }
  // The pane gets a plain pointer and m_pResultDib stays the owner, so the image must not be
  // replaced while the pane shows it.
  m_pAfterView->SetImage(m_pResultDib.get(), FALSE);
  m_pAfterView->Invalidate();
}

void CDecreaseColorDialog::OnOK() {
  if (!ValidateInput()) return;
  ShowPageInAfterPane();
  // OK goes through the same hook as the preview, so a result exists even if none was previewed. A
  // hook may keep its last image, as CDecreaseBilevelDialog does.
  if (!CreateResultImage() || !m_pResultDib) {
    Warn(ImageCmdText(GetFailureMessageId()));
    return;
  }
  // The hook has worked from the members up to here; a failed exchange leaves the dialog open with
  // its panes still attached.
  if (!UpdateData(true)) return;
  DetachPanes();
  SaveFramePlacement();
  EndDialog(ui::IDOK);
}

void CDecreaseColorDialog::OnCancel() {
  // While a band is being dragged, cancelling gives up the band and leaves the dialog open.
  if (m_bBandInBefore || m_bBandInAfter) {
    DrawRubberBand();
    m_bBandInBefore = m_bBandInAfter = FALSE;
    ReleaseCapture();
    return;
  }
  DetachPanes();
  SaveFramePlacement();
  ui::Dialog::OnCancel();
}

void CDecreaseColorDialog::DetachPanes() {
  if (m_pBeforeView) m_pBeforeView->Detach();
  if (m_pAfterView) m_pAfterView->Detach();
}

bool CDecreaseColorDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::BN_CLICKED && !m_bFilling) {
    switch (id) {
      case kFit: OnViewFit(); return true;
      case kNormal: OnViewNormal(); return true;
      case kZoomIn: OnViewZoomIn(); return true;
      case kZoomOut: OnViewZoomOut(); return true;
      case kPreview: OnPreview(); return true;
      default: break;
    }
  }
  return ui::Dialog::OnCommand(id, code);
}

bool CDecreaseColorDialog::OnHelpInfo(uint32_t controlId) {
  uint32_t context = HelpContextOf(controlId);
  // Cancel uses the OK context plus 100: 99547 for OK gives 99647.
  if (controlId == ui::IDOK) context = OkHelpContext();
  else if (controlId == ui::IDCANCEL) context = OkHelpContext() + 100;
  ui::CurrentHelpViewer().ShowControlHelp(*this, context);
  return true;
}

// Zoom

void CDecreaseColorDialog::OnViewFit() {
  // Fit mode outlasts this call: LayOut fits the images again on a resize, until one of the next
  // three commands turns it off.
  m_bFitMode = TRUE;
  m_pBeforeView->ZoomToFit();
  m_pAfterView->ZoomToFit();
  UpdateWindow();
  UpdateZoomButtons();
}

void CDecreaseColorDialog::OnViewNormal() {
  m_bFitMode = FALSE;
  m_pBeforeView->SetZoom(nullptr, CImagePreView::kUnitZoom);
  m_pAfterView->SetZoom(nullptr, CImagePreView::kUnitZoom);
  UpdateWindow();
  UpdateZoomButtons();
}

void CDecreaseColorDialog::OnViewZoomIn() {
  m_bFitMode = FALSE;
  // Both panes take the same step, and the before pane's answer decides whether the window is
  // repainted.
  const BOOL changed = m_pBeforeView->ZoomIn(nullptr, 2);
  m_pAfterView->ZoomIn(nullptr, 2);
  if (changed) UpdateWindow();
  UpdateZoomButtons();
}

void CDecreaseColorDialog::OnViewZoomOut() {
  m_bFitMode = FALSE;
  const BOOL changed = m_pBeforeView->ZoomOut(nullptr, 2);
  m_pAfterView->ZoomOut(nullptr, 2);
  if (changed) UpdateWindow();
  UpdateZoomButtons();
}

void CDecreaseColorDialog::UpdateZoomButtons() {
  const int z = m_pBeforeView->m_nZoom;
  EnableItem(kNormal, z != CImagePreView::kUnitZoom);
  EnableItem(kZoomIn, z < CImagePreView::kMaxZoom);
  EnableItem(kZoomOut, z > CImagePreView::kMinZoom);
}

// The mouse: panning with the left button, zoom bands with the right one.

bool CDecreaseColorDialog::OverPane(const CImagePreView* pane, POINT client) const {
  return pane && pane->IsAttached() && pane->ContainsScreenPoint(ClientToScreen(client));
}

void CDecreaseColorDialog::OnLButtonDown(uint32_t flags, POINT pt) {
  if (!m_bPanning && (OverPane(m_pBeforeView.get(), pt) || OverPane(m_pAfterView.get(), pt))) {
    m_ptPanStart = pt;
    m_bPanning = TRUE;
    SetCapture();
    ui::SetCursor(*this, kPanCursor);
  }
  ui::Dialog::OnLButtonDown(flags, pt);
}

void CDecreaseColorDialog::OnLButtonUp(uint32_t flags, POINT pt) {
  if (m_bPanning) {
    m_bPanning = FALSE;
    ReleaseCapture();
  }
  ui::Dialog::OnLButtonUp(flags, pt);
}

void CDecreaseColorDialog::OnMouseMove(uint32_t flags, POINT pt) {
  if (m_bPanning) {
    SIZE before{m_ptPanStart.x - pt.x, m_ptPanStart.y - pt.y};
    SIZE after = before;
    // ScrollBy writes the distance really scrolled into its argument, so the panes get separate
    // SIZEs. With the start at 100, the pointer at 93 and 4 of the 7 taken, the start becomes 96
    // and 3 are left for the next move.
    m_pBeforeView->ScrollBy(before);
    m_pAfterView->ScrollBy(after);
    UpdateWindow();
    // What is smaller than one image pixel is carried over to the next move.
    m_ptPanStart.x -= after.cx;
    m_ptPanStart.y -= after.cy;
  } else if (m_bBandInBefore || m_bBandInAfter) {
    // Drawing again at the same place takes the band off, so the old rectangle must be drawn once
    // more before its corner changes.
    DrawRubberBand();
    m_rcBand.right = pt.x;
    m_rcBand.bottom = pt.y;
    DrawRubberBand();
  }
  ui::Dialog::OnMouseMove(flags, pt);
}

void CDecreaseColorDialog::OnRButtonDown(uint32_t, POINT pt) {
  const bool before = OverPane(m_pBeforeView.get(), pt);
  const bool after = !before && OverPane(m_pAfterView.get(), pt);
  if (before) {
    if (m_bBandInBefore) return;
    m_bBandInBefore = TRUE;
  } else if (after) {
    if (m_bBandInAfter) return;
    m_bBandInAfter = TRUE;
  } else {
    return;
  }
  m_rcBand = RECT{pt.x, pt.y, pt.x, pt.y};
  DrawRubberBand();
  SetCapture();
  ui::SetCursor(*this, ui::IDC_CROSS);
}

void CDecreaseColorDialog::OnRButtonUp(uint32_t, POINT) {
  if (!m_bBandInBefore && !m_bBandInAfter) return;
  DrawRubberBand();
  // The band is converted to coordinates of the pane it was drawn on, and both panes then zoom to
  // that rectangle. One without width or height changes no zoom.
  const RECT r = BandInPane(*(m_bBandInAfter ? m_pAfterView : m_pBeforeView), *this, m_rcBand);
  if (r.right > r.left && r.bottom > r.top) {
    const BOOL changed = m_pBeforeView->ZoomToRect(r);
    m_pAfterView->ZoomToRect(r);
    if (changed) UpdateWindow();
    UpdateZoomButtons();
  }
  // Cleared last, because DrawRubberBand and the choice of pane above read m_bBandInAfter.
  m_bBandInBefore = m_bBandInAfter = FALSE;
  ReleaseCapture();
}

bool CDecreaseColorDialog::OnSetCursor(uint32_t, uint32_t) {
  if (m_bPanning) ui::SetCursor(*this, kPanCursor);
  else if (m_bBandInBefore || m_bBandInAfter) ui::SetCursor(*this, ui::IDC_CROSS);
  else ui::SetCursor(*this, ui::IDC_ARROW);
  return true;
}

void CDecreaseColorDialog::DrawRubberBand() {
  DrawBandOnPane((m_bBandInAfter ? m_pAfterView : m_pBeforeView).get(), *this, m_rcBand, m_penDot.color);
}

// The window

void CDecreaseColorDialog::OnSize(uint32_t type, int cx, int cy) { RepositionControls(type, cx, cy); }

// No control keeps its horizontal place here, so what a derived dialog adds follows the bottom
// right corner unless it overrides this.
void CDecreaseColorDialog::RepositionControls(uint32_t, int cx, int cy) {
  LayOut(cx, cy, [](uint32_t) { return false; });
}

// Splits extra width evenly between the panes. When the client grows by 20, h is 10: the before
// pane's right edge moves by 10, the buttons between the panes by 10, the after pane's left edge
// by 10 and its right edge by 20. Extra height goes to the panes, and what lies below them moves
// down by it. keepX names the added controls that do not move sideways.
void CDecreaseColorDialog::LayOut(int cx, int cy, bool (*keepX)(uint32_t id)) {
  // Without a recorded template size there is nothing to measure from, so a size that arrives
  // before InitPreview is ignored.
  if (m_rcInitClient.right == 0 && m_rcInitClient.bottom == 0) return;
  const int dx = cx - (m_rcLastClient.right - m_rcLastClient.left);
  const int dy = cy - (m_rcLastClient.bottom - m_rcLastClient.top);
  if (dx == 0 && dy == 0) return;
  const int h = dx / 2;
  auto move = [&](uint32_t id, int left, int top, int right, int bottom) {
    RECT r = ItemRect(id);
    MoveItem(id, RECT{r.left + left, r.top + top, r.right + right, r.bottom + bottom});
  };
  for (uint32_t id : ItemIds()) {
    switch (id) {
      case kBeforeLabel: break;
      case kBeforePane: move(id, 0, 0, h, dy); break;
      case kAfterPane: move(id, h, 0, 2 * h, dy); break;
      case kAfterLabel: case kFit: case kNormal: case kZoomIn: case kZoomOut: move(id, h, 0, h, 0); break;
      case kPreviewLabel: case kPreview: move(id, h, dy, h, dy); break;
      default:
        if (keepX(id)) move(id, 0, dy, 0, dy);
        else move(id, dx, dy, dx, dy);
        break;
    }
  }
  if (m_pBeforeView && m_pAfterView && m_pBeforeView->IsAttached()) {
    if (m_bFitMode) {
      m_pBeforeView->ZoomToFit();
      m_pAfterView->ZoomToFit();
    } else {
      SIZE zero{0, 0};
      m_pBeforeView->ScrollBy(zero);
      // ScrollBy may have changed its argument, so the second pane gets a fresh zero.
      zero = SIZE{0, 0};
      m_pAfterView->ScrollBy(zero);
      m_pBeforeView->Invalidate();
      m_pAfterView->Invalidate();
    }
  }
  Invalidate();
  // Recorded last, because dx and dy are differences from the previous layout.
  m_rcLastClient.right = m_rcLastClient.left + cx;
  m_rcLastClient.bottom = m_rcLastClient.top + cy;
}

void CDecreaseColorDialog::OnGetMinMaxInfo(ui::MinMaxInfo& info) {
  const ui::Metrics& m = ui::GetMetrics();
  // The client area may not shrink below the template's; frame and caption are added because the
  // limit applies to the whole window.
  info.minTrackSize.x = (m_rcInitClient.right - m_rcInitClient.left) + 2 * m.sizeFrameWidth;
  info.minTrackSize.y = (m_rcInitClient.bottom - m_rcInitClient.top) + 2 * m.sizeFrameHeight + m.captionHeight;
}

bool CDecreaseColorDialog::LoadFramePlacement() {
  if (m_strFrameSection.empty()) return false;
  return RestoreDialogPlacement(
      *this, m_strFrameSection,
      SIZE{m_rcInitClient.right - m_rcInitClient.left, m_rcInitClient.bottom - m_rcInitClient.top});
}

void CDecreaseColorDialog::SaveFramePlacement() {
  if (!m_strFrameSection.empty()) SaveDialogPlacement(*this, m_strFrameSection);
}

// The selected area

CDecreaseColorDialogEx::~CDecreaseColorDialogEx() = default;

std::unique_ptr<CImagePreView> CDecreaseColorDialogEx::MakePane() { return std::make_unique<CImagePreViewEx>(); }

bool CDecreaseColorDialogEx::OnInitDialog() {
  CDecreaseColorDialog::OnInitDialog();
  if (!m_pArea || !m_pSourceDib) return true;
  RECT bounds{0, 0, 0, 0};
  m_pArea->GetBoundingRect(&bounds);
  m_pAreaImage = m_pSourceDib->Crop(bounds, nullptr);
  // The result starts as a copy of the whole page, so that RenderIntoResult has something to paint
  // the converted area on.
  m_pResultDib = m_pSourceDib->Duplicate(nullptr);
  // The casts hold because MakePane creates CImagePreViewEx panes; a further override has to
  // return that type or one derived from it.
  static_cast<CImagePreViewEx*>(m_pBeforeView.get())->m_pArea = m_pArea;
  static_cast<CImagePreViewEx*>(m_pAfterView.get())->m_pArea = m_pArea;
  // Leaves a margin of ten image pixels round the area: 100 to 200 becomes 90 to 210.
  // ImageToClientRect then converts the rectangle in place for ZoomToRect.
  RECT zoom{bounds.left - 10, bounds.top - 10, bounds.right + 10, bounds.bottom + 10};
  m_pBeforeView->ImageToClientRect(zoom);
  if (zoom.right > zoom.left && zoom.bottom > zoom.top) {
    m_pBeforeView->ZoomToRect(zoom);
    m_pAfterView->ZoomToRect(zoom);
  }
  return true;
}

// Takes over the converted piece and hands it to the area as its clip image, then has the area
// draw into the page copy made by OnInitDialog. If the piece, the area or the copy is missing it
// fails before changing either.
BOOL CDecreaseColorDialogEx::RenderIntoResult(std::unique_ptr<img::CDib> converted) {
  if (!converted || !m_pArea || !m_pResultDib) return FALSE;
  m_pArea->SetClipImage(std::move(converted));
  return m_pArea->RenderImage(m_pResultDib.get(), nullptr) ? TRUE : FALSE;
}

}  // namespace kelda
