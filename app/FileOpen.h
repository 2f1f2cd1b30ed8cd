#pragma once
// The program's Open command (57601) without its application object: the image file dialog in
// open mode with several files, each chosen file opened as a document of its own.

#include <functional>
#include <string>

namespace kelda {

// Refused with a beep while the active main view is in an interaction (`viewBusy`). Opens every
// chosen file in the dialog's order with `openDocumentFile` (the framework's open, one document
// per file); after the first, opened or not, its folder becomes the frame's "Current Folder". The
// dialog starts with the frame's single-page scan type, current folder and preview switch, and
// gives the switch back.
void RunFileOpen(bool viewBusy, const std::function<bool(const std::string& path)>& openDocumentFile);

}  // namespace kelda
