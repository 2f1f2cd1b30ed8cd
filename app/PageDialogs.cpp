/*
 * Passes each dialog object by reference to a runner kept in a function-local static; the runner
 * can change the public members in place and returns the button's id. Without a runner the values
 * stay as constructed.
 */
#include "app/PageDialogs.h"

#include <utility>

#include "platform/ui/Prompter.h"

namespace kelda {

namespace {

CPageJumpDialog::Runner& JumpRunner() {
  static CPageJumpDialog::Runner runner;
  return runner;
}

CPageConvertDialog::Runner& ConvertRunner() {
  static CPageConvertDialog::Runner runner;
  return runner;
}

}  // namespace

int CPageJumpDialog::DoModal() { return JumpRunner() ? JumpRunner()(*this) : ui::IDCANCEL; }
void CPageJumpDialog::SetRunner(Runner runner) { JumpRunner() = std::move(runner); }

int CPageConvertDialog::DoModal() { return ConvertRunner() ? ConvertRunner()(*this) : ui::IDCANCEL; }
void CPageConvertDialog::SetRunner(Runner runner) { ConvertRunner() = std::move(runner); }

}  // namespace kelda
