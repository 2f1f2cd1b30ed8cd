// The palette tool of the main frame: which of its two windows shows, where, and for which main
// view; and the neutral state of the colour and edit-tool panes while no image window takes
// their ids.

#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "frame/ColorSwatch.h"
#include "frame/MainFrame.h"
#include "image/Dib.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/View.h"

namespace kelda {

namespace {

// Image kind that goes to the set-colour window. Kinds 0, 1 and 2 go to the select-colour window,
// and a view without a page yields -1, which matches neither group.
constexpr int kFullColor = 4;

// The image kind of the view's current page; -1 without one.
int PageKindOf(const CQUILLARNView& view) {
  const CQUILLARNDoc* doc = view.GetDocument();
  if (!doc || !doc->HasCurrentDib()) return -1;
  return doc->GetPage(doc->GetCurrentPage()).m_pDib->GetKindCode();
}

// The page's palette; empty for an image without one.
std::vector<RGBQUAD> PaletteOf(const CQUILLARNView& view) {
  CQUILLARNDoc* doc = view.GetDocument();
  if (!doc || !doc->HasCurrentDib()) return {};
  img::CDib* dib = doc->GetPage(doc->GetCurrentPage()).m_pDib.get();
  img::CBmpHeader* header = dib->GetHeader();
  const int bytes = header ? header->GetPaletteSize() : 0;
  if (bytes <= 0) return {};
  // The header gives the palette's size in bytes, so 1024 bytes make 256 entries of four bytes.
  // GetPalette then fills the buffer, which must be sized beforehand.
  std::vector<RGBQUAD> palette(static_cast<size_t>(bytes) / sizeof(RGBQUAD));
  if (!dib->GetPalette(palette.data())) return {};
  return palette;
}

// The control of the pane with that id as a colour swatch (null when it is none).
IColorSwatch* SwatchOf(ui::Dialog& pane, uint32_t id) {
  // dynamic_cast hands a null pointer through as null, so callers need one test for both a missing
  // adopter and a control of another class.
  return dynamic_cast<IColorSwatch*>(ui::Window::AdopterOf(pane.Item(id)));
}

// The neutral-state steps on the pane's controls.
class Neutral {
 public:
  // The pane may be null. Each step tests for that and returns the object unchanged, so the
  // handlers can chain steps without a test of their own; ids the pane lacks are skipped in the
  // same way.
  explicit Neutral(ui::CommandState& state) : pane_(state.Pane()) {}
  // Three blanks, written only when the control shows something else.
  Neutral& Blank(std::initializer_list<uint32_t> ids) {
    if (!pane_) return *this;
    for (uint32_t id : ids)
      if (pane_->HasItem(id) && pane_->GetItemText(id) != kBlank) pane_->SetItemText(id, kBlank);
    return *this;
  }
  Neutral& Disable(std::initializer_list<uint32_t> ids) {
    if (!pane_) return *this;
    for (uint32_t id : ids)
      if (pane_->HasItem(id)) pane_->EnableItem(id, false);
    return *this;
  }
  Neutral& Show(std::initializer_list<uint32_t> ids, bool show) {
    if (!pane_) return *this;
    for (uint32_t id : ids)
      if (pane_->HasItem(id)) pane_->ShowItem(id, show);
    return *this;
  }
  // Disabled, and shown or hidden.
  Neutral& Off(std::initializer_list<uint32_t> ids, bool show) { return Disable(ids).Show(ids, show); }
  Neutral& MenuColor(uint32_t id) {
    if (!pane_) return *this;
    // No HasItem test is made here: a control that is no swatch comes back from SwatchOf as null
    // and is left alone.
    if (IColorSwatch* swatch = SwatchOf(*pane_, id)) swatch->SetColor(plat::GetSysColor(plat::COLOR_MENU));
    return *this;
  }
  ui::Dialog* Pane() const { return pane_; }

 private:
  static constexpr const char* kBlank = "   ";
  ui::Dialog* pane_;
};

}  // namespace

// ---- the palette tool ---------------------------------------------------------------------------

CQUILLARNView* CMainFrame::GetActiveMainView() const {
  // Null has two causes: no child window is active, or the active child's view is of another
  // class. ShowPaletteTool treats both as a tool without a view.
  ui::MdiChild* child = MDIGetActive();
  return child ? dynamic_cast<CQUILLARNView*>(child->GetActiveView()) : nullptr;
}

// Both tool windows share the one place in m_ptPaletteTool. It is taken before the window goes, so
// that whichever window shows next opens at the same spot. The visibility test keeps a window that
// is already hidden from overwriting the place with an outdated one.
void CMainFrame::HidePaletteWindow(CPaletteToolWindow* window) {
  if (!window || !window->IsWindowVisible()) return;
  const RECT r = window->GetWindowRect();
  m_ptPaletteTool = POINT{r.left, r.top};
  window->ShowWindow(false);
}

// Decides in a fixed order: a view that goes, a tool switched off, no view, the tool's own view
// with a fitting window, and last a refill for another view or image kind. With attach false the
// view is leaving. Where windows change over, one is hidden before the other shows, because hiding
// records the position that showing uses.
void CMainFrame::UpdatePaletteTool(CQUILLARNView* view, BOOL attach) {
  CPaletteToolWindow* picker = m_pSelectColorTool.get();
  CPaletteToolWindow* setter = m_pSetColorTool.get();
  // A view inside an editing operation's settings dialog keeps the tool as it is.
  if (view && view->IsDialogRunning()) return;
  // A view that goes lets the window of its page's kind go; when it was the tool's, the tool
  // goes on without a view.
  if (view && !attach) {
    // The window is chosen by the kind of the page the view shows now. Clearing view here sends
    // the rest of the method down the branch without a view, so the tool stays on screen but no
    // longer points to the leaving view.
    CPaletteToolWindow* fits = PageKindOf(*view) == kFullColor ? setter : picker;
    if (fits && fits->SetView(view, false) && view == m_pPaletteToolView) {
      m_pPaletteToolView = nullptr;
      view = nullptr;
    }
  }
  // A window that is already visible is not moved, so it stays where the user dragged it.
  auto showAtPlace = [this](CPaletteToolWindow* window) {
    if (!window || window->IsWindowVisible()) return;
    window->SetPosition(m_ptPaletteTool);
    window->ShowWindow(true);
  };

  // The flag is set by the callers before they come here. HidePaletteWindow accepts a null or
  // hidden window, so the else branch needs no test.
  if (!m_bPaletteToolShown) {
    if (picker && picker->IsWindowVisible())
      HidePaletteWindow(picker);
    else
      HidePaletteWindow(setter);
    return;
  }
  // Without a view there is no page palette to pick from, so the select-colour window goes and the
  // set-colour window stays up, detached from any view.
  if (!view) {
    HidePaletteWindow(picker);
    if (setter) {
      showAtPlace(setter);
      setter->SetView(nullptr, true);
    }
    m_pPaletteToolView = nullptr;
    return;
  }

  const int kind = PageKindOf(*view);
  CQUILLARNDoc* doc = view->GetDocument();
  const COLORREF fore = doc ? doc->GetForegroundColor() : RGB(0, 0, 0);
  // Stays true unless the tool already serves this view with the right window. Skipping the refill
  // then keeps the selection and the palette the window holds.
  bool refill = true;
  // Same view as before: only a page of another kind forces a refill. If the page goes from kind 1
  // to kind 2, the picker's mode 1 no longer matches and everything is loaded again; from 1 to 1
  // the picker is at most shown again.
  if (view == m_pPaletteToolView) {
    if (kind == kFullColor) {
      HidePaletteWindow(picker);
      if (setter && !setter->IsWindowVisible()) {
        // Colour, place and view are set while the window is still hidden, so it appears complete.
        setter->SetColor(fore);
        setter->SetPosition(m_ptPaletteTool);
        setter->SetView(view, true);
        setter->ShowWindow(true);
      }
      refill = false;
    } else if (picker && kind == picker->GetMode()) {
      HidePaletteWindow(setter);
      if (!picker->IsWindowVisible()) {
        picker->SetColor(fore);
        picker->SetPosition(m_ptPaletteTool);
        picker->ShowWindow(true);
      }
      refill = false;
    }
  }
  if (refill) {
    // A leaving view that was not the tool's changes nothing in the windows; the focus goes back
    // to the view the tool still serves.
    if (!attach) {
      if (m_pPaletteToolView && !m_pPaletteToolView->HasFocus()) m_pPaletteToolView->SetFocus();
      return;
    }
    m_pPaletteToolView = view;
    if (kind == kFullColor) {
      if (setter) {
        setter->SetMode(kFullColor);
        setter->SetColor(fore);
        setter->SetView(view, true);
      }
      HidePaletteWindow(picker);
      showAtPlace(setter);
    } else if (kind == 0 || kind == 1 || kind == 2) {
      if (picker) {
        // Empty when the image has no palette, in which case the picker gets a colour count of 0.
        const std::vector<RGBQUAD> palette = PaletteOf(*view);
        picker->SetColor(fore);
        picker->SetColorCount(static_cast<int>(palette.size()));
        picker->SetSelection(0, 0);
        // This mode is what the same-view test above compares with the page's kind on the next
        // call.
        picker->SetMode(kind);
        picker->SetPalette(palette);
        picker->SetView(view, true);
      }
      HidePaletteWindow(setter);
      showAtPlace(picker);
    } else {
      // For a kind such as -1 neither window is touched and the focus stays where it is.
      return;
    }
  }
  // Showing a tool window can take the focus, so it is handed back to the image view; the test
  // avoids setting it twice.
  if (!view->HasFocus()) view->SetFocus();
}

// The flag is written first because UpdatePaletteTool reads it to decide between showing and
// hiding. Both directions therefore run through the same call.
void CMainFrame::ShowPaletteTool(bool show) {
  m_bPaletteToolShown = show ? TRUE : FALSE;
  if (!m_pSelectColorTool || !m_pSetColorTool) return;
  if (CQUILLARNView* view = GetActiveMainView()) {
    // While the view reports a zoom drag or suppressed edit drawing, the windows are left alone
    // and the user hears a beep.
    if (view->GetZoomDragState() || view->IsEditDrawSuppressed()) {
      ui::Beep(ui::MB_ICONEXCLAMATION);
      return;
    }
    UpdatePaletteTool(view, TRUE);
    return;
  }
  UpdatePaletteTool(nullptr, TRUE);
}

// Hides directly instead of going through UpdatePaletteTool, so it needs no active view, moves no
// focus and is not held up by a zoom drag. The tool's view stays recorded.
void CMainFrame::HidePaletteTool() {
  m_bPaletteToolShown = FALSE;
  if (m_pSelectColorTool && m_pSelectColorTool->IsWindowVisible())
    HidePaletteWindow(m_pSelectColorTool.get());
  else
    HidePaletteWindow(m_pSetColorTool.get());
}

void CMainFrame::OnTogglePaletteTool() { ShowPaletteTool(!m_bPaletteToolShown); }

void CMainFrame::OnUpdateTogglePaletteTool(ui::CommandState& state) {
  state.Enable(true);
  state.SetCheck(m_bPaletteToolShown ? 1 : 0);
}

// ---- the panes without an image window ----------------------------------------------------------

void CMainFrame::OnUpdateNeutralForeColor(ui::CommandState& state) {
  // The state acts on the command's own control; the other controls of the group are reached by id
  // through the pane.
  state.Enable(false);
  Neutral(state)
      .MenuColor(ID_COLOR_FOREGROUND)
      .Blank({ID_COLOR_FORE_R, ID_COLOR_FORE_G, ID_COLOR_FORE_B})
      .Show({ID_COLOR_FORE_EXTRA}, false);
}

void CMainFrame::OnUpdateNeutralBackColor(ui::CommandState& state) {
  state.Enable(false);
  Neutral(state)
      .MenuColor(ID_COLOR_BACKGROUND)
      .Blank({ID_COLOR_BACK_R, ID_COLOR_BACK_G, ID_COLOR_BACK_B})
      .Show({ID_COLOR_BACK_EXTRA}, false);
}

void CMainFrame::OnUpdateNeutralCurrentColor(ui::CommandState& state) {
  state.Enable(false);
  Neutral(state)
      .MenuColor(ID_COLOR_CURRENT)
      .Blank({ID_COLOR_CURRENT_R, ID_COLOR_CURRENT_G, ID_COLOR_CURRENT_B, ID_COLOR_INDEX})
      .Show({ID_COLOR_INDEX_LABEL}, false);
}

void CMainFrame::OnUpdateNeutralTransparent(ui::CommandState& state) {
  state.Enable(false);
  Neutral(state)
      .Blank({ID_EDIT_TOLERANCE, ID_EDIT_OPACITY})
      .Disable({ID_EDIT_TOLERANCE, ID_EDIT_TOLERANCE_LABEL, ID_EDIT_TOLERANCE_SPIN, ID_EDIT_OPACITY,
                ID_EDIT_OPACITY_LABEL, ID_EDIT_OPACITY_SPIN, ID_EDIT_TRANSPARENT_2, ID_EDIT_TRANSPARENT_3,
                ID_EDIT_TRANSPARENT_4});
}

void CMainFrame::OnUpdateNeutralLineWidth(ui::CommandState& state) {
  state.Enable(false);
  state.Show(true);
  // Line width and frame width are alternatives here: the line controls are shown but disabled,
  // while the frame controls are hidden.
  Neutral(state)
      .Blank({ID_EDIT_LINE_WIDTH})
      .Disable({ID_EDIT_LINE_WIDTH_LABEL, ID_EDIT_LINE_WIDTH_SPIN, ID_EDIT_FRAME_WIDTH, ID_EDIT_FRAME_WIDTH_SPIN})
      .Show({ID_EDIT_LINE_WIDTH_LABEL, ID_EDIT_LINE_WIDTH_SPIN}, true)
      .Show({ID_EDIT_FRAME_WIDTH_LABEL, ID_EDIT_FRAME_WIDTH, ID_EDIT_FRAME_WIDTH_SPIN}, false);
}

void CMainFrame::OnUpdateNeutralGradient(ui::CommandState& state) {
  state.Enable(false);
  state.Show(true);
  Neutral(state)
      .Blank({ID_EDIT_GRADIENT_WIDTH})
      .Off({ID_EDIT_GRADIENT_WIDTH, ID_EDIT_GRADIENT_LABEL, ID_EDIT_GRADIENT_SPIN}, true);
}

void CMainFrame::OnUpdateNeutralReverseGradient(ui::CommandState& state) {
  state.Enable(false);
  state.Show(true);
}

void CMainFrame::OnUpdateNeutralFlatWidth(ui::CommandState& state) {
  state.Enable(false);
  state.Show(true);
  Neutral(state)
      .Blank({ID_EDIT_FLAT_WIDTH})
      .Off({ID_EDIT_FLAT_WIDTH_LABEL, ID_EDIT_FLAT_WIDTH_SPIN}, true);
}

void CMainFrame::OnUpdateNeutralShape(ui::CommandState& state) {
  state.Enable(false);
  state.Show(true);
  Neutral(state)
      .Off({ID_EDIT_SHAPE_LABEL, ID_EDIT_SHAPE_2, ID_EDIT_SHAPE_3, ID_EDIT_SHAPE_4}, true);
}

void CMainFrame::OnUpdateNeutralFrameColor(ui::CommandState& state) {
  // The button's own enabled state is the framework's.
  state.Show(true);
  Neutral(state)
      .MenuColor(ID_EDIT_FRAME_COLOR)
      .Blank({ID_EDIT_FRAME_R, ID_EDIT_FRAME_G, ID_EDIT_FRAME_B})
      .Off({ID_EDIT_FRAME_COLOR_LABEL, ID_EDIT_FRAME_R, ID_EDIT_FRAME_G, ID_EDIT_FRAME_B, ID_EDIT_FRAME_R_LABEL,
            ID_EDIT_FRAME_G_LABEL, ID_EDIT_FRAME_B_LABEL},
           true);
}

// The whole leader group is hidden, yet the box is still set to the frame's leader type, so it
// holds the right entry if it is shown later.
void CMainFrame::OnUpdateNeutralLeaderType(ui::CommandState& state) {
  state.Enable(false);
  state.Show(false);
  Neutral neutral(state);
  if (ui::Dialog* pane = neutral.Pane(); pane && pane->HasItem(ID_EDIT_LEADER_TYPE)) {
    // The search goes by item data, not by row. With the data 0, 1, 2 and a leader type of 2, row
    // 2 is selected; a type that no row carries leaves -1, which means no selection.
    int match = -1;
    for (int i = 0; i < pane->GetItemCount(ID_EDIT_LEADER_TYPE); ++i)
      if (pane->GetItemData(ID_EDIT_LEADER_TYPE, i) == m_nLeaderType) {
        match = i;
        break;
      }
    pane->SetItemSel(ID_EDIT_LEADER_TYPE, match);
  }
  neutral.Off({ID_EDIT_LEADER_TYPE_LABEL, ID_EDIT_LEADER_HEIGHT_LABEL, ID_EDIT_LEADER_HEIGHT, ID_EDIT_LEADER_HEIGHT_SPIN,
               ID_EDIT_LEADER_WIDTH_LABEL, ID_EDIT_LEADER_WIDTH, ID_EDIT_LEADER_WIDTH_SPIN},
              false);
}

}  // namespace kelda
