#pragma once
// The program's colour choosers, as every dialog that asks for a colour sees them:
//   CSelectColorDialog (6400): one or several entries of a palette (SelectColorDialog.h);
//   CSavePaletteDialog (6500): the same over a palette file, which OK writes back;
//   CSetColorDialog (990): a free 24-bit colour.
// The caller fills the inputs, runs DoModal and reads the results after IDOK only. A runner
// installed for its kind answers DoModal (tests script one); without one the palette choosers
// show their windows and the free chooser answers IDCANCEL and changes nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "imagecmd/SelectColorDialog.h"
#include "platform/core/Types.h"

namespace ui {
class Window;
}

namespace kelda {

class CSetColorDialog {
 public:
  static constexpr uint32_t kTemplate = 990;

  explicit CSetColorDialog(ui::Window* parent = nullptr) : m_pParent(parent) {}
  virtual ~CSetColorDialog() = default;

  virtual int DoModal();
  ui::Window* Parent() const { return m_pParent; }

  // In: the colour shown first; out: the chosen colour.
  COLORREF m_crColor = 0;
  // In and out.
  std::array<COLORREF, 16> m_crCustomColors{};

 private:
  ui::Window* m_pParent;
};

// The runners behind DoModal; an empty function restores the Cancel answer.
using SelectColorRunner = std::function<int(CSelectColorDialog&)>;
using SetColorRunner = std::function<int(CSetColorDialog&)>;
void SetSelectColorRunner(SelectColorRunner runner);
void SetSetColorRunner(SetColorRunner runner);
// The installed palette runner's answer for the chooser; false when none is installed.
bool RunSelectColorRunner(CSelectColorDialog& chooser, int* answer);

}  // namespace kelda
