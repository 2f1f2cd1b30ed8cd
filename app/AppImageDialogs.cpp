#include "app/AppImageDialogs.h"

#include "app/ImageDocument.h"
#include "app/ImageFileDialog.h"
#include "imagecmd/DockingDialog.h"
#include "imagecmd/ImageInfoDialog.h"
#include "platform/ui/Document.h"

namespace kelda {

void InstallImageDialogs(ui::DocumentType* images) {
  CImageFileDialog::SetInfoDialog([](const FltFileInfo& info) { imageinfo::ShowForFile(info); });
  CImageFileDialog::SetDocumentInfoDialog([](CQUILLARNDoc& doc) { imageinfo::ShowForDocument(doc); });
  docking::SetImageDocuments([images] {
    std::vector<CQUILLARNDoc*> docs;
    if (!images) return docs;
    for (const auto& doc : images->Documents()) {
      if (auto* image = dynamic_cast<CImageDocument*>(doc.get())) docs.push_back(image);
    }
    return docs;
  });
}

}  // namespace kelda
