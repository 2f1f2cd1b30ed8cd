#pragma once
// The file search window's document type (112): the search document in a search frame, its menu
// (the browser's, with 35018 on F5) and the services the main frame opens it through.

#include <memory>

#include "platform/ui/Command.h"
#include "platform/ui/Document.h"

namespace browse {

enum : uint32_t { kSearchTemplateId = 112 };

const ui::MenuTable& SearchMenu();
const ui::AcceleratorTable& SearchAccelerators();

std::unique_ptr<ui::DocumentType> MakeSearchDocumentType();

// Puts the type in the frame's services; a new search window's form starts at the folder given.
void InstallSearchServices(ui::DocumentType* type);

}  // namespace browse
