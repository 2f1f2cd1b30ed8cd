#pragma once
// The scan dialog behind the main frame's launch seam (scan/ScanDialogLaunch.h): the program
// installs it at start-up with the hooks that put the documents of a run into windows; without
// them the documents go with the dialog.

#include <functional>
#include <memory>

#include "scan/pages/ScanImageDialog.h"

namespace kelda {
class CQUILLARNDoc;
}

namespace scan {

struct ScanDialogRequest;
struct ScanDialogResult;

// Hands a request's values to a dialog made for its model.
void ApplyScanDialogRequest(const ScanDialogRequest& request, CScanImageDialog& dialog);
// Runs the dialog for a request and fills the result.
void RunScanImageDialog(const ScanDialogRequest& request, ScanDialogResult& result,
                        const CScanImageDialog::DocumentHooks& documents);
void InstallScanDialogLauncher(CScanImageDialog::DocumentHooks documents = {});

}  // namespace scan
