#pragma once
// The colour swatch: an owner-drawn push button showing one colour as a filled rectangle framed
// in black. It only shows; a click reaches the owning dialog as the button's command. There is
// no getter: owners keep the colour they set.

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Dialog.h"

namespace kelda {

class CColorButton : public ui::Control {
 public:
  CColorButton() = default;

  // A new colour repaints the button; the same colour does nothing.
  void SetColor(COLORREF color);
  // Paints only for a draw-entire action (ODA_DRAWENTIRE); focus and selection alone paint
  // nothing.
  virtual void DrawItem(plat::HDC dc, const RECT& rect, uint32_t action);
  bool Paint(QEvent* event) override;

  // How often the button was invalidated (repaints asked for).
  int InvalidationCount() const { return invalidations_; }

 private:
  COLORREF m_crColor = 0x000000;
  int invalidations_ = 0;
};

}  // namespace kelda
