/*
 * Keeps one replaceable answer function per chooser kind in a function-local static, built on
 * first use and shared by all dialogs.
 */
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

// When false comes back, *answer is untouched, so test the result before reading it.
bool RunSelectColorRunner(CSelectColorDialog& chooser, int* answer) {
  if (!SelectRunner()) return false;
  *answer = SelectRunner()(chooser);
  return true;
}

bool RunSetColorRunner(CSetColorDialog& chooser, int* answer) {
  if (!SetRunner()) return false;
  *answer = SetRunner()(chooser);
  return true;
}

void SetSelectColorRunner(SelectColorRunner runner) { SelectRunner() = std::move(runner); }
void SetSetColorRunner(SetColorRunner runner) { SetRunner() = std::move(runner); }

}  // namespace kelda
