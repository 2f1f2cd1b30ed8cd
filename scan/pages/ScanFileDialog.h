#pragma once
// The file page of the scan dialog (template 5300, tab "ファイル"): where a scanned image is
// saved. The file name and folder, the file type (only types that can hold what the settings
// produce; when the scan adds pages to an open document, only multi-page types of that
// document's byte order), automatic names, writing straight into the file, and saving colour
// output as 24-bit colour. Everything lives in the dialog's settings record.

#include <cstdint>
#include <string>

#include "scan/pages/ScanPage.h"

namespace kelda {
class CQUILLARNDoc;
}

namespace scan {

class CScanFileDialog : public CScanPage {
 public:
  enum : uint32_t {
    IDD = 5300,
    IDC_NAME_LABEL = 5301,
    IDC_FILE_NAME = 5302,
    IDC_BROWSE = 5303,
    IDC_TYPE_LABEL = 5304,
    IDC_FILE_TYPE = 5305,
    IDC_AUTO_NAME = 5306,
    IDC_DIRECT_SAVE = 5307,
    IDC_FULL_COLOR = 5308,
  };
  // The default types: TIFF PackBits (LSB) for grey and colour, TIFF G4 (LSB) otherwise.
  static constexpr int kDefaultColorType = 15;
  static constexpr int kDefaultBilevelType = 6;

  CScanFileDialog();

  // The document the scanned pages are added to; null when every scan makes a new one.
  kelda::CQUILLARNDoc* m_pTargetDoc = nullptr;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void UpdateControls() override;
  void FillFileTypeList() override;
  BOOL CheckFileName() override;

  // The TIFF types of each byte order a target document keeps.
  static bool IsMsbGroupType(int type);
  static bool IsLsbGroupType(int type);

  const ui::CommandMap& Commands() const override;

 private:
  // The name's extension for `type`, as the single-page list of the image kind has it.
  void ChangeExtension(int type);
  void OnChangeFileName();
  void OnSelChangeFileType();
  void OnAutoFileName();
  void OnDirectFileSave();
  void OnSaveFullColor();
  void OnBrowse();
};

}  // namespace scan
