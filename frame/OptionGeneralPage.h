#pragma once
// The general page of the options sheet: list lengths, the crop base point, interpolation and
// the work files of the image model (use, compression, a folder of one's own).

#include <string>

#include "platform/core/Types.h"
#include "platform/ui/Sheet.h"

namespace kelda {

class COptionGeneralPage : public ui::SheetPage {
 public:
  enum : uint32_t {
    IDD = 8300,
    IDC_RECENT_FILES = 8302,
    IDC_RECENT_FILES_SPIN = 8303,
    IDC_SCAN_SETTINGS = 8306,
    IDC_SCAN_SETTINGS_SPIN = 8307,
    IDC_CROP_BASE = 8310,
    IDC_IMAGE_SMOOTH = 8311,
    IDC_USE_TEMP_FILE = 8312,
    IDC_TEMP_COMPRESS = 8313,
    IDC_USER_TEMP_FOLDER = 8314,
    IDC_TEMP_FOLDER = 8315,
    IDC_BROWSE_FOLDER = 8316,
  };
  static constexpr int kMaxRecentFiles = 10;
  static constexpr int kMaxScanSettings = 16;
  static constexpr uint32_t kIdsBadFolder = 1246;
  static constexpr uint32_t kIdsNeedSubFolder = 1253;

  COptionGeneralPage();

  int m_nRecentFileCount = 0;
  int m_nScanSettingList = 0;
  int m_nCropBasePoint = 0;
  BOOL m_bImageSmooth = FALSE;
  BOOL m_bUseTempFile = FALSE;
  BOOL m_bTempCompress = FALSE;
  BOOL m_bUserTempFolder = FALSE;
  std::string m_strTempFolder;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnKillActive() override;
  const ui::CommandMap& Commands() const override;

  // The work-file folder as the image model would take it: 0 when work files can be made there
  // (no file is made), else the message that refuses it (a name cannot be formed, or the root).
  static uint32_t CheckWorkFolder(const std::string& folder);

 private:
  bool FolderEnabled() const { return m_bUseTempFile && m_bUserTempFolder; }
  void UpdateWorkFileControls();
  void OnClickUseTempFile();
  void OnClickUserTempFolder();
  void OnSelectCropBase();
  void OnBrowse();
};

}  // namespace kelda
