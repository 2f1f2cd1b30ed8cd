#pragma once
// The browser window's document type (102): the folder document in a browser frame, its menu
// and keys, and the services the main frame's thumbnail and search commands reach it through.

#include <memory>
#include <string>

#include "platform/ui/Command.h"
#include "platform/ui/Document.h"

namespace browse {

enum : uint32_t { kBrowseTemplateId = 102 };

// Menu 102: the file commands, the image-file popup, the tool popup with the ten tool places,
// then the main frame's window and help menus.
const ui::MenuTable& BrowseMenu();
// The menu of the browser and search windows, which differ in their refresh command (F5).
ui::MenuTable BuildBrowserMenu(uint32_t refreshId, const std::string& refreshText);
ui::AcceleratorTable BrowserAccelerators(uint32_t refreshId);
const ui::AcceleratorTable& BrowseAccelerators();

std::unique_ptr<ui::DocumentType> MakeBrowseDocumentType();

// Puts the type in the frame's services: a new browser starts at the saved label path, else at
// the saved folder; the current folder of a browser is its tree's context folder.
void InstallBrowseServices(ui::DocumentType* type);

}  // namespace browse
