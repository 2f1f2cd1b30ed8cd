// The edit colours of the view's page: the colour commands of the colour pane and of the edit
// tool pane's frame colour, and their update handlers.

#include <cstdio>
#include <cstring>
#include <string>

#include "app/ColorDialogs.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "frame/MainFrame.h"
#include "image/BmpHeader.h"
#include "image/Dib.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

// Null until SetColorDialogRunner is called, and ChooseEditColor treats a null runner as a
// cancelled dialog. The pointer is not deleted here, so whoever sets it keeps ownership.
IColorDialogRunner* colorDialogRunner = nullptr;

enum : uint32_t {
  ID_EDIT_CURRENT_RED = 32917,
  ID_EDIT_CURRENT_GREEN = 32918,
  ID_EDIT_CURRENT_BLUE = 32919,
  ID_EDIT_FORE_RED = 32920,
  ID_EDIT_FORE_GREEN = 32921,
  ID_EDIT_FORE_BLUE = 32922,
  ID_EDIT_BACK_RED = 32923,
  ID_EDIT_BACK_GREEN = 32924,
  ID_EDIT_BACK_BLUE = 32925,
  ID_EDIT_FORE_COLOR = 32926,
  ID_EDIT_BACK_COLOR = 32927,
  ID_EDIT_CURRENT_COLOR = 32928,
  ID_EDIT_CURRENT_INDEX = 32930,
  ID_EDIT_CURRENT_INDEX_LABEL = 32931,
  ID_EDIT_FRAME_LABEL = 32962,
  ID_EDIT_FRAME_BLUE = 32963,
  ID_EDIT_FRAME_BLUE_LABEL = 32964,
  ID_EDIT_FRAME_GREEN = 32965,
  ID_EDIT_FRAME_GREEN_LABEL = 32966,
  ID_EDIT_FRAME_RED = 32967,
  ID_EDIT_FRAME_RED_LABEL = 32968,
  ID_EDIT_FORE_MARK = 35014,
  ID_EDIT_BACK_MARK = 35015,
};

// Operation capabilities the frame colour controls follow.
constexpr int kCapLeaderType = 0x40;
// Without this bit the frame colour controls are greyed, while kCapLeaderType hides them
// altogether.
constexpr int kCapFrame = 0x800;

constexpr const char* kBlankText = "   ";

// Pads on the left to three characters, so 7 becomes two blanks and a 7, as wide as kBlankText.
// snprintf cuts off whatever does not fit in the 8 bytes.
std::string Component(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%3d", value);
  return text;
}

// A text is set only when it differs, so that an idle update does not repaint the pane.
void SetText(IPaneControls* pane, uint32_t id, const std::string& text) {
  if (pane && pane->GetItemText(id) != text) pane->SetItemText(id, text);
}

// The ids must come in the order red, green, blue.
void SetComponents(IPaneControls* pane, const uint32_t (&ids)[3], COLORREF color) {
  SetText(pane, ids[0], Component(GetRValue(color)));
  SetText(pane, ids[1], Component(GetGValue(color)));
  SetText(pane, ids[2], Component(GetBValue(color)));
}

void SetBlank(IPaneControls* pane, const uint32_t (&ids)[3]) {
  for (uint32_t id : ids) SetText(pane, id, kBlankText);
}

COLORREF MenuColor() { return plat::GetSysColor(plat::COLOR_MENU); }

// Compares the first `count` entries, at most 256, and leaves rgbReserved out because it carries
// no colour. A count of 0 gives true.
bool SamePalette(const std::array<RGBQUAD, 256>& a, const std::array<RGBQUAD, 256>& b, int count) {
  for (int i = 0; i < count; ++i)
    if (a[i].rgbBlue != b[i].rgbBlue || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbRed != b[i].rgbRed) return false;
  return true;
}

int PaletteEntries(img::CDib& dib) { return dib.GetHeader() ? dib.GetHeader()->GetColorCount() : 0; }

}  // namespace

IColorDialogRunner* GetColorDialogRunner() { return colorDialogRunner; }
void SetColorDialogRunner(IColorDialogRunner* runner) { colorDialogRunner = runner; }

const ui::CommandMap& CQUILLARNView::EditColorCommands() const {
  // Built on the first call and shared by all views afterwards, so it may hold member pointers but
  // no state of a single view.
  static const ui::CommandMap map(
      EditToolCommands(),
      {
          ui::On(ID_EDIT_FORE_COLOR, &CQUILLARNView::OnEditForeColor),
          ui::On(ID_EDIT_BACK_COLOR, &CQUILLARNView::OnEditBackColor),
          ui::On(ID_EDIT_SWAP_COLORS, &CQUILLARNView::OnEditSwapColors),
          ui::On(ID_EDIT_FRAME_COLOR, &CQUILLARNView::OnEditFrameColor),
          ui::OnUpdate(ID_EDIT_FORE_COLOR, &CQUILLARNView::OnUpdateForeColor),
          ui::OnUpdate(ID_EDIT_BACK_COLOR, &CQUILLARNView::OnUpdateBackColor),
          ui::OnUpdate(ID_EDIT_SWAP_COLORS, &CQUILLARNView::OnUpdateSwapColors),
          ui::OnUpdate(ID_EDIT_CURRENT_COLOR, &CQUILLARNView::OnUpdateCurrentColor),
          ui::OnUpdate(ID_EDIT_FRAME_COLOR, &CQUILLARNView::OnUpdateFrameColor),
          ui::OnUpdate(ID_EDIT_FORE_MARK, &CQUILLARNView::OnUpdateForeColorMark),
          ui::OnUpdate(ID_EDIT_BACK_MARK, &CQUILLARNView::OnUpdateBackColorMark),
      });
  return map;
}

// ---- page state ---------------------------------------------------------------------------------

BOOL CQUILLARNView::GetPageMirrorFlag() const {
  // HasCurrentDib is asked first, so that GetPage is not called when there is no current image;
  // the flag then reads FALSE.
  const CQUILLARNDoc* doc = GetDocument();
  return doc && doc->HasCurrentDib() ? doc->GetPage(doc->GetCurrentPage()).m_bMirror : FALSE;
}

BOOL CQUILLARNView::GetPageNegativeFlag() const {
  const CQUILLARNDoc* doc = GetDocument();
  return doc && doc->HasCurrentDib() ? doc->GetPage(doc->GetCurrentPage()).m_bNegative : FALSE;
}

// With no operation in progress the foreground counts as the colour in use, so its mark shows and
// the palette tool follows it.
BOOL CQUILLARNView::EditUsesForeground() const { return currentEdit_ ? currentEdit_->UsesForeground() : TRUE; }

BOOL CQUILLARNView::IsEditColorBlocked() const {
  // An operation that has started but has no shape yet is still being drawn, and its colours stay
  // locked until it has one.
  const bool drawing = currentEdit_ && currentEdit_->IsStarted() && !currentEdit_->HasShape();
  return drawing || IsToolBusy() || GetZoomDragState() != 0 ? TRUE : FALSE;
}

// ---- commands -----------------------------------------------------------------------------------

void CQUILLARNView::OnEditForeColor() { ChooseEditColor(EditColor::kFore); }
void CQUILLARNView::OnEditBackColor() { ChooseEditColor(EditColor::kBack); }
void CQUILLARNView::OnEditFrameColor() { ChooseEditColor(EditColor::kFrame); }

// The image's kind code picks the way: kind 0 flips the frame colour without a dialog, kind 4 runs
// the free colour dialog, the remaining cases of kinds 0, 1 and 2 run the palette dialog, and
// other kinds do nothing. The dialogs work with COLORREF while the document and the operation take
// pixel values, hence the ColorToValue calls before storing.
void CQUILLARNView::ChooseEditColor(EditColor which) {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return;
  // The host is null until the main frame installs itself, so it is asked for again as long as the
  // cached pointer is null.
  if (!mainFrame_) mainFrame_ = GetViewHost();
  IViewHost* host = mainFrame_;
  const int kind = dib->GetKindCode();
  const bool toolShown = host && host->IsPaletteToolShown();

  auto store = [&](int value) {
    if (which == EditColor::kFore) doc->SetForegroundValue(value);
    else if (which == EditColor::kBack) doc->SetBackgroundValue(value);
    else doc->SetFrameColorValue(value);
    // The document has the value by now, so a colour chosen with no operation in progress is still
    // kept.
    if (!currentEdit_) return;
    if (which == EditColor::kFore) currentEdit_->ChangeForeground(value);
    else if (which == EditColor::kBack) currentEdit_->ChangeBackground(value);
    else currentEdit_->ChangeFrameColor(value);
  };
  // The palette tool follows the colour the operation paints with; the frame colour never shows.
  const bool toolFollows = toolShown && which != EditColor::kFrame &&
                           (EditUsesForeground() ? which == EditColor::kFore : which == EditColor::kBack);

  if (which == EditColor::kFrame && kind == 0) {
    // Toggles between two values: 0 becomes 1 and any other value becomes 0.
    store(doc->GetFrameColorValue() ? 0 : 1);
    if (currentEdit_) Invalidate(true);
    return;
  }
  const COLORREF current = which == EditColor::kFore   ? doc->GetForegroundColor()
                           : which == EditColor::kBack ? doc->GetBackgroundColor()
                                                       : doc->GetFrameColor();
  IColorDialogRunner* runner = GetColorDialogRunner();

  if (kind == 4) {
    CColorSetterWindow* tool = host ? host->GetSetColorTool() : nullptr;
    SetColorRequest request;
    request.color = current;
    if (host) request.customColors = host->GetCustomColors();
    request.nextCustomSlot = tool ? tool->GetNextCustomSlot() : 0;
    // Stays raised until the dialog's result has been dealt with. A return added between here and
    // the reset would leave it raised and the tool window hidden.
    dialogRunning_ = TRUE;
    if (toolShown && tool) tool->ShowWindow(false);
    const int result = runner ? runner->RunSetColor(request, this) : ui::IDCANCEL;
    if (result == ui::IDOK) {
      // Custom colours are written back on OK alone, to host and tool alike so that the two agree.
      // A cancel drops the user's changes to them.
      if (host) host->SetCustomColors(request.customColors);
      if (tool) {
        tool->SetCustomColors(request.customColors);
        tool->SetNextCustomSlot(request.nextCustomSlot);
      }
      store(dib->ColorToValue(request.color));
      // The colour is read back from the document, so the tool shows what the stored value stands
      // for rather than what the dialog returned.
      if (toolFollows && tool) tool->SetColor(which == EditColor::kFore ? doc->GetForegroundColor() : doc->GetBackgroundColor());
    }
    dialogRunning_ = FALSE;
    if (toolShown && tool) tool->ShowWindow(true);
    if (currentEdit_) Invalidate(true);
    return;
  }
  if (kind != 0 && kind != 1 && kind != 2) return;

  CPaletteToolWindow* picker = host ? host->GetSelectColorTool() : nullptr;
  SelectColorRequest request;
  request.color = current;
  request.entryCount = PaletteEntries(*dib);
  request.imageKind = kind;
  request.customColors = customColors_;
  request.editAllowed = TRUE;
  // Without entries the request keeps its initial palette, and the test of entryCount below keeps
  // that from being written to the image.
  if (request.entryCount > 0) dib->GetPalette(request.palette.data());
  // The copy allows a comparison of contents below, since paletteChanged may be set although the
  // entries came back equal.
  const std::array<RGBQUAD, 256> before = request.palette;
  dialogRunning_ = TRUE;
  if (toolShown && picker) picker->ShowWindow(false);
  const int result = runner ? runner->RunSelectColor(request, this) : ui::IDCANCEL;
  if (result == ui::IDOK) {
    // A changed palette is part of the image: the page counts an edit and the document must be
    // saved, or closing would lose it without asking.
    if (which != EditColor::kFrame && request.paletteChanged && request.entryCount > 0 &&
        !SamePalette(before, request.palette, request.entryCount) && dib->SetPalette(request.palette.data())) {
      // SetPalette stands last in the condition, so an edit is counted only after it has
      // succeeded.
      ++doc->GetPage(doc->GetCurrentPage()).m_nEditCount;
      doc->SetModifiedFlag(TRUE);
    }
    // Looked up after the palette was replaced, so the index refers to the new entries.
    const int value = dib->ColorToValue(request.color);
    store(value);
    if (toolFollows && picker) picker->SelectPaletteIndex(value);
    // The whole view is repainted even without an operation, because a new palette changes the
    // look of existing pixels.
    Invalidate(true);
    customColors_ = request.customColors;
  }
  dialogRunning_ = FALSE;
  if (toolShown && picker) picker->ShowWindow(true);
}

void CQUILLARNView::OnEditSwapColors() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return;
  if (!mainFrame_) mainFrame_ = GetViewHost();
  // Both values are read crosswise before either is written: foreground 3 and background 7 become
  // 7 and 3. Writing first would lose one of them.
  const int fore = doc->GetBackgroundValue(), back = doc->GetForegroundValue();
  doc->SetForegroundValue(fore);
  doc->SetBackgroundValue(back);
  if (currentEdit_) {
    currentEdit_->SetForegroundValue(fore);
    currentEdit_->SetBackgroundValue(back);
    RECT bounds{0, 0, 0, 0};
    currentEdit_->GetBoundingRect(&bounds);
    POINT a{bounds.left, bounds.top}, b{bounds.right, bounds.bottom};
    ImageToClientRect(&a, &b);
    // The operation's bounds are client coordinates by now and get 10 pixels more on all sides:
    // corners (100, 50) and (200, 80) repaint (90, 40) to (210, 90).
    const RECT area{a.x - 10, a.y - 10, b.x + 10, b.y + 10};
    InvalidateRect(&area, true);
  }
  if (mainFrame_ && mainFrame_->IsPaletteToolShown()) {
    const COLORREF color = doc->GetForegroundColor();
    if (dib->GetKindCode() == 4) {
      if (CColorSetterWindow* tool = mainFrame_->GetSetColorTool()) tool->SetColor(color);
    } else if (CPaletteToolWindow* picker = mainFrame_->GetSelectColorTool()) {
      picker->SelectColor(color);
    }
  }
  if (IsCreated()) SetFocus();
}

// ---- update handlers ----------------------------------------------------------------------------

void CQUILLARNView::ShowEditColor(EditColor which, ui::CommandState& state, const uint32_t (&texts)[3]) {
  // Any `which` other than kFore is taken as the background. While the main window is minimised
  // the swatch turns neutral and the texts are left as they are; without a document or image the
  // texts are blanked too.
  if (!mainFrame_) mainFrame_ = GetViewHost();
  IPaneControls* pane = mainFrame_ ? mainFrame_->GetPaneControls(state.id) : nullptr;
  if (mainFrame_ && mainFrame_->IsMainWindowIconic()) {
    state.Enable(false);
    if (pane) pane->SetSwatchColor(state.id, MenuColor());
    return;
  }
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) {
    state.Enable(false);
    if (pane) pane->SetSwatchColor(state.id, MenuColor());
    SetBlank(pane, texts);
    return;
  }
  // An image of kind 0 still shows its colour, but the button is greyed.
  state.Enable(dib->GetKindCode() != 0 && !IsEditColorBlocked());
  const COLORREF color = which == EditColor::kFore ? doc->GetForegroundColor() : doc->GetBackgroundColor();
  if (pane) pane->SetSwatchColor(state.id, color);
  SetComponents(pane, texts, color);
}

void CQUILLARNView::OnUpdateForeColor(ui::CommandState& state) {
  static const uint32_t texts[3] = {ID_EDIT_FORE_RED, ID_EDIT_FORE_GREEN, ID_EDIT_FORE_BLUE};
  ShowEditColor(EditColor::kFore, state, texts);
}

void CQUILLARNView::OnUpdateBackColor(ui::CommandState& state) {
  static const uint32_t texts[3] = {ID_EDIT_BACK_RED, ID_EDIT_BACK_GREEN, ID_EDIT_BACK_BLUE};
  ShowEditColor(EditColor::kBack, state, texts);
}

void CQUILLARNView::OnUpdateSwapColors(ui::CommandState& state) {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  const bool iconic = mainFrame_ && mainFrame_->IsMainWindowIconic();
  // Unlike the two colour buttons, swapping stays available for kind 0.
  state.Enable(!iconic && GetCurrentDib() && !IsEditColorBlocked());
}

void CQUILLARNView::OnUpdateCurrentColor(ui::CommandState& state) {
  static const uint32_t texts[3] = {ID_EDIT_CURRENT_RED, ID_EDIT_CURRENT_GREEN, ID_EDIT_CURRENT_BLUE};
  if (!mainFrame_) mainFrame_ = GetViewHost();
  IPaneControls* pane = mainFrame_ ? mainFrame_->GetPaneControls(state.id) : nullptr;
  // This control merely displays the colour under the mouse, so each update disables it.
  state.Enable(false);
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (dib && pane) {
    // Kind 4 pixels hold a colour and no palette index, so the index and its label are hidden.
    const bool indexed = dib->GetKindCode() != 4;
    pane->ShowItem(ID_EDIT_CURRENT_INDEX_LABEL, indexed);
    pane->ShowItem(ID_EDIT_CURRENT_INDEX, indexed);
  }
  // The mouse over the image: inside the client and on a pixel of the page.
  bool over = false;
  if (dib && IsCreated()) {
    const POINT client = ScreenToClient(ui::CursorPos());
    const RECT c = GetClientRect();
    const POINT image = ClientToImage(client.x, client.y);
    // Upper bounds are exclusive: in an image 100 wide, x 99 is over the page and x 100 is not.
    // Negative image coordinates arise beside a page that is centred in the window.
    over = client.x >= c.left && client.x < c.right && client.y >= c.top && client.y < c.bottom && image.x >= 0 &&
           image.y >= 0 && image.x < dib->GetWidth() && image.y < dib->GetHeight();
  }
  if ((mainFrame_ && mainFrame_->IsMainWindowIconic()) || !over || !doc) {
    if (pane) pane->SetSwatchColor(state.id, MenuColor());
    SetBlank(pane, texts);
    SetText(pane, ID_EDIT_CURRENT_INDEX, kBlankText);
    return;
  }
  // The value comes from the document, not from the pixel at `image`; the position computed above
  // merely decides whether it is shown.
  const int value = doc->GetPickedValue();
  const COLORREF color = dib->ValueToColor(value);
  if (pane) pane->SetSwatchColor(state.id, color);
  SetComponents(pane, texts, color);
  SetText(pane, ID_EDIT_CURRENT_INDEX, PaletteEntries(*dib) > 0 ? Component(value) : kBlankText);
}

void CQUILLARNView::OnUpdateFrameColor(ui::CommandState& state) {
  static const uint32_t texts[3] = {ID_EDIT_FRAME_RED, ID_EDIT_FRAME_GREEN, ID_EDIT_FRAME_BLUE};
  static const uint32_t labels[4] = {ID_EDIT_FRAME_LABEL, ID_EDIT_FRAME_RED_LABEL, ID_EDIT_FRAME_GREEN_LABEL,
                                     ID_EDIT_FRAME_BLUE_LABEL};
  if (!mainFrame_) mainFrame_ = GetViewHost();
  IPaneControls* pane = mainFrame_ ? mainFrame_->GetPaneControls(state.id) : nullptr;
  // Visits eight controls: the swatch, four labels and three texts.
  auto all = [&](auto f) {
    f(state.id);
    for (uint32_t id : labels) f(id);
    for (uint32_t id : texts) f(id);
  };
  auto showAll = [&](bool show) {
    state.Show(show);
    if (pane) all([&](uint32_t id) { pane->ShowItem(id, show); });
  };
  auto disabled = [&](bool labelsToo) {
    state.Enable(false);
    if (!pane) return;
    pane->SetSwatchColor(state.id, MenuColor());
    SetBlank(pane, texts);
    for (uint32_t id : texts) pane->EnableItem(id, false);
    if (labelsToo)
      for (uint32_t id : labels) pane->EnableItem(id, false);
  };
  CQUILLARNDoc* doc = GetDocument();
  if ((mainFrame_ && mainFrame_->IsMainWindowIconic()) || !currentEdit_ || !doc || !GetCurrentDib()) {
    // With no operation the labels keep their enabled state, and everything is shown so that an
    // earlier hiding is undone.
    disabled(false);
    showAll(true);
    return;
  }
  const int caps = currentEdit_->capabilities;
  if (IsEditColorBlocked() || !(caps & kCapFrame)) {
    disabled(true);
  } else {
    state.Enable(true);
    if (pane) {
      const COLORREF color = doc->GetFrameColor();
      pane->SetSwatchColor(state.id, color);
      all([&](uint32_t id) {
        if (id != state.id) pane->EnableItem(id, true);
      });
      SetComponents(pane, texts, color);
    }
  }
  // An operation with kCapLeaderType hides the controls whichever branch ran above; one without it
  // shows them again.
  showAll(!(caps & kCapLeaderType));
}

void CQUILLARNView::OnUpdateForeColorMark(ui::CommandState& state) {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  const bool iconic = mainFrame_ && mainFrame_->IsMainWindowIconic();
  // The background mark uses the opposite test, so exactly one of the two shows unless the main
  // window is minimised, when neither does.
  const bool show = !iconic && EditUsesForeground();
  state.Show(show);
  if (IPaneControls* pane = mainFrame_ ? mainFrame_->GetPaneControls(state.id) : nullptr) pane->ShowItem(state.id, show);
}

void CQUILLARNView::OnUpdateBackColorMark(ui::CommandState& state) {
  if (!mainFrame_) mainFrame_ = GetViewHost();
  const bool iconic = mainFrame_ && mainFrame_->IsMainWindowIconic();
  const bool show = !iconic && !EditUsesForeground();
  state.Show(show);
  if (IPaneControls* pane = mainFrame_ ? mainFrame_->GetPaneControls(state.id) : nullptr) pane->ShowItem(state.id, show);
}

}  // namespace kelda
