/*
 * Keeps a shape button's icon in step with its figure and its selected flag. Binding, a new
 * figure, a changed flag and a paint event all lead to UpdateImages, which compares the wanted
 * bitmap ids with those in m_images and rebuilds the icon only when they differ.
 */
#include "frame/DialogBarShape.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QPixmap>

#include "frame/BitmapImage.h"
#include "frame/CommandImages.h"
#include "frame/PanePictures.h"

namespace kelda {

void CDialogBarShape::OnBind() {
  RegisterPanePictures();
  UpdateImages();
}

void CDialogBarShape::SetSelected(BOOL selected) {
  m_bSelected = selected;
  UpdateImages();
  if (IsCreated()) Invalidate(true);
}

void CDialogBarShape::ClearTextAndShow() {
  SetWindowText("");
  ShowWindow(ui::SW_SHOW);
}

void CDialogBarShape::UpdateImages() {
  if (m_nShape < 0 || m_nShape > 3) return;
  // Three consecutive ids belong to a figure: plain, selected, disabled. Figure 2 starts at
  // IDB_SHAPE_FIRST + 6; selected, it takes + 7 for normal and hot, with + 8 for disabled.
  const uint32_t first = IDB_SHAPE_FIRST + static_cast<uint32_t>(m_nShape) * 3;
  const uint32_t shown = m_bSelected ? first + 1 : first;
  const std::array<uint32_t, 3> images{shown, shown, first + 2};
  // Only a change touches the button: setting its icon would ask for the next paint.
  if (images == m_images) return;
  m_images = images;
  auto* b = qobject_cast<QAbstractButton*>(Widget());
  if (!b) return;
  QIcon icon;
  const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Active, QIcon::Disabled};
  for (int i = 0; i < 3; ++i)
    if (const plat::UniqueBitmap bitmap = LoadBitmapResource(m_images[static_cast<size_t>(i)]))
      icon.addPixmap(QPixmap::fromImage(ImageOfBitmap(*bitmap)), modes[i]);
  b->setIcon(icon);
  if (!icon.isNull()) b->setIconSize(icon.availableSizes().value(0, b->iconSize()));
}

bool CDialogBarShape::HandleEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) UpdateImages();
  return ui::Control::HandleEvent(event);
}

}  // namespace kelda
