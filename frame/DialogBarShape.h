#pragma once
// CDialogBarShape: a pane button that shows one of four figures (0 rectangle, 1 circle,
// 2 ellipse, 3 polygon), in its selected picture while selected.

#include <array>
#include <cstdint>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace kelda {

class CDialogBarShape : public ui::Control {
 public:
  // Stores the figure; a bound button wears its pictures at once.
  void SetShape(int figure) {
    m_nShape = figure;
    UpdateImages();
  }
  int GetShape() const { return m_nShape; }
  // Stores the flag and draws the button again.
  void SetSelected(BOOL selected);
  BOOL IsSelected() const { return m_bSelected; }
  void ClearTextAndShow();

  // Before the button draws: its pictures from the figure (a figure outside 0..3 keeps them).
  void UpdateImages();
  // Bitmap ids: normal, hot, disabled (0: none yet).
  const std::array<uint32_t, 3>& Images() const { return m_images; }

  void OnBind() override;
  bool HandleEvent(QEvent* event) override;

 private:
  BOOL m_bSelected = FALSE;
  int m_nShape = 0;
  std::array<uint32_t, 3> m_images{};
};

}  // namespace kelda
