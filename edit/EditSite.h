#pragma once
// What an editing operation asks of the view that owns it: the current page, the document, the
// view's fill settings, the frame's edit colour options and a few window services. The main view
// implements it; the operations reach their view only through it, so that the operation base
// needs none of the view's code.

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace img {
class CDib;
}

namespace kelda {

class CQUILLARNDoc;

// The current page as an operation sees it: its image and size, its negative and mirror flags.
struct EditPage {
  img::CDib* dib = nullptr;
  int bitCount = 0;
  int width = 0;
  int height = 0;
  BOOL negative = FALSE;
  BOOL mirror = FALSE;
};

// The frame's edit colour options: the preview draws in a chosen colour when they are on.
struct EditColorOptions {
  BOOL changeDrawColor = FALSE;
  COLORREF drawColor = 0x000000;
  BOOL changeEraseColor = FALSE;
  COLORREF eraseColor = 0xFFFFFF;
  COLORREF rubberBandColor = 0x0000FF;
};

class IEditSite {
 public:
  virtual ~IEditSite();
  // FALSE without a current page.
  virtual BOOL ReadEditPage(EditPage* page) const = 0;
  virtual CQUILLARNDoc* GetEditDocument() const = 0;
  // Confines the cursor to the view's client area, or releases it.
  virtual void ClipCursorToView(BOOL clip) = 0;
  // The view's transparency switch (0 where the kind or the page allow none), fill mode and its
  // value (tolerance in mode 1, else the translucency).
  virtual BOOL GetTransparentOn() const = 0;
  virtual int GetFillMode() const = 0;
  virtual int GetTransparencyValue() const = 0;
  // The current operation paints with the foreground value (TRUE without one).
  virtual BOOL EditUsesForeground() const = 0;
  virtual EditColorOptions GetEditColorOptions() const = 0;
  // The view window's context (null before the window exists).
  virtual plat::HDC GetEditDC() = 0;
  // The image rectangle, in client coordinates grown by 10 pixels, invalidated with erasing and
  // painted at once.
  virtual void RepaintEditArea(const RECT& imageRect) = 0;
  // The frame's colour tool shows the page's current drawing colours again.
  virtual void ShowEditColors() = 0;
};

}  // namespace kelda
