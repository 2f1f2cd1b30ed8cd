/*
 * Paints a colour swatch by drawing it into an off-screen 32-bit bitmap and then copying that
 * picture onto the Qt widget.
 */
#include "imagecmd/ColorButton.h"

#include <QPainter>
#include <QWidget>

#include "frame/BitmapImage.h"
#include "frame/ImageControls.h"
#include "platform/raster/Lines.h"

namespace kelda {

void CColorButton::SetColor(COLORREF color) {
  if (color == m_crColor) return;
  m_crColor = color;
  // Counted before the control exists too; the colour is kept and shows at the first paint.
  ++invalidations_;
  if (IsCreated()) Invalidate(true);
}

void CColorButton::DrawItem(plat::HDC dc, const RECT& rect, uint32_t action) {
  if (!(action & ODA_DRAWENTIRE) || !dc) return;
  plat::FillRect(dc, &rect, m_crColor);
  plat::FrameRectangle(dc, rect, 0x000000, plat::R2_COPYPEN);
}

bool CColorButton::Paint(QEvent*) {
  QWidget* w = Widget();
  if (!w) return false;
  const int width = std::max(w->width(), 1), height = std::max(w->height(), 1);
  plat::UniqueBitmap store(plat::CreateBitmap(width, height, 1, 32, nullptr));
  plat::UniqueDC screen(plat::GetDC(nullptr));
  plat::UniqueDC dc(screen ? plat::CreateCompatibleDC(screen.get()) : nullptr);
  if (!store || !dc) return false;
  {
    // The inner scope ends the selection before the bitmap is read as an image below.
    plat::CSelectBitmap hold(dc.get(), store.get());
    DrawItem(dc.get(), RECT{0, 0, width, height}, ODA_DRAWENTIRE);
  }
  QPainter painter(w);
  painter.drawImage(0, 0, ImageOfBitmap(*store));
  return true;
}

}  // namespace kelda
