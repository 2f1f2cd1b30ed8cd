#pragma once
// The base of the dialogs the service panel opens modally (power saving, sensitivity): plain
// dialogs that carry their own connection to the scanner, their own open routine over the models
// they serve and the message boxes with the common caption.

#include <cstdint>
#include <string>

#include "maintenance/AdjustDialog.h"
#include "maintenance/AdjustExports.h"
#include "platform/ui/Dialog.h"

namespace maint {

class CServiceScannerDialog : public ui::Dialog {
 public:
  CServiceScannerDialog(const ui::DialogTemplate& tpl, ui::Window* pParent, const AdjustExports& exports,
                        const AdjustProgramForm& form);
  ~CServiceScannerDialog() override;

  // Opens the scanner: 1101 for a model the dialog does not serve or after a failed network
  // connection attempt, the open's message otherwise. m_nScsiId takes the reported id.
  BOOL OpenScanner(WORD* pVersion = nullptr);
  void CloseScanner();
  int ShowMessage(UINT nIDText, UINT nType);
  int ShowMessageText(const std::string& text, UINT nType);
  // An integer field of this dialog (ReadDlgItemInteger), its messages with the common caption.
  BOOL GetDlgItemInteger(uint32_t nID, int* pValue, BOOL bQuiet, int nMin, int nMax);

  const AdjustExports& Exports() const { return exports_; }
  const AdjustProgramForm& Form() const { return form_; }

  // Filled by the opener before the dialog is made.
  int m_nModelCode = -1;
  int m_nScsiId = -1;
  int m_nInterface = -1;
  std::string m_strShareHost;
  std::string m_strShareName;

 protected:
  // The models whose scanner this dialog opens.
  virtual bool ServesModel(int model) const = 0;

 private:
  const AdjustExports& exports_;
  const AdjustProgramForm& form_;
};

// The models the service panel's dialogs open: 25, 27, 29, 31, 33..35, 38, 40..65, and 36 when
// asked for.
bool ServicePanelServesModel(int model, bool with36);

}  // namespace maint
