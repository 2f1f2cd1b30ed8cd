#pragma once
// The image document as the program's windows know it: a framework document that is also the
// CQUILLARNDoc its views show. It binds the document's file commands (Save 57603, Save As 57604),
// keeps the framework's path, title and modified state in step with the document's, and gives the
// reader and the file commands what they ask of the windows: the main views' busy test, their
// pending edits, the main frame's mouse capture and dropped-file acceptance while pages are read,
// and "View Maximize" for a newly opened document.

#include <string>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "platform/ui/Document.h"

namespace kelda {

class CQUILLARNView;

// The framework's open reads the pages (and the document reports a file it cannot read). Apart,
// since both bases name their open alike.
class CImageDocumentWindow : public ui::Document {
 public:
  bool OnOpenDocument(const std::string& path) override { return ReadFile(path) && ui::Document::OnOpenDocument(path); }
  // Before the last window of a modified document goes (and at the program's end) the document
  // asks whether to save its changes.
  bool SaveModified() override { return AskToSaveChanges(); }

 protected:
  virtual bool ReadFile(const std::string& path) = 0;
  virtual bool AskToSaveChanges() = 0;
};

class CImageDocument : public CImageDocumentWindow, public CQUILLARNDoc {
 public:
  CImageDocument();
  ~CImageDocument() override;

  const ui::CommandMap& Commands() const override;

  void SetPathName(const std::string& path) override;
  void SetPathName(const std::string& path, BOOL addToRecentFiles) override;
  void SetModifiedFlag(BOOL modified = TRUE) override;

  // The main views of the document, in the order they were added.
  std::vector<CQUILLARNView*> MainViews() const;
  // The first frame made for the document after an open with "View Maximize" asks once whether
  // it is to be maximised (the framework makes the frame after reading the file).
  bool TakeMaximizeRequest();

  void OnFileSaveCommand();
  void OnFileSaveAsCommand();
  void OnUpdateFileSave(ui::CommandState& state);

 protected:
  bool ReadFile(const std::string& path) override;
  bool AskToSaveChanges() override { return CQUILLARNDoc::SaveModified() != FALSE; }
  // The captions of the document's frames follow its modified state.
  void OnUpdateFrameTitle() override;
  BOOL IsAnyViewBusy() const override;
  void EndViewEdits() override;
  void BeginReadingUi() override;
  void EndReadingUi() override;

 private:
  void MaximizeMainViewFrames();
  void RepaintFirstMainView();

  bool maximizeRequested_ = false;
};

}  // namespace kelda
