/*
 * Maps cursor ids to Qt cursors and counts nested wait cursors. SetCursor records the id and sets
 * the shape on one window, while WaitCursor uses Qt's application-wide override on top.
 */
#include "platform/ui/Cursor.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <map>

#include "platform/ui/Window.h"

namespace ui {
namespace {

// The number of living WaitCursor objects. Only the steps 0 to 1 and 1 to 0 touch Qt, so nesting
// pushes a single override.
int depth = 0;
uint32_t current = IDC_ARROW;

std::map<uint32_t, QCursor>& Registered() {
  static std::map<uint32_t, QCursor> cursors;
  return cursors;
}

QCursor Shape(uint32_t id) {
  // Registered cursors come first, so a program can replace a system shape by using its id.
  // Unknown ids fall back to the arrow.
  if (auto it = Registered().find(id); it != Registered().end()) return it->second;
  switch (id) {
    case IDC_IBEAM: return QCursor(Qt::IBeamCursor);
    case IDC_WAIT: return QCursor(Qt::WaitCursor);
    case IDC_CROSS: return QCursor(Qt::CrossCursor);
    case IDC_UPARROW: return QCursor(Qt::UpArrowCursor);
    case IDC_SIZENWSE: return QCursor(Qt::SizeFDiagCursor);
    case IDC_SIZENESW: return QCursor(Qt::SizeBDiagCursor);
    case IDC_SIZEWE: return QCursor(Qt::SizeHorCursor);
    case IDC_SIZENS: return QCursor(Qt::SizeVerCursor);
    case IDC_SIZEALL: return QCursor(Qt::SizeAllCursor);
    case IDC_NO: return QCursor(Qt::ForbiddenCursor);
    case IDC_HAND: return QCursor(Qt::PointingHandCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace

void RegisterCursor(uint32_t id, const uint32_t* argb, int width, int height, int hotX, int hotY) {
  const QImage image(reinterpret_cast<const uchar*>(argb), width, height, width * 4, QImage::Format_ARGB32);
  // The QImage only wraps the caller's tightly packed rows; the copy lets the caller free the
  // pixels after this call.
  Registered()[id] = QCursor(QPixmap::fromImage(image.copy()), hotX, hotY);
}

void SetCursor(Window& window, uint32_t id) {
  current = id;
  if (window.Widget()) window.Widget()->setCursor(Shape(id));
}

uint32_t CurrentCursor() { return depth > 0 ? IDC_WAIT : current; }

WaitCursor::WaitCursor() {
  if (depth++ == 0 && qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
  if (--depth == 0 && qApp) QApplication::restoreOverrideCursor();
}

// Empties the override stack, then pushes one wait shape if any WaitCursor lives. That matches the
// single restore made by the last destructor.
void WaitCursor::Restore() {
  if (!qApp) return;
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  if (depth > 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

int WaitCursor::Depth() { return depth; }

}  // namespace ui
