/*
 * Holds the bar gradient and derives the pane colours from it. InstallDesktopLook takes the
 * gradient from the palette, makes the object the shared instance, then computes the pane face.
 * The instance is a plain pointer that owns nothing, so a manager has to be uninstalled before it
 * is destroyed.
 */
#include "frame/MainVisualManager.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace kelda {

namespace {
CMainVisualManager* visualManager = nullptr;

COLORREF ToColorRef(const QColor& c) { return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue())); }
}  // namespace

CMainVisualManager* CMainVisualManager::GetInstance() { return visualManager; }
void CMainVisualManager::SetInstance(CMainVisualManager* manager) { visualManager = manager; }

// The pane colours do not follow until UpdatePaneColors runs again.
void CMainVisualManager::SetBarGradient(COLORREF dark, COLORREF light) {
  gradientDark_ = dark & 0xFFFFFF;
  gradientLight_ = light & 0xFFFFFF;
}

void CMainVisualManager::GetBarGradient(COLORREF* dark, COLORREF* light) const {
  if (dark) *dark = gradientDark_;
  if (light) *light = gradientLight_;
}

void CMainVisualManager::UpdatePaneColors() {
  m_clrPaneText = 0;
  COLORREF face = 0;
  // With the default gradient the low byte is 0xE9 / 2 + 0xF7 / 2 = 116 + 123 = 239, and the whole
  // face is 0xE5E8EF.
  for (int shift = 0; shift <= 16; shift += 8) {
    const COLORREF a = (gradientDark_ >> shift) & 0xFF;
    const COLORREF b = (gradientLight_ >> shift) & 0xFF;
    face |= (a / 2 + b / 2) << shift;
  }
  m_clrPaneFace = face;
}

void CMainVisualManager::InstallDesktopLook() {
  const QPalette palette = QApplication::palette();
  SetBarGradient(ToColorRef(palette.color(QPalette::Button)), ToColorRef(palette.color(QPalette::Light)));
  SetInstance(this);
  UpdatePaneColors();
}

void CMainVisualManager::Uninstall() {
  if (visualManager == this) visualManager = nullptr;
}

}  // namespace kelda
