#pragma once
// Views draw into a backing store: a 32-bit bitmap of the raster graphics of the client size.
// OnDraw repaints what was invalidated into it; WindowDC draws into it at any moment (rubber
// bands and XOR previews drawn twice restore it exactly); the widget's paint only copies it to
// the screen. ScrollWindow shifts the store.
//
// The raster contexts have no viewport origin: a ScrollView's OnDraw offsets its figures by
// GetScrollPosition itself.

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Command.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/Window.h"

namespace ui {

class Document;
class MdiChild;

// What a print job tells the view about the page being printed.
struct PrintInfo {
  unsigned m_nCurPage = 1;
  bool m_bContinuePrinting = true;
  // The print dialog's data and the page's drawing rectangle (logical units).
  PrintDialogData m_pd;
  RECT m_rectDraw{0, 0, 0, 0};
};

class View : public Window, public CommandTarget {
 public:
  View();
  ~View() override;

  bool Create(Window* parent, const RECT& rect, uint32_t style, uint32_t id);

  Document* GetDocument() const { return document_; }
  // Adds the view to the document (and removes it from the previous one).
  void SetDocument(Document* doc);
  // The document's side of AddView and RemoveView.
  void SetDocumentPointer(Document* doc) { document_ = doc; }
  // The child frame the view lives in (null outside one).
  MdiChild* GetParentFrame() const { return frame_; }
  void SetParentFrame(MdiChild* frame) { frame_ = frame; }

  // Runs before every OnDraw (info null on the screen): a view that scrolls computes where its
  // figures go, since the raster contexts have no viewport origin.
  virtual void OnPrepareDC(plat::HDC dc, PrintInfo* info = nullptr);
  virtual void OnDraw(plat::HDC dc) = 0;
  // Default: invalidate the whole view.
  virtual void OnUpdate(View* sender, intptr_t hint, void* object);
  virtual void OnInitialUpdate();
  // Default: fill the invalid bounds with white. True when erased.
  virtual bool OnEraseBkgnd(plat::HDC dc);
  virtual void OnActivateView(bool activate, View* activated, View* deactivated);

  // The store's context, to draw into at any moment; the widget shows it at its next paint.
  plat::HDC WindowDC();
  const plat::CBitmap& BackingStore() const { return *store_; }
  // The bounds of the region being repainted while OnDraw runs.
  RECT ClipBox() const { return clip_; }

  void Invalidate(bool erase = true) override;
  void InvalidateRect(const RECT* rect, bool erase = true) override;
  // Repaints what is invalid into the store now and shows it.
  void UpdateWindow() override;
  // Shifts the store by (dx, dy); the uncovered strips are invalidated unless told not to.
  void ScrollWindow(int dx, int dy, bool invalidate = true);
  // Runs OnDraw over the invalid region, if any.
  void PaintPending();
  bool HasInvalid() const { return invalid_; }

  bool Paint(QEvent* event) override;

 protected:
  void Resized() override;
  // Gives the store the client's size (after the window's scroll bars came or went).
  void FitStore();
  // A button down makes the view its frame's active view first.
  void WindowProc(Message& msg) override;

 private:
  void MakeStore(int width, int height);
  void AddInvalid(const RECT& r, bool erase);

  Document* document_ = nullptr;
  MdiChild* frame_ = nullptr;
  plat::UniqueDC dc_;
  plat::UniqueBitmap store_;
  // RECT is packed (a record type): aligned here, so that the raster calls may take its address.
  alignas(4) RECT invalidRect_{0, 0, 0, 0};
  alignas(4) RECT clip_{0, 0, 0, 0};
  bool invalid_ = false;
  bool erase_ = false;
};

// A view larger than its window: scroll sizes, the viewport origin and the window's scroll bars.
class ScrollView : public View {
 public:
  // Page and line of 0: a tenth of the client and a tenth of the page.
  void SetScrollSizes(SIZE total, SIZE page = {0, 0}, SIZE line = {0, 0});
  SIZE GetTotalSize() const { return total_; }
  POINT GetScrollPosition() const;
  // Shifts the store and moves the bars; the strip that comes into view is repainted.
  void ScrollToPosition(POINT pt);

  void OnHScroll(uint32_t code, int pos) override;
  void OnVScroll(uint32_t code, int pos) override;
  bool OnMouseWheel(uint32_t flags, int delta, POINT pt) override;
  void OnSize(uint32_t type, int cx, int cy) override;

 protected:
  void UpdateBars();

 private:
  int Scrolled(int bar, uint32_t code, int pos) const;
  SIZE total_{0, 0};
  SIZE page_{0, 0};
  SIZE line_{0, 0};
};

}  // namespace ui
