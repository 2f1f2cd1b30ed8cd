#include "imagecmd/ColorChooser.h"

#include <utility>

#include "platform/ui/Prompter.h"

namespace kelda {

namespace {

SelectColorRunner& SelectRunner() {
  static SelectColorRunner runner;
  return runner;
}

SetColorRunner& SetRunner() {
  static SetColorRunner runner;
  return runner;
}

}  // namespace

CSelectColorDialog::CSelectColorDialog(ui::Window* parent, uint32_t templateId)
    : m_pParent(parent), m_nTemplateId(templateId) {}

int CSelectColorDialog::DoModal() { return SelectRunner() ? SelectRunner()(*this) : ui::IDCANCEL; }

int CSetColorDialog::DoModal() { return SetRunner() ? SetRunner()(*this) : ui::IDCANCEL; }

void SetSelectColorRunner(SelectColorRunner runner) { SelectRunner() = std::move(runner); }
void SetSetColorRunner(SetColorRunner runner) { SetRunner() = std::move(runner); }

}  // namespace kelda
