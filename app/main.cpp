// kelda: the image program. The application object, the program's string table, the main frame
// and the event loop.

#include <QApplication>
#include <QMainWindow>

#include "app/KeldaStrings.h"
#include "frame/MainFrame.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  ui::InstallQtTranslation();
  kelda::RegisterKeldaStrings();
  ui::Application app;
  kelda::CMainFrame frame;
  if (!frame.Create("kelda", kelda::MainMenu())) return 1;
  frame.MainWindow()->show();
  return QApplication::exec();
}
