/*
 * Gives a pane button its colours and pictures. ApplyVisualStyle and SetImage choose bitmap ids
 * and store them in two arrays, unchecked and checked, and ShowImages turns both arrays into one
 * icon whose mode and state pick the picture. Without a widget the stored values still change, but
 * nothing is shown.
 */
#include "frame/DialogBarButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QIcon>
#include <QPixmap>
#include <QRadioButton>

#include "frame/BitmapImage.h"
#include "frame/CommandImages.h"
#include "frame/CommandPictures.h"
#include "frame/MainToolBars.h"
#include "frame/PanePictures.h"

namespace kelda {

namespace {

// A COLORREF holds red in its lowest byte, so 0x0000FF is pure red.
QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Id 0 and a bitmap that fails to load both give a null pixmap, which ShowImages skips.
QPixmap PixmapOf(uint32_t id) {
  if (id == 0) return {};
  const plat::UniqueBitmap b = LoadBitmapResource(id);
  return b ? QPixmap::fromImage(ImageOfBitmap(*b, kPictureTransparent)) : QPixmap();
}

}  // namespace

QAbstractButton* CDialogBarButton::Button() const { return qobject_cast<QAbstractButton*>(Widget()); }

CDialogBarButton::Kind CDialogBarButton::GetKind() const {
  if (qobject_cast<QCheckBox*>(Widget())) return Kind::CheckBox;
  if (qobject_cast<QRadioButton*>(Widget())) return Kind::Radio;
  return Kind::Push;
}

void CDialogBarButton::ApplyVisualStyle() {
  if (const CMainVisualManager* manager = CMainVisualManager::GetInstance()) {
    m_clrText = manager->m_clrPaneText;
    m_clrFace = manager->m_clrPaneFace;
  }
  QAbstractButton* b = Button();
  if (!b) return;
  QPalette pal = b->palette();
  pal.setColor(QPalette::ButtonText, ToQColor(m_clrText));
  pal.setColor(QPalette::WindowText, ToQColor(m_clrText));
  const Kind kind = GetKind();
  // A push button needs only the text colours; its picture comes from SetImage.
  if (kind == Kind::Push) {
    b->setPalette(pal);
    return;
  }
  RegisterPanePictures();
  const uint32_t normal = kind == Kind::CheckBox ? IDB_CHECK_BOX : IDB_RADIO;
  const uint32_t checked = kind == Kind::CheckBox ? IDB_CHECK_BOX_CHECKED : IDB_RADIO_CHECKED;
  // The three pictures of a state must have consecutive ids, in the order normal, hot, disabled.
  m_images = {normal, normal + 1, normal + 2};
  m_checkedImages = {checked, checked + 1, checked + 2};
  // Flat and borderless: the mark is the picture, drawn on the face colour.
  pal.setColor(QPalette::Window, ToQColor(m_clrFace));
  pal.setColor(QPalette::Button, ToQColor(m_clrFace));
  b->setPalette(pal);
  b->setAutoFillBackground(true);
  // Shrinks the style's own indicator to nothing, so that the icon is the only mark.
  b->setStyleSheet(QStringLiteral("::indicator { width: 0px; height: 0px; }"));
  ShowImages();
  b->adjustSize();
}

void CDialogBarButton::SetImage(uint32_t bitmapId) {
  // Replaces both sets, so calling this on a check box or radio button drops the marks set by
  // ApplyVisualStyle.
  m_images = {bitmapId, 0, 0};
  m_checkedImages = {};
  ShowImages();
}

void CDialogBarButton::ShowImages() {
  QAbstractButton* b = Button();
  if (!b) return;
  QIcon icon;
  const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Active, QIcon::Disabled};
  for (int i = 0; i < 3; ++i) {
    if (QPixmap p = PixmapOf(m_images[static_cast<size_t>(i)]); !p.isNull()) icon.addPixmap(p, modes[i], QIcon::Off);
    if (QPixmap p = PixmapOf(m_checkedImages[static_cast<size_t>(i)]); !p.isNull()) icon.addPixmap(p, modes[i], QIcon::On);
  }
  b->setIcon(icon);
  // The icon size follows the picture, falling back to the button's current size if the icon
  // reports none.
  if (!icon.isNull()) b->setIconSize(icon.availableSizes().value(0, b->iconSize()));
}

}  // namespace kelda
