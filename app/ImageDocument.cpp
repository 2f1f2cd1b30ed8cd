#include "app/ImageDocument.h"

#include <algorithm>
#include <utility>

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/QUILLARNView.h"
#include "platform/ui/Frame.h"
#include "platform/ui/View.h"

namespace kelda {

namespace {

// Documents reading pages at once: a read can start from inside another's pump (Open on another
// window), and the frame takes dropped files again only after the last.
int readingDocuments = 0;

}  // namespace

CImageDocument::CImageDocument() { SetWindowDocument(this); }
CImageDocument::~CImageDocument() = default;

const ui::CommandMap& CImageDocument::Commands() const {
  using D = CImageDocument;
  static const ui::CommandMap map(ui::Document::Commands(), {
      ui::On<D>(ID_FILE_SAVE, &D::OnFileSaveCommand),
      ui::OnUpdate<D>(ID_FILE_SAVE, &D::OnUpdateFileSave),
      ui::On<D>(ID_FILE_SAVE_AS, &D::OnFileSaveAsCommand),
      ui::On<D>(ID_FILE_CLOSE, &D::OnFileClose),
  });
  return map;
}

void CImageDocument::SetPathName(const std::string& path) { SetPathName(path, TRUE); }

void CImageDocument::SetPathName(const std::string& path, BOOL addToRecentFiles) {
  CQUILLARNDoc::SetPathName(path, addToRecentFiles);
  // The window side's path and title, and the captions of the document's frames.
  CImageDocumentWindow::SetPathName(path);
}

void CImageDocument::SetModifiedFlag(BOOL modified) {
  CQUILLARNDoc::SetModifiedFlag(modified);
  ui::Document::SetModifiedFlag(modified != FALSE);
}

std::vector<CQUILLARNView*> CImageDocument::MainViews() const {
  std::vector<CQUILLARNView*> views;
  for (ui::View* v : Views())
    if (auto* main = dynamic_cast<CQUILLARNView*>(v)) views.push_back(main);
  return views;
}

bool CImageDocument::TakeMaximizeRequest() { return std::exchange(maximizeRequested_, false); }

bool CImageDocument::ReadFile(const std::string& path) {
  const std::vector<CQUILLARNView*> views = MainViews();
  if (!views.empty()) views.front()->SetFocus();
  if (!CQUILLARNDoc::OnOpenDocument(path)) return false;
  if (GetFrameOptions().viewMaximize) MaximizeMainViewFrames();
  return true;
}

void CImageDocument::MaximizeMainViewFrames() {
  bool any = false;
  for (CQUILLARNView* view : MainViews())
    if (ui::MdiChild* child = view->GetParentFrame(); child && child->GetMdiFrame()) {
      child->GetMdiFrame()->MDIMaximize(*child);
      any = true;
    }
  // Opened through the framework, the document has no frame yet: the first one made takes it.
  if (!any) maximizeRequested_ = true;
}

void CImageDocument::OnUpdateFrameTitle() {
  std::vector<ui::MdiChild*> frames;
  for (ui::View* v : Views())
    if (ui::MdiChild* f = v->GetParentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end())
      frames.push_back(f);
  for (ui::MdiChild* f : frames) f->OnUpdateFrameTitle();
}

BOOL CImageDocument::IsAnyViewBusy() const {
  for (CQUILLARNView* view : MainViews()) {
    if (view->EndCompleteEdit()) return FALSE;
    if (view->IsInteractionBusy()) return TRUE;
  }
  return FALSE;
}

void CImageDocument::EndViewEdits() {
  for (CQUILLARNView* view : MainViews())
    if (view->HasCurrentEdit()) {
      view->EndCurrentEdit();
      return;
    }
}

void CImageDocument::BeginReadingUi() {
  ui::FrameWindow* frame = ui::MainFrame();
  if (readingDocuments++ > 0 || !frame) return;
  // The mouse goes to the frame, so that nothing the row loop's pump delivers starts an
  // interaction in a view, and nothing dropped meanwhile opens.
  frame->SetCapture();
  frame->DragAcceptFiles(false);
}

void CImageDocument::EndReadingUi() {
  if (readingDocuments > 0) --readingDocuments;
  ui::FrameWindow* frame = ui::MainFrame();
  if (readingDocuments > 0 || !frame) return;
  frame->DragAcceptFiles(true);
  if (ui::Window::GetCapture() == frame) ui::Window::ReleaseCapture();
}

void CImageDocument::RepaintFirstMainView() {
  const std::vector<CQUILLARNView*> views = MainViews();
  if (views.empty()) return;
  views.front()->Invalidate(true);
  views.front()->UpdateWindow();
}

void CImageDocument::OnFileSaveCommand() {
  OnFileSave();
  RepaintFirstMainView();
}

void CImageDocument::OnFileSaveAsCommand() {
  OnFileSaveAs();
  RepaintFirstMainView();
}

void CImageDocument::OnUpdateFileSave(ui::CommandState& state) { state.Enable(true); }

}  // namespace kelda
