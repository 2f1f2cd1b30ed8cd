#pragma once
// A condition page of the scan dialog: a modeless child dialog over the dialog's settings record,
// shown behind the dialog's tab control. The dialog creates each page with the model, the record,
// itself and the tab control filled in, and calls the page's refresh, enabling and check. Pages
// that are not built yet are stand-ins with an empty face (CStandInPage).

#include <memory>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace scan {

class CScanImageDialog;
class CScanOptionTabCtrl;
class CScanSettings;

class CScanPage : public ui::Dialog {
 public:
  explicit CScanPage(const ui::DialogTemplate& tpl);

  int m_nModel = -1;
  CScanSettings* m_pSettings = nullptr;
  CScanImageDialog* m_pScanDialog = nullptr;
  CScanOptionTabCtrl* m_pTabCtrl = nullptr;

  // From the settings and the model's capabilities.
  virtual void UpdateControls() {}
  // Every child window; enabling refreshes afterwards, which hides again what the model lacks.
  virtual void EnableControls(BOOL enable);
  // The page's entries before a scan: FALSE after its message, the page brought to the front.
  virtual BOOL ValidateSettings() { return TRUE; }

  // What single pages offer the dialog: the document page commits the scan area and keeps the
  // resolution list, the file page checks the file name, the filter page the rocker mode, the
  // print page its printer.
  virtual BOOL PrepareScanArea(BOOL scannerOpen, BOOL noDetection);
  virtual void UpdateResolutionList() {}
  virtual void FillEndOfMediumList() {}
  virtual BOOL CheckFileName() { return TRUE; }
  virtual void EnableRockerMode() {}
  virtual BOOL HasPrinter() { return TRUE; }
  // The print page's layout from the settings (the scan dialog's area update calls it).
  virtual void CalcPrintLayout() {}
  // The document page's thickness indicator; the file page's type list after a paper change.
  virtual void SetPaperTypeText(uint32_t stringId) { (void)stringId; }
  virtual void FillFileTypeList() {}

  // Enter does nothing on a page; Escape closes the scan dialog.
  void OnOK() override {}
  void OnCancel() override;

 protected:
  // Brings this page to the front of the tab control.
  void SelectSelf();
};

// A page not built yet: its template's face, the dialog's seams answered as a page without
// entries would; the document page commits the area through the dialog's engine.
class CStandInPage : public CScanPage {
 public:
  CStandInPage(uint32_t templateId, bool documentPage);
  BOOL PrepareScanArea(BOOL scannerOpen, BOOL noDetection) override;

 private:
  bool document_;
};

}  // namespace scan
