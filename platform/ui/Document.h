#pragma once
// Documents and their types. A document keeps its views and tells them of changes with a hint;
// its type makes documents and their child frames and carries the menu and accelerators shown
// while one of its frames is active.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Command.h"

namespace ui {

class View;
class MdiChild;
class MdiFrame;
class DocumentType;
class BusyGuard;

class Document : public CommandTarget {
 public:
  Document();
  ~Document() override;

  const std::string& GetTitle() const { return title_; }
  virtual void SetTitle(const std::string& title);
  const std::string& GetPathName() const { return path_; }
  // The title becomes the path's file name.
  virtual void SetPathName(const std::string& path);
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }

  void AddView(View* view);
  void RemoveView(View* view);
  const std::vector<View*>& Views() const { return views_; }
  // OnUpdate of every view but the sender.
  void UpdateAllViews(View* sender, intptr_t hint = 0, void* object = nullptr);

  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const std::string& path);
  virtual bool OnSaveDocument(const std::string& path);
  // True when the document may close (a modified one asks its own question; the base allows).
  virtual bool SaveModified();
  // Whether the frame may close: refused while the document is busy.
  virtual bool CanCloseFrame(MdiChild* frame);
  virtual void OnCloseDocument();
  // The File menu's Close: once the command is over, the document asks whether to save and goes
  // with all its windows (a busy one beeps and stays).
  void OnFileClose();

  DocumentType* GetDocType() const { return type_; }
  bool IsBusy() const override { return busy_; }

 private:
  friend class DocumentType;
  friend class BusyGuard;
  std::string title_;
  std::string path_;
  bool modified_ = false;
  bool busy_ = false;
  std::vector<View*> views_;
  DocumentType* type_ = nullptr;
};

class DocumentType {
 public:
  using DocumentFactory = std::function<std::unique_ptr<Document>()>;
  using FrameFactory = std::function<std::unique_ptr<MdiChild>(Document&)>;

  DocumentType(DocumentFactory makeDocument, FrameFactory makeFrame, MenuTable menu = {},
               AcceleratorTable accelerators = {});
  ~DocumentType();

  // A new document (path empty: OnNewDocument, else OnOpenDocument) with its first child frame
  // in the MDI frame; null when either refuses (nothing is left behind).
  Document* OpenDocumentFile(MdiFrame& frame, const std::string& path = {});
  // A document without a frame (null on failure), and a frame for one of its documents.
  Document* CreateNewDocument();
  MdiChild* CreateNewFrame(MdiFrame& frame, Document& doc);
  // Closes and frees a document (its frames must be gone).
  void RemoveDocument(Document* doc);

  const std::vector<std::unique_ptr<Document>>& Documents() const { return documents_; }
  const MenuTable& Menu() const { return menu_; }
  const AcceleratorTable& Accelerators() const { return accelerators_; }

 private:
  DocumentFactory makeDocument_;
  FrameFactory makeFrame_;
  MenuTable menu_;
  AcceleratorTable accelerators_;
  std::vector<std::unique_ptr<Document>> documents_;
};

}  // namespace ui
