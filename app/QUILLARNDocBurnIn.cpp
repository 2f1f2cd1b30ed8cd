// Burning a page's applied editing operations into its image.

#include <algorithm>

#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"

namespace kelda {

namespace {

bool Intersect(const RECT& a, const RECT& b, RECT& out) {
  out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  return out.right > out.left && out.bottom > out.top;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

std::unique_ptr<img::CDib> CQUILLARNDoc::RenderEditedImage(int page, const RECT* rect, const std::string* progressText) {
  CPageInfo& record = GetPage(page);
  img::CDib* dib = record.m_pDib.get();
  if (!dib) return nullptr;
  const CUndoList& list = record.m_undo;
  RECT applied;
  list.GetAppliedRect(&applied);
  const RECT whole{0, 0, dib->GetWidth(), dib->GetHeight()};
  const RECT area = rect ? *rect : whole;

  std::unique_ptr<img::CDib> result;
  if (SameRect(area, whole)) {
    result = dib->Duplicate(nullptr);
  } else {
    plat::CProgressBar bar;
    if (progressText) bar.Create(*progressText, 100, area.bottom - area.top, false);
    result = dib->Crop(area, progressText ? &bar : nullptr);
  }
  if (!result) return nullptr;

  RECT meet;
  if (!Intersect(area, applied, meet)) return result;

  const int count = std::min(list.m_nPos + 1, list.GetCount());
  plat::CProgressBar bar;
  if (progressText) bar.Create(*progressText, 100, count, false);
  if (!SameRect(meet, area)) {
    const RECT local{meet.left - area.left, meet.top - area.top, meet.right - area.left, meet.bottom - area.top};
    std::unique_ptr<img::CDib> cut = result->Crop(local, nullptr);
    if (!cut) return nullptr;
    for (int i = 0; i < count; ++i) {
      list.GetAt(i)->RenderImage(cut.get(), &meet);
      bar.StepIt();
    }
    result->Paste(POINT{local.left, local.top}, *cut, nullptr, 0);
    return result;
  }
  for (int i = 0; i < count; ++i) {
    list.GetAt(i)->RenderImage(result.get(), &area);
    bar.StepIt();
  }
  return result;
}

BOOL CQUILLARNDoc::CommitEdits(int page, BOOL clearList) {
  EndViewEdits();
  CPageInfo& record = GetPage(page);
  if (record.m_undo.m_nPos >= 0) {
    if (!record.m_pDib) return FALSE;
    std::string label(plat::LoadText(kIdsUpdatingImage));
    if (m_nPageCount >= 2) label += plat::FormatText(kIdsPageOfPages, page + 1, m_nPageCount);
    std::unique_ptr<img::CDib> burnt = RenderEditedImage(page, nullptr, &label);
    if (!burnt) return FALSE;
    record.m_pDib = std::move(burnt);
  }
  if (clearList) ClearUndoList(page);
  return TRUE;
}

}  // namespace kelda
