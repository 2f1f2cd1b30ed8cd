#pragma once
// CDialogBarButton: a push button, check box or radio button of a pane in the pane colours.
// Check boxes and radio buttons are drawn flat, their mark a picture of their state (normal,
// hot, disabled; unchecked and checked) on the pane's face.

#include <array>
#include <cstdint>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

class QAbstractButton;

namespace kelda {

class CDialogBarButton : public ui::Control {
 public:
  enum class Kind { Push, CheckBox, Radio };

  // Takes the visual manager's pane colours; marks and flat style for check boxes and radio
  // buttons. The panes call it for their buttons when they initialise.
  void ApplyVisualStyle();
  // The only image of a picture button (no hot and no disabled image).
  void SetImage(uint32_t bitmapId);

  Kind GetKind() const;
  COLORREF GetTextColor() const { return m_clrText; }
  COLORREF GetFaceColor() const { return m_clrFace; }
  // Bitmap ids: normal, hot, disabled; the same when checked (0: none).
  const std::array<uint32_t, 3>& Images() const { return m_images; }
  const std::array<uint32_t, 3>& CheckedImages() const { return m_checkedImages; }

 protected:
  QAbstractButton* Button() const;
  // The pictures as the button's icon, by mode and checked state.
  void ShowImages();

  COLORREF m_clrText = 0;
  COLORREF m_clrFace = 0xFFFFFF;
  std::array<uint32_t, 3> m_images{};
  std::array<uint32_t, 3> m_checkedImages{};
};

}  // namespace kelda
