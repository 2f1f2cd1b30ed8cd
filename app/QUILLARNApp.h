#pragma once
// CQUILLARNApp: the application object of kelda. InitInstance brings the program up in a fixed
// order: the single-instance rule (a later start hands its request to the running instance and
// ends), the per-user data folder and its seeds, the profile, the image document type, the main
// frame, the command line, the scanner library's trace, the placement, scanner detection, the
// shell command and help. ExitInstance's result, the command-line record's error code, is the
// process exit code.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandIds.h"
#include "app/PrintOptions.h"
#include "app/ScanCommandLineInfo.h"
#include "frame/StartupFrame.h"
#include "platform/core/Types.h"
#include "platform/ui/Application.h"
#include "scan/TwainControl.h"

class QApplication;
class QSocketNotifier;

namespace plat {
class InstanceChannel;
class InstanceLock;
}  // namespace plat

namespace ui {
class DocumentType;
class Window;
}  // namespace ui

namespace kelda {

// The two requests a later start sends to the running instance.
inline constexpr std::string_view kRaiseMessage = "raise";
inline constexpr std::string_view kScannerButtonMessage = "scanner button";
// The property of an open scan dialog: the scanner model it runs.
inline constexpr const char* kScanWindowProperty = "Veltrane Scan Window";

class CQUILLARNApp : public ui::Application {
 public:
  // The process's arguments (argv[0] first). The instance name is the program file's name.
  CQUILLARNApp(int argc, char** argv);
  // Tests: the arguments after the program name and the instance name to use.
  CQUILLARNApp(std::vector<std::string> args, std::string instanceName);
  ~CQUILLARNApp() override;

  // InitInstance, the event loop when it succeeded, ExitInstance: the exit code.
  int Run();
  BOOL InitInstance();
  int ExitInstance();

  void ParseCommandLine(CScanCommandLineInfo& info) const;
  BOOL ProcessShellCommand(CScanCommandLineInfo& info);

  // Help: the program's path with the extension chm.
  void WinHelp(DWORD data, UINT command);
  BOOL ShowControlHelp(ui::Window* control, DWORD contextId);

  void OnAppAbout();
  // Open (57601): the image file dialog, several files, each a document of its own.
  void OnFileOpen();

  // A request of a later start (the first instance's side of the single-instance rule).
  void OnInstanceMessage(std::string_view message);
  // Takes the requests waiting on the channel.
  void ReceiveInstanceMessages();

  CStartupFrame* GetMainFrame() const { return frame_.get(); }
  const std::string& InstanceName() const { return instanceName_; }
  const ui::CommandMap& Commands() const override;

  // The program's print options (ThePrintOptions).
  PrintOptions& m_printOptions = ThePrintOptions();
  CScanCommandLineInfo m_cmdInfo;
  BOOL m_bPerUserData = TRUE;
  std::string m_szDataFolder;      // ends in '/'
  std::string m_szDocumentFolder;  // ends in '/'
  ui::DocumentType* m_pDocTemplate = nullptr;
  // The TWAIN client of the acquisitions and of the scanner set-up.
  scan::CTwainControl m_twain;
  std::string m_strHelpFilePath;
  int m_nRecentFileCount = 4;

  // The main frame start-up makes (CMainFrame unless set).
  std::function<std::unique_ptr<CStartupFrame>()> makeMainFrame;
  // The folder the data-folder seeds come from (the program folder's ../share/kelda unless set).
  std::string seedFolder;

 protected:
  // The help file's default topic in the desktop's viewer.
  virtual void DisplayHelpFile();
  // The data folder (made and seeded) and the default document folder.
  BOOL PrepareDataFolders();

 private:
  BOOL ForwardToRunningInstance();
  // Puts the scan dialog behind the frame's scan commands.
  void InstallScanDialog();
  // The acquisition behind the frame's TWAIN launch.
  void InstallTwainAcquisition();
  bool ownsScanLauncher_ = false;
  bool ownsTwainAcquisition_ = false;
  void SeedDataFolder(const std::string& programFolder);
  void ListenForLaterStarts();

  std::vector<std::string> args_;
  int argc_ = 0;
  char** argv_ = nullptr;
  std::string instanceName_;
  std::unique_ptr<plat::InstanceLock> lock_;
  std::unique_ptr<plat::InstanceChannel> channel_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<CStartupFrame> frame_;
};

// The application (null when none runs).
CQUILLARNApp* GetApp();

// The data folder of the program `programName`, kept under the user's data folder: that folder,
// the maker's folder "Veltrane", then the program's name. Ends in '/'.
std::string PerUserDataFolder(const std::string& appDataFolder, const std::string& programName);

}  // namespace kelda
