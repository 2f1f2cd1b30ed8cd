#pragma once
// Start-up: the image information dialog behind the file dialog's and the view's seams, and the
// open image documents that the join dialog lists.

namespace ui {
class DocumentType;
}

namespace kelda {

void InstallImageDialogs(ui::DocumentType* images);

}  // namespace kelda
