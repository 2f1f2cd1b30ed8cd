#pragma once
// The scan dialog behind the main frame's launch seam (scan/ScanDialogLaunch.h): the program
// installs it at start-up. The documents a run made go to `adopt` (a window each); without one
// they are closed with the dialog.

#include <functional>
#include <memory>

namespace kelda {
class CQUILLARNDoc;
}

namespace scan {

struct ScanDialogRequest;
struct ScanDialogResult;
class CScanImageDialog;

using ScanDocumentAdopter = std::function<void(std::unique_ptr<kelda::CQUILLARNDoc> document)>;

// Hands a request's values to a dialog made for its model.
void ApplyScanDialogRequest(const ScanDialogRequest& request, CScanImageDialog& dialog);
// Runs the dialog for a request and fills the result.
void RunScanImageDialog(const ScanDialogRequest& request, ScanDialogResult& result, const ScanDocumentAdopter& adopt);
void InstallScanDialogLauncher(ScanDocumentAdopter adopt = {});

}  // namespace scan
