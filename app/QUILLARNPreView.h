#pragma once
// The page thumbnail view: the left pane of a document window, a scrolling grid with one cell per
// page of the document, each showing the page's thumbnail and number, selected pages framed.
// Clicks choose the current page and build the selection of pages that the page commands act
// on; the right button opens the page context menu. The view keeps no state of its own: the
// selection, the current page and the page count are the document's.

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Command.h"
#include "platform/ui/View.h"

namespace kelda {

class CQUILLARNDoc;

class CQUILLARNPreView : public ui::ScrollView {
 public:
  static constexpr uint32_t kContextMenuId = 107;
  static constexpr COLORREF kBackground = RGB(192, 192, 192);
  static constexpr COLORREF kSelection = RGB(0, 0, 128);

  CQUILLARNPreView();
  ~CQUILLARNPreView() override;

  bool Create(ui::Window* parent, const RECT& rect, uint32_t id = 0xE900);
  void SetImageDocument(CQUILLARNDoc* doc) { document_ = doc; }
  CQUILLARNDoc* GetImageDocument() const { return document_; }

  void OnInitialUpdate() override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  void OnDraw(plat::HDC dc) override;
  bool OnEraseBkgnd(plat::HDC dc) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnRButtonDown(uint32_t flags, POINT pt) override;
  void OnContextMenu(POINT screen) override;

  void RecalcLayout();
  // x, y in scrolled coordinates; TRUE with the page index when the point lies in a thumbnail box.
  BOOL HitTest(int x, int y, int* index) const;
  // The thumbnail box of a page (scrolled coordinates; right and bottom excluded).
  RECT GetThumbnailRect(int index) const;

  int GetColumns() const { return m_nColumns; }
  int GetRows() const { return m_nRows; }

  // Popup 0 of menu 107: the page commands.
  static const ui::MenuTable& ContextMenu();

 protected:
  // A click keeps the main view the frame's active view: the page commands are its own.
  void WindowProc(ui::Message& msg) override;

 private:
  int PageCount() const;
  // The palette tool shows the colours of the page the hit made current.
  void RefreshPaletteTool();

  CQUILLARNDoc* document_ = nullptr;
  SIZE m_sizeCell{120, 120};
  int m_nMarginX = 20;
  int m_nMarginY = 20;
  int m_nColumns = 0;
  int m_nRows = 0;
};

}  // namespace kelda
