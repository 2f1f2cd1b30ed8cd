// adjust: the scanner calibration program.

#include <clocale>
#include <cstdio>

#include <QApplication>

#include "adjust/AdjustApp.h"
#include "app/DisplayCheck.h"
#include "platform/ui/DesktopPrompter.h"
#include "platform/ui/Window.h"

int main(int argc, char** argv) {
  if (const auto missing = kelda::MissingDisplayMessage()) {
    std::fprintf(stderr, "%s\n", missing->c_str());
    return kelda::kNoDisplayExitCode;
  }
  QApplication qt(argc, argv);
  ui::TakeScreenMetrics();
  // Numbers are read and written with '.' in every locale.
  std::setlocale(LC_NUMERIC, "C");
  ui::InstallQtTranslation();
  // The desktop's message boxes; KELDA_TEST_PROMPT_LOG makes it log and answer them unattended.
  ui::SetPrompter(&ui::ProgramPrompter());
  int code = 0;
  {
    adjust::CADJUSTApp app;
    if (app.InitInstance()) QApplication::exec();
    code = app.ExitInstance();
  }
  ui::SetPrompter(nullptr);
  return code;
}
