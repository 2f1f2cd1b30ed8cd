#pragma once
// The firmware download dialog (template 5100): it identifies the scanner when it opens, lets the
// operator choose a firmware file, shows its CRC and on Start sends it behind the progress window.
// Start never ends the dialog; only Exit does, and it closes the scanner.

#include <memory>
#include <string>

#include "download/DownloadSteps.h"
#include "download/ProgressDialog.h"
#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace dl {

class CDownloadDialog : public ui::Dialog, public IDownloadHost {
 public:
  enum : uint32_t {
    IDD = 5100,
    kAbout = 5101,
    kScannerGroup = 5102,
    kIdLabel = 5103,
    kIdValue = 5104,
    kVendor = 5106,
    kModel = 5108,
    kVersion = 5110,
    kDetail = 5112,
    kFileGroup = 5113,
    kPath = 5115,
    kFileName = 5117,
    kBrowse = 5118,
    kCrc = 5120,
  };
  static const ui::DialogTemplate& Template();

  explicit CDownloadDialog(ui::Window* pParent = nullptr);
  ~CDownloadDialog() override;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  BOOL OpenScanner();
  void OnBrowse();
  void UpdateFileCrc();
  void OnOK() override;
  void Download();
  void OnCancel() override;
  void OnAbout();
  void ShowMessage(UINT nCode) override;

  // IDownloadHost
  void EnableStart(bool enable) override;
  void EnableBrowse(bool enable) override;
  void BeginProgress(int upper) override;
  void StepProgress() override;
  void EndProgress() override;
  void Wait(uint32_t ms) override;

  const ui::CommandMap& Commands() const override;
  // The progress window while blocks and the settle time run; null otherwise.
  const CProgressDialog* Progress() const { return progress_.get(); }

  std::string m_strId;
  std::string m_strVendor;
  std::string m_strModel;
  std::string m_strVersion;
  std::string m_strDetail;
  std::string m_strPath;
  std::string m_strFileName;
  std::string m_strCrc;
  int m_nModel = -1;
  int m_nScsiId = -1;
  std::string m_strLibraryFolder;
  BOOL m_bOpened = FALSE;
  BOOL m_bDownloaded = FALSE;

 private:
  void OnAboutCommand() { OnAbout(); }
  void OnBrowseCommand() { OnBrowse(); }
  std::unique_ptr<CProgressDialog> progress_;
};

}  // namespace dl
