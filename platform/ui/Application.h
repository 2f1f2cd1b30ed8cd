#pragma once
// The application object: the end of every command route, the owner of the document types.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Command.h"

namespace ui {

class Document;
class DocumentType;

class Application : public CommandTarget {
 public:
  Application();
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  DocumentType& AddDocumentType(std::unique_ptr<DocumentType> type);
  const std::vector<std::unique_ptr<DocumentType>>& DocumentTypes() const { return types_; }
  // A document of the first type in the main frame (which must be an MDI frame); null on failure.
  Document* OpenDocumentFile(const std::string& path = {});

 private:
  std::vector<std::unique_ptr<DocumentType>> types_;
};

// The application (null before one is made; the last one made counts).
Application* App();

// Loads Qt's own Japanese translation (qtbase_ja) into the running QApplication, whatever the
// locale; false when it is not installed (Qt's texts then stay English).
bool InstallQtTranslation();

}  // namespace ui
