#include "platform/ui/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/ui/ApplicationCheck.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"

namespace ui {
namespace {
Application* current = nullptr;
}

Application::Application() { current = this; }
Application::~Application() {
  if (current == this) current = nullptr;
}

Application* App() { return current; }

bool HasQtApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

DocumentType& Application::AddDocumentType(std::unique_ptr<DocumentType> type) {
  types_.push_back(std::move(type));
  return *types_.back();
}

Document* Application::OpenDocumentFile(const std::string& path) {
  auto* frame = dynamic_cast<MdiFrame*>(MainFrame());
  if (!frame || types_.empty()) return nullptr;
  return types_.front()->OpenDocumentFile(*frame, path);
}

bool InstallQtTranslation() {
  if (!qApp) return false;
  // The programs speak Japanese whatever the desktop's locale: Qt's own texts (the colour
  // chooser, the file dialog, the buttons of message boxes) follow them, not the locale.
  static QTranslator translator;
  if (!translator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace ui
