#include "app/ChildFrame.h"

#include "app/ImageDocument.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "platform/ui/Document.h"

namespace kelda {

CChildFrame::CChildFrame() = default;
CChildFrame::~CChildFrame() = default;

bool CChildFrame::OnCreateClient(ui::Document& doc) {
  auto* image = dynamic_cast<CQUILLARNDoc*>(&doc);
  if (!image) return false;
  auto view = std::make_unique<CQUILLARNView>();
  view->SetImageDocument(image);
  if (!view->Create(this, GetClientRect())) return false;
  view_ = &static_cast<CQUILLARNView&>(AddView(std::move(view)));
  return true;
}

void CChildFrame::InitialUpdateFrame() {
  // Before the views' first update, so that they fit the page to the size they will have.
  if (auto* doc = dynamic_cast<CImageDocument*>(GetDocument()); doc && doc->TakeMaximizeRequest() && GetMdiFrame())
    GetMdiFrame()->MDIMaximize(*this);
  ui::MdiChild::InitialUpdateFrame();
  if (view_) view_->SetFocus();
}

void CChildFrame::OnSize(uint32_t, int cx, int cy) {
  if (view_) view_->MoveWindow(RECT{0, 0, cx, cy});
}

}  // namespace kelda
