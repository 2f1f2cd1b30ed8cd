/*
 * Sets one dialog control's font to the system's fixed-pitch one, skipping a null widget.
 */
#include "platform/ui/ItemFont.h"

#include <QFontDatabase>
#include <QWidget>

#include "platform/ui/Dialog.h"

namespace ui {

void SetItemFixedFont(Dialog& dialog, uint32_t id) {
  if (QWidget* w = dialog.Item(id)) w->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

}  // namespace ui
