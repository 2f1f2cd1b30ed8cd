#pragma once
// The file settings page of the options sheet: the default extension of each file family (written
// to the profile through the file-type list when the sheet ends with OK), the default resolution
// and the JPEG/PDF quality (members the sheet's owner sets before and reads after).

#include <string>

#include "app/ImageFilter.h"
#include "platform/ui/Sheet.h"

namespace kelda {

class CFileExtensionPage : public ui::SheetPage {
 public:
  enum : uint32_t {
    IDD = 8100,
    IDC_FILE_TYPE = 2166,
    IDC_EXTENSION = 2167,
    IDC_RESOLUTION = 2168,
    IDC_QUALITY = 2576,
  };
  static constexpr int kMaxExtension = 3;
  static constexpr unsigned kMinResolution = 50;
  static constexpr unsigned kMaxResolution = 9600;

  CFileExtensionPage();

  CImageFilter m_filter;
  int m_nCurrent = 0;
  std::string m_strExtension;  // without the dot
  unsigned m_nResolution = 0;
  // 1 to 100 from the owner; the slider position 0 to 9 while the page is open; 5 to 95 after OK.
  int m_nQuality = 0;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnKillActive() override;
  void OnOK() override;
  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override;
  const ui::CommandMap& Commands() const override;

  // The two checks of an extension, which refuse different characters: one when another file
  // type is chosen, one when the page is left. The message id to show, or 0 when it passes.
  static uint32_t CheckOnTypeChange(const std::string& extension);
  static uint32_t CheckOnLeave(const std::string& extension);

 private:
  void OnSelectFileType();
  void ShowCurrentExtension();
};

}  // namespace kelda
