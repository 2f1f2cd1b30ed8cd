/*
 * Measures and draws a line of UTF-8 text with Qt, straight onto the bits of the bitmap selected
 * into a raster context. Measuring and drawing take the same font and metrics, so GetTextExtent
 * gives the size of the cell TextOut fills.
 */
#include "platform/ui/Text.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

namespace ui {
namespace {

QFont GuiFont() {
  QFont font = QApplication::font();
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

SIZE GetTextExtent(std::string_view text) {
  const QFontMetrics fm(GuiFont());
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return SIZE{fm.horizontalAdvance(s), fm.height()};
}

bool TextOut(plat::HDC dc, int x, int y, std::string_view text) {
  if (!dc) return false;
  plat::CBitmap* bm = dc->Selected();
  if (!bm || bm->BitsPixel() != 32 || bm->Width() <= 0 || bm->Height() <= 0) return false;
  // The image wraps the bitmap's own memory without a copy, so what the painter draws lands in the
  // context's bitmap.
  QImage image(bm->Row(0), bm->Width(), bm->Height(), static_cast<qsizetype>(bm->Stride()), QImage::Format_RGB32);
  const QFont font = GuiFont();
  const QFontMetrics fm(font);
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(font);
  painter.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToColor(dc->bkColor_));
  painter.setPen(ToColor(dc->textColor_));
  // drawText places the baseline; adding the ascent makes y the top of the cell.
  painter.drawText(QPoint(x, y + fm.ascent()), s);
  return true;
}

}  // namespace ui
