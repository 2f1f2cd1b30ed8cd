// The main view's links to the magnifier: the point under the mouse and the join partner it shows.

#include "app/DetailView.h"
#include "app/QUILLARNView.h"
#include "platform/ui/Window.h"

namespace kelda {

void CQUILLARNView::UpdateMagnifierAt(POINT imagePoint) {
  if (!active_ || !CDetailView::IsMagnifierShown()) return;
  CDetailView::GetMagnifier()->SetMagnifyPoint(imagePoint.x, imagePoint.y);
}

void CQUILLARNView::UpdateMagnifier() {
  if (!active_ || !IsCreated() || !CDetailView::IsMagnifierShown()) return;
  const POINT client = ScreenToClient(ui::CursorPos());
  UpdateMagnifierAt(ClientToImage(client.x, client.y));
}

BOOL CQUILLARNView::GetMergedSize(MergedLayout* layout) const {
  if (!merged_) return FALSE;
  if (layout) *layout = mergedLayout_;
  return TRUE;
}

void CQUILLARNView::SetMergedLayout(const MergedLayout* layout) {
  merged_ = layout != nullptr;
  mergedLayout_ = layout ? *layout : MergedLayout{};
}

}  // namespace kelda
