#include "imagecmd/DecreaseFileTypes.h"

#include <algorithm>
#include <vector>

#include "app/ImageFilter.h"
#include "platform/ui/Dialog.h"

namespace kelda {

namespace {
constexpr int kLsb[kMultiPageTypeCount] = {4, 6, 11, 13, 15, 17, 19, 21, 23, 25, 36, 38};
constexpr int kMsb[kMultiPageTypeCount] = {3, 5, 10, 12, 14, 16, 18, 20, 22, 24, 35, 37};
}  // namespace

const int* MultiPageTypes(BOOL lsb) { return lsb ? kLsb : kMsb; }

void FillFileTypeList(ui::Dialog& dlg, uint32_t id, int kind, BOOL multiPage, BOOL lsb, int& fileType) {
  // A multi-page document takes the TIFF types of its byte order that the kind can be saved in,
  // single-page compressions included; a single page every save type of the kind.
  std::vector<ImageFilterEntry> entries;
  for (BOOL multi : {FALSE, TRUE}) {
    if (!multiPage && multi) continue;
    CImageFilter filter;
    int count = 0;
    filter.BuildList(0, &count, kind, multiPage ? multi : FALSE, FALSE);
    entries.insert(entries.end(), filter.Entries().begin(), filter.Entries().end());
  }
  const int* allowed = MultiPageTypes(lsb);
  if (multiPage) {
    fileType = CImageFilter::GetByteOrderVariant(lsb, fileType);
    std::vector<ImageFilterEntry> listed;
    for (int i = 0; i < kMultiPageTypeCount; ++i)
      for (const ImageFilterEntry& e : entries)
        if (e.type == allowed[i]) {
          listed.push_back(e);
          break;
        }
    entries = std::move(listed);
  }
  dlg.ResetItemContent(id);
  int selected = -1;
  for (const ImageFilterEntry& e : entries) {
    const int row = dlg.GetItemCount(id);
    dlg.AddItemString(id, e.description);
    dlg.SetItemData(id, row, e.type);
    if (e.type == fileType && selected < 0) selected = row;
  }
  dlg.SetItemSel(id, selected);
}

}  // namespace kelda
