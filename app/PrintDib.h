#pragma once
// One print job of page images. It runs the print dialog with the program's kept printer,
// shows the abort dialog, and sends each image either as a drawn page (fitted, at real size or
// at real size times a percentage; centred or from the top-left corner) or, with direct output,
// as raw plotter data in one of three command languages.
//
// Calling order: the constructor, DoPrintDialog, StartPrinting, for every page and copy
// ConfirmPrintableArea (before a page's first copy) and PrintDib, then EndPrinting once, also
// after a failure.

#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "platform/print/PrintSystem.h"
#include "platform/ui/PageJob.h"
#include "platform/ui/View.h"

namespace img {
class CDib;
}

namespace kelda {

class CPrintAbortDialog;
struct PrintOptions;

class CPrintDib {
 public:
  // The document name's limit, counted as the double-byte code page counts.
  static constexpr int kDocumentNameLength = 31;

  CPrintDib(ui::PrintInfo* info, int pageCount);
  virtual ~CPrintDib();
  CPrintDib(const CPrintDib&) = delete;
  CPrintDib& operator=(const CPrintDib&) = delete;

  // Refreshes the kept printer and hands it to the dialog; FALSE when there is no printer.
  BOOL AttachPrinter(ui::PrintDialogData& pd);
  // 1 to go on; anything else stops the job.
  int DoPrintDialog(const std::string& documentPath, const std::string& title, BOOL showDialog);
  BOOL StartPrinting(ui::View* view);
  BOOL ConfirmPrintableArea(img::CDib* image, int resolution);
  BOOL PrintDib(img::CDib* image, int resolution, UINT page);
  void DrawPage(plat::HDC dc);
  void ShowPageNumber(UINT page);
  void EndPrinting(BOOL success);
  // The raw job of the current image, turned by `rotation` degrees.
  BOOL WriteDirect(int rotation);

  ui::PrintInfo* m_pInfo;
  int m_nPageCount;
  std::string m_strOutputFile;
  std::string m_strDocName;
  std::string m_strDestination;
  UINT m_nDestFormat = 0;
  img::CDib* m_pDib = nullptr;
  int m_nResolution = 400;
  std::unique_ptr<CPrintAbortDialog> m_pAbortDlg;
  std::unique_ptr<plat::RawPrintJob> m_pRawPrinter;
  std::unique_ptr<ui::PageJob> m_pPageJob;
  ui::View* m_pView = nullptr;

 private:
  bool WriteRaw(const void* data, size_t size);
  void EnableMainWindow(bool enable);
  PrintOptions& options_;
};

}  // namespace kelda
