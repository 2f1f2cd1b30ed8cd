// kelda: the image program. The application object, the program's string table, the main frame
// at its remembered place and the event loop.

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

#include "app/AppProfile.h"
#include "app/DisplayCheck.h"
#include "app/KeldaStrings.h"
#include "frame/MainFrame.h"
#include "platform/ui/Application.h"
#include "platform/ui/Placement.h"

int main(int argc, char** argv) {
  if (const auto missing = kelda::MissingDisplayMessage()) {
    std::fprintf(stderr, "%s\n", missing->c_str());
    return kelda::kNoDisplayExitCode;
  }
  QApplication qt(argc, argv);
  ui::InstallQtTranslation();
  kelda::RegisterKeldaStrings();
  ui::Application app;
  kelda::CMainFrame frame;
  if (!frame.Create("kelda", kelda::MainMenu())) return 1;
  kelda::WINDOWPLACEMENT placement;
  const ui::Metrics& screen = ui::GetMetrics();
  if (kelda::ReadFramePlacement(kelda::AppProfile(), {screen.screenWidth, screen.screenHeight}, &placement))
    ui::SetWindowPlacement(frame, {placement.rcNormalPosition, int(placement.showCmd)});
  frame.MainWindow()->show();
  return QApplication::exec();
}
