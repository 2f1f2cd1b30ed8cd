/*
 * Keeps the links between documents, their views and the types that own them. A type makes a
 * document, has it start empty or load a path, then makes the child frame; if a step fails, the
 * document is removed again. Documents belong to their type through unique_ptr, while views are
 * held as plain pointers that are cleared when either side lets go. Closing from the menu is
 * deferred to the event loop.
 */
#include "platform/ui/Document.h"

#include <algorithm>
#include <filesystem>

#include <QTimer>
#include <QWidget>

#include "platform/ui/Application.h"

#include "platform/ui/Frame.h"
#include "platform/ui/View.h"

namespace ui {

Document::Document() = default;

Document::~Document() {
  for (View* v : views_) v->SetDocumentPointer(nullptr);
}

void Document::SetTitle(const std::string& title) {
  title_ = title;
  // Each child frame of the document shows the new title.
  std::vector<MdiChild*> frames;
  // Two views in one frame give a single entry, so its title is updated once; a view without a
  // parent frame is skipped.
  for (View* v : views_)
    if (MdiChild* f = v->GetParentFrame(); f && std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  for (MdiChild* f : frames) f->OnUpdateFrameTitle();
}

void Document::SetPathName(const std::string& path) {
  path_ = path;
  SetTitle(std::filesystem::path(path).filename().string());
}

void Document::AddView(View* view) {
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
  view->SetDocumentPointer(this);
}

void Document::RemoveView(View* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
  view->SetDocumentPointer(nullptr);
}

void Document::UpdateAllViews(View* sender, intptr_t hint, void* object) {
  // Iterates over a copy, because an OnUpdate that adds or removes a view would otherwise
  // invalidate the loop.
  const std::vector<View*> views = views_;
  for (View* v : views)
    if (v != sender) v->OnUpdate(sender, hint, object);
}

bool Document::OnNewDocument() {
  modified_ = false;
  return true;
}
bool Document::OnOpenDocument(const std::string& path) {
  SetPathName(path);
  modified_ = false;
  return true;
}
bool Document::OnSaveDocument(const std::string&) {
  modified_ = false;
  return true;
}
bool Document::SaveModified() { return true; }
bool Document::CanCloseFrame(MdiChild*) { return !busy_; }

void Document::OnCloseDocument() {
  // This destroys the document itself, so no member may be touched afterwards.
  if (type_) type_->RemoveDocument(this);
}

void Document::OnFileClose() {
  auto* frame = dynamic_cast<MdiFrame*>(MainFrame());
  if (!frame || !frame->Widget()) return;
  // The command may come from a key of one of the windows that go: they go after it.
  QTimer::singleShot(0, frame->Widget(), [frame, self = this] {
    // The document may have gone before the timer fires, so self is only compared with the live
    // documents and dereferenced once found.
    if (!App()) return;
    for (const auto& type : App()->DocumentTypes())
      for (const auto& doc : type->Documents())
        if (doc.get() == self) {
          frame->CloseDocument(*self);
          // Leaves at once, since closing can change the list being walked.
          return;
        }
  });
}

// DocumentType

DocumentType::DocumentType(DocumentFactory makeDocument, FrameFactory makeFrame, MenuTable menu,
                           AcceleratorTable accelerators)
    : makeDocument_(std::move(makeDocument)),
      makeFrame_(std::move(makeFrame)),
      menu_(std::move(menu)),
      accelerators_(std::move(accelerators)) {}

DocumentType::~DocumentType() = default;

Document* DocumentType::CreateNewDocument() {
  if (!makeDocument_) return nullptr;
  std::unique_ptr<Document> doc = makeDocument_();
  if (!doc) return nullptr;
  doc->type_ = this;
  documents_.push_back(std::move(doc));
  return documents_.back().get();
}

MdiChild* DocumentType::CreateNewFrame(MdiFrame& frame, Document& doc) {
  if (!makeFrame_) return nullptr;
  std::unique_ptr<MdiChild> child = makeFrame_(doc);
  if (!child || !child->Create(frame, doc)) return nullptr;
  return &frame.AddChild(std::move(child));
}

Document* DocumentType::OpenDocumentFile(MdiFrame& frame, const std::string& path) {
  Document* doc = CreateNewDocument();
  if (!doc) return nullptr;
  const bool ok = path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path);
  MdiChild* child = ok ? CreateNewFrame(frame, *doc) : nullptr;
  // Reached both when the document refuses and when no frame could be made.
  if (!child) {
    RemoveDocument(doc);
    return nullptr;
  }
  child->InitialUpdateFrame();
  return doc;
}

void DocumentType::RemoveDocument(Document* doc) {
  auto it = std::find_if(documents_.begin(), documents_.end(), [doc](const auto& d) { return d.get() == doc; });
  if (it == documents_.end()) return;
  // Taken out of the list first, so the destructor runs at the end of the function, when
  // documents_ no longer holds the entry.
  std::unique_ptr<Document> gone = std::move(*it);
  documents_.erase(it);
}

}  // namespace ui
