#pragma once
// The main image view: the current page of its document, zoomed and scrolled, and the command
// target of what is done to a page. Overlays (rubber bands, edit previews, tool markers) are
// drawn with XOR-type operations over the picture; a repaint or scroll erases them first and
// draws them again afterwards, so that none is ever doubled or left behind.

#include <cstdint>
#include <memory>

#include "app/CommandIds.h"
#include "app/ZoomView.h"
#include "platform/raster/Gdi.h"

namespace kelda {

class CVEdit;
class IViewHost;

// Update hints of the image document's views.
enum : intptr_t {
  kHintPageNumber = 0,
  kHintPageChanged = 33000,
  kHintDisplayChanged = 33290,
};

// Display commands of the main view under the names of its zoom code (the others are
// CommandIds.h's).
enum : uint32_t {
  ID_VIEW_ZOOM_FIT = ID_VIEW_FIT,
  ID_VIEW_ZOOM_1_16 = 33005,
  ID_VIEW_ZOOM_1_1 = ID_VIEW_ONE_TO_ONE,
  ID_VIEW_ZOOM_4 = 33011,
};

class CQUILLARNView : public CZoomView {
 public:
  CQUILLARNView();
  ~CQUILLARNView() override;

  const ui::CommandMap& Commands() const override;

  // The window with the view's style and class.
  bool Create(ui::Window* parent, const RECT& rect, uint32_t id = 0xE900);
  void PreCreateWindow(uint32_t& style);

  // ---- framework overrides ----
  bool PreTranslateMessage(ui::Message& msg) override;
  void OnPrepareDC(plat::HDC dc, ui::PrintInfo* info = nullptr) override;
  void OnInitialUpdate() override;
  void OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  void OnDraw(plat::HDC dc) override;
  void OnZoomChanged() override;
  bool OnEraseBkgnd(plat::HDC dc) override;

  void OnHScroll(uint32_t code, int pos) override;
  void OnVScroll(uint32_t code, int pos) override;
  bool OnMouseWheel(uint32_t flags, int delta, POINT pt) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void OnSize(uint32_t type, int cx, int cy) override;

  // ---- this view's own ----
  void UpdatePageNumber();
  void HideOverlays(BOOL hide);
  // No palette display here: nothing is ever realised.
  int RealizePagePalette(BOOL background);
  RECT GetVisibleImageRect() const;
  BOOL IsActive() const { return active_; }
  POINT GetLastMousePoint() const { return lastMouse_; }

  // ---- zoom commands ----
  // Printing (QUILLARNViewPrint.cpp): the print dialog or straight to the kept printer, and the
  // page setup of the current page.
  void OnFilePrint();
  void OnFilePrintDirect();
  void OnFilePrintSetup();
  BOOL PrintDocument(BOOL showDialog);

  void OnViewZoomFit();
  void OnViewZoomIn();
  void OnViewZoomOut();
  void OnViewZoom1To1();
  void OnViewZoomFactor(uint32_t id);
  void OnUpdateViewZoomIn(ui::CommandState& state);
  void OnUpdateViewZoomOut(ui::CommandState& state);
  void OnUpdateViewZoom1To1(ui::CommandState& state);
  void OnUpdateViewZoomFactor(ui::CommandState& state);
  void OnUpdateIndicatorPosition(ui::CommandState& state);
  void OnUpdateIndicatorZoom(ui::CommandState& state);
  void OnUpdateIndicatorPage(ui::CommandState& state);
  static double FactorOfCommand(uint32_t id);

  // ---- what the Tool-menu commands and the editing operations provide ----
  BOOL IsToolBusy() const;
  BOOL IsLoupeShown() const { return loupeShown_; }
  BOOL IsEditDrawSuppressed() const { return FALSE; }
  void CancelToolStep(BOOL cancelAll);
  void DrawToolMarkers(int flag, plat::HDC dc, const POINT* origin, const RECT* clip, const double* zoom);
  void DrawMergePreview(plat::HDC dc);
  BOOL HasCurrentEdit() const { return currentEdit_ != nullptr; }
  BOOL IsEditInProgress() const;
  void DrawCurrentEdit(int flag, plat::HDC dc, const POINT* origin, const RECT* clip, BOOL flag2);
  void EndCurrentEdit();
  // What the file commands ask first: a complete edit shape is committed (TRUE when there was
  // one), then whether an interaction is under way that they must not break (an edit shape being
  // drawn, a Tool-menu step, a zoom rectangle dragged, the loupe).
  BOOL EndCompleteEdit();
  BOOL IsInteractionBusy() const;
  // The editing commands make the view's current operation (owned) of an edit kind.
  void SetCurrentEdit(std::unique_ptr<CVEdit> edit, int editKind);
  int GetEditKind() const { return editKind_; }
  int GetToolState() const { return toolState_; }
  BOOL IsDialogRunning() const { return dialogRunning_; }
  void SetDialogRunning(BOOL on) { dialogRunning_ = on; }

  // ---- page commands (QUILLARNViewPage.cpp) ----
  void OnPagePrev();
  void OnPageNext();
  void OnPageFirst();
  void OnPageLast();
  void OnPageGoto();
  void OnPageJump();
  void OnPageCut();
  void OnPageCopy();
  void OnPageInsertScan();
  void OnPageInsertFile();
  void OnPageAppendScan();
  void OnPageAppendFile();
  void OnPagePasteBefore();
  void OnPagePasteAfter();
  void OnPagePasteNew();
  void OnPageDelete();
  void OnPageSave();
  void OnPageConvert();
  void OnUpdatePageCommand(ui::CommandState& state);
  // The current page's image taken again and fitted, the page number and the other views
  // refreshed, and the palette tool (when shown) filled for this view.
  void ShowNewPage(BOOL refreshPaletteTool = TRUE);

  // ---- the display tools' links (their issue fills them) ----
  void RefreshBirdsEye() {}
  void UpdateMagnifier() {}

 private:
  // Each zoom command: refusals, wait cursor, overlays around the change, window updated.
  bool RefuseDuringStroke() const;
  template <class Change>
  void RunZoom(bool hideOverlays, Change change);
  // Paints the picture for the update region on `dc` (a scratch surface the size of the client).
  void DrawPicture(plat::HDC dc, const RECT& clip);
  void EraseOverlaysForScroll(bool& hidden);
  void RedrawOverlaysAfterScroll(bool hidden);
  bool IsFrameIconic() const;
  // The page commands' entries, chained before the view's own.
  const ui::CommandMap& PageCommands() const;
  // A complete edit shape ended, then FALSE (after a beep) while an interaction is under way.
  BOOL PassBusyCheck();
  // The page at index becomes current, selected alone and shown.
  void GoAndShow(int index);
  // Commit of the current page with clearing (message on failure), its kept image dropped.
  BOOL CommitCurrentPage(uint32_t failureMessage);
  // Every selected page committed with clearing and its kept image dropped (message on failure).
  BOOL CommitSelectedPages(uint32_t failureMessage);
  // After a commit: the view repainted and the other views updated.
  void RepaintAfterCommit();
  // The current page committed as CommitCurrentPage, then repainted.
  BOOL CommitAndRepaint(uint32_t failureMessage);
  // The current page selected alone and shown.
  void ShowCurrentAlone();
  void InsertFiles(BOOL after);
  void InsertScan(BOOL after);
  void PastePagesAt(BOOL after);
  // The installed host (null when there is none).
  IViewHost* Host();
  // The current page's size taken again and fitted; without a page the view keeps size 0.
  void TakePageSize();

  BOOL active_ = FALSE;
  BOOL birdsEyeShown_ = FALSE;
  POINT lastMouse_{0, 0};
  BOOL cursorClipped_ = FALSE;
  BOOL dialogRunning_ = FALSE;
  BOOL leftButtonDown_ = FALSE;
  BOOL rightCaptured_ = FALSE;
  int toolState_ = 0;
  int pagesAcross_ = 1;
  int pagesDown_ = 1;
  BOOL rapidView_ = FALSE;
  BOOL loupeMode_ = FALSE;
  BOOL loupeShown_ = FALSE;
  double loupeMagnification_ = 2.0;
  BOOL panMode_ = FALSE;
  BOOL panDragging_ = FALSE;
  BOOL overlaysHidden_ = FALSE;
  BOOL overlaysErased_ = FALSE;
  int editKind_ = 0;
  std::unique_ptr<CVEdit> currentEdit_;
  std::unique_ptr<CVEdit> pendingEdit_;
  COLORREF backgroundBrush_ = RGB(192, 192, 192);
  int translucency_ = 50;
  int gradientWidth_ = 50;
  int flatWidth_ = 25;
  IViewHost* mainFrame_ = nullptr;
  // Where OnDraw paints while overlays are shown, before the update region is copied into the
  // store: the raster contexts do not clip to a region, and XOR overlays outside it must stay.
  // The context goes first, so that the bitmap is no longer selected when it is deleted.
  plat::UniqueBitmap paintBitmap_;
  plat::UniqueDC paintDC_;
};

}  // namespace kelda
