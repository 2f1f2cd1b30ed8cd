#pragma once
// The program's colour choosers, as every dialog that asks for a colour sees them:
//   CSelectColorDialog (6400): one or several entries of a palette;
//   CSavePaletteDialog (6500): the same over a palette file, which OK writes back;
//   CSetColorDialog (990): a free 24-bit colour.
// The caller fills the inputs, runs DoModal and reads the results after IDOK only. Each DoModal
// goes to the runner installed for its kind (the real dialogs install theirs; tests script one);
// without a runner the chooser answers IDCANCEL and changes nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Types.h"

namespace ui {
class Window;
}

namespace kelda {

class CSelectColorDialog {
 public:
  static constexpr uint32_t kTemplate = 6400;
  static constexpr uint32_t kSaveTemplate = 6500;

  explicit CSelectColorDialog(ui::Window* parent = nullptr, uint32_t templateId = kTemplate);
  virtual ~CSelectColorDialog() = default;

  // IDOK or IDCANCEL.
  virtual int DoModal();
  uint32_t TemplateId() const { return m_nTemplateId; }
  ui::Window* Parent() const { return m_pParent; }

  // In: the colour to preselect. Out: the entry chosen last.
  COLORREF m_crColor = 0;
  // In: the number of entries (1..256) and the entries {blue, green, red, mark}; with multiple
  // selection a non-zero mark is a selected entry, in and out.
  int m_nColors = 0;
  std::array<RGBQUAD, 256> m_palette{};
  // In: 0 bilevel, 1 grey, 2 palette colour.
  int m_nImageKind = 2;
  // In: how the grid is shown (1 depth conversion, 2 colour change).
  int m_nDisplayMode = 0;
  // In: the set-colour and save buttons are offered; several entries may be marked; the palette
  // may be saved.
  BOOL m_bEdit = FALSE;
  BOOL m_bMultiSelect = FALSE;
  BOOL m_bSave = FALSE;
  // In and out: the free colour dialog's custom colours.
  std::array<COLORREF, 16> m_crCustomColors{};
  // Out: the entries were given new colours.
  BOOL m_bPaletteChanged = FALSE;
  // In: the palette file (the save form reads it); out: the file last written.
  std::string m_strPath;

 private:
  ui::Window* m_pParent;
  uint32_t m_nTemplateId;
};

class CSavePaletteDialog : public CSelectColorDialog {
 public:
  explicit CSavePaletteDialog(ui::Window* parent = nullptr) : CSelectColorDialog(parent, kSaveTemplate) {}
};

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

}  // namespace kelda
