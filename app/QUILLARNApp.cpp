#include "app/QUILLARNApp.h"

#include <stdlib.h>

#include <clocale>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "app/AboutDlg.h"
#include "app/AppColorDialogs.h"
#include "app/AppImageDialogs.h"
#include "app/EditTextDialog.h"
#include "app/AppMaintenance.h"
#include "app/AppProfile.h"
#include "app/ChildFrame.h"
#include "app/DisplayCheck.h"
#include "app/FileOpen.h"
#include "app/FilterApi.h"
#include "app/ImageDocument.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/StaleFiles.h"
#include "browse/BrowseWindow.h"
#include "browse/ReferenceWindow.h"
#include "frame/EditPanes.h"
#include "frame/FrameServices.h"
#include "scan/ScanExports.h"
#include "frame/MainFrame.h"
#include "image/DataFolder.h"
#include "image/DisplaySizeMargin.h"
#include "platform/core/Format.h"
#include "platform/core/InstanceChannel.h"
#include "platform/core/InstanceLock.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Process.h"
#include "platform/ui/DesktopPrompter.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Document.h"
#include "platform/ui/Placement.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/Window.h"
#include "scan/DetectScanner.h"
#include "scan/ScanTwainLaunch.h"
#include "scan/pages/ModelSetupService.h"
#include "scan/pages/ScanDialogLauncher.h"
#include "scanner/include/norvik32.h"

namespace fs = std::filesystem;

namespace kelda {

namespace {

CQUILLARNApp* theApp = nullptr;

constexpr const char* kDataFolderKey = "Veltrane";
constexpr const char* kSeedFolders[] = {"Color", "Palettes", "Scan Settings"};
constexpr UINT HELP_CONTEXT = 1;
constexpr UINT HELP_FINDER = 11;
constexpr DWORD kNoControlHelp = 999999;

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

void Raise(QWidget* w) {
  if (!w) return;
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
}

// The window of the innermost modal dialog open; null when none is.
QWidget* ActiveModalDialog() {
  QWidget* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dlg = dynamic_cast<ui::Dialog*>(ui::Window::FromWidget(w));
    if (dlg && dlg->Widget() == w && dlg->IsModal() && w->isVisible()) {
      // Nested modal dialogs: the one owned by another modal one is the later.
      if (!found || w->parentWidget() == found) found = w;
    }
  }
  return found;
}

// Queued: the window gets the command when the event loop next runs (it may be gone by then).
void PostDialogCommand(QWidget* widget, uint32_t id) {
  QPointer<QWidget> target(widget);
  QMetaObject::invokeMethod(
      widget,
      [target, id] {
        if (!target) return;
        if (auto* dlg = dynamic_cast<ui::Dialog*>(ui::Window::FromWidget(target))) dlg->OnCommand(id, ui::BN_CLICKED);
      },
      Qt::QueuedConnection);
}

}  // namespace

CQUILLARNApp* GetApp() { return theApp; }

std::string PerUserDataFolder(const std::string& appDataFolder, const std::string& programName) {
  return WithSlash(WithSlash(appDataFolder) + kDataFolderKey + "/" + programName);
}

CQUILLARNApp::CQUILLARNApp(int argc, char** argv)
    : argc_(argc), argv_(argv), instanceName_(plat::ProgramPath().stem().string()) {
  for (int i = 1; i < argc; ++i) args_.emplace_back(argv[i]);
  if (instanceName_.empty()) instanceName_ = kProgramName;
  theApp = this;
}

CQUILLARNApp::CQUILLARNApp(std::vector<std::string> args, std::string instanceName)
    : args_(std::move(args)), instanceName_(std::move(instanceName)) {
  theApp = this;
}

CQUILLARNApp::~CQUILLARNApp() {
  notifier_.reset();
  frame_.reset();
  // The dialog's document hooks point into this application.
  if (ownsScanLauncher_) scan::SetScanDialogLauncher({});
  if (ownsTwainAcquisition_) scan::SetTwainAcquireFunction({});
  if (theApp == this) theApp = nullptr;
}

const ui::CommandMap& CQUILLARNApp::Commands() const {
  static const ui::CommandMap map(ui::Application::Commands(), {
      ui::On<CQUILLARNApp>(ID_APP_ABOUT, &CQUILLARNApp::OnAppAbout),
      ui::On<CQUILLARNApp>(ID_FILE_OPEN, &CQUILLARNApp::OnFileOpen),
  });
  return map;
}

namespace {

QtMessageHandler qtMessages = nullptr;

// While the application object is made: a display that is named but cannot be opened ends the
// program with one line of ours (the plug-in's own complaints and Qt's abort left out).
void StartUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", UnreachableDisplayMessage().c_str());
    std::fflush(stderr);
    std::_Exit(kNoDisplayExitCode);
  }
  if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) return;
  if (qtMessages) qtMessages(type, context, text);
}

}  // namespace

int CQUILLARNApp::Run() {
  // Arguments are read before Qt takes its own out of the vector.
  std::unique_ptr<QApplication> qt;
  if (!qApp) {
    static int argc = 1;
    static char name[] = "kelda";
    static char* argv[] = {argc_ > 0 ? argv_[0] : name, nullptr};
    qtMessages = qInstallMessageHandler(StartUpMessages);
    qt = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(qtMessages);
    ui::TakeScreenMetrics();
  }
  // Qt takes the desktop's locale for the C library; lengths and numbers are read and written
  // with '.' in every locale.
  std::setlocale(LC_NUMERIC, "C");
  ui::InstallQtTranslation();
  // KELDA_TEST_PROMPT_LOG makes it log and answer every prompt unattended.
  ui::SetPrompter(&ui::ProgramPrompter());
  if (InitInstance()) QApplication::exec();
  const int code = ExitInstance();
  // The frame and its children go while Qt still runs (the frame closes its children first).
  frame_.reset();
  ui::SetPrompter(nullptr);
  return code;
}

BOOL CQUILLARNApp::InitInstance() {
  RegisterKeldaStrings();
  ui::SetPromptCaption(kProgramName);

  // One instance per user.
  lock_ = std::make_unique<plat::InstanceLock>(instanceName_);
  if (lock_->TryAcquire()) {
    ListenForLaterStarts();
  } else if (lock_->Error() == 0) {
    return ForwardToRunningInstance();
  }

  if (!PrepareDataFolders()) return FALSE;
  RemoveStaleFilesAtStart(AppProfile().Path().parent_path());
  // Start-up reads the profile once: every value comes from that one reading.
  std::optional<plat::Profile::Batch> startupReads;
  startupReads.emplace(AppProfile());

  // Profile: kept under the key "Veltrane" (AppProfile); the length of the recent-file list.
  m_nRecentFileCount = AppProfile().GetInt("Option", "Recent File List", 4);

  // The image document type.
  m_pDocTemplate = &AddDocumentType(std::make_unique<ui::DocumentType>(
      [this] {
        auto doc = std::make_unique<CImageDocument>();
        // Pages are cut, copied and pasted through the main frame's clipboard.
        if (auto* main = dynamic_cast<CMainFrame*>(frame_.get())) doc->SetPageClipboard(&main->m_pageClipboard);
        return doc;
      },
      [](ui::Document&) { return std::make_unique<CChildFrame>(); }));

  // Main frame.
  // What the frame's service commands reach: the scanner library and the device-server link.
  FrameServices& services = TheFrameServices();
  if (!services.scanner) services.scanner = &scan::LibraryExports();
  if (!services.connectNetworkScanner)
    services.connectNetworkScanner = [](int model, BOOL factory, BOOL keep) {
      return scan::ConnectNetworkScanner(model, factory, keep);
    };
  if (!services.disconnectNetworkScanner)
    services.disconnectNetworkScanner = [](BOOL forced) { scan::DisconnectNetworkScanner(forced); };
  // Detection reads the scanner library's device list.
  scan::SetDeviceListCalls({::NKCreateDeviceList, ::NKGetDeviceListSize, ::NKGetDeviceInfo, ::NKDeleteDeviceList});
  // The model command's dialog.
  if (!services.modelSetup)
    services.modelSetup = [this](ModelSetupValues& v) {
      return scan::RunModelSetup(v, TheFrameServices().scanner, &m_twain);
    };
  // The options sheet's Edit page, before any sheet is made.
  InstallEditOptionPage();
  frame_ = makeMainFrame ? makeMainFrame()
                         : std::make_unique<CMainFrame>(WithEditPanes(WithPaletteTools(ProgramFurniture())));
  if (!frame_ || !frame_->CreateMainWindow(kProgramName)) return FALSE;
  ui::SetMainFrame(frame_.get());
  frame_->DragAcceptFiles(true);
  frame_->SetProp(instanceName_, 1);
  frame_->m_winHelp = [this](DWORD data, UINT command) { WinHelp(data, command); };
  frame_->m_controlHelp = [this](ui::Window* control, DWORD contextId) { return ShowControlHelp(control, contextId); };

  // The scan dialog behind the frame's scan commands: each document of a run gets its window
  // with its first page.
  InstallScanDialog();
  InstallTwainAcquisition();
  InstallImageDialogs(m_pDocTemplate);
  // The text operations' settings dialogs, their F1 through the control help.
  InstallTextDialogs([this](ui::Window* control, DWORD contextId) { return ShowControlHelp(control, contextId); });
  InstallMaintenanceWindow(*this);
  // The file browser's window (template 102), opened by the frame's thumbnail command.
  browse::InstallBrowseServices(&AddDocumentType(browse::MakeBrowseDocumentType()));
  // The file search window (template 112), opened by the frame's search command.
  browse::InstallSearchServices(&AddDocumentType(browse::MakeSearchDocumentType()));

  // Command line.
  ParseCommandLine(m_cmdInfo);
  if (m_cmdInfo.m_nError != 0) {
    ui::ShowMessage(kIdsCommandLineError, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  NKSetLoggingMode(m_cmdInfo.m_bLog ? 1 : 0);

  // Placement: never shown for "q" or "Print".
  if (!m_cmdInfo.m_bQuit && !m_cmdInfo.m_bPrint) {
    if (std::optional<ui::WindowPlacement> placement = frame_->ReadFramePlacement()) {
      ui::SetWindowPlacement(*frame_, *placement);
      // Applying a placement shows the window; the framework's call leaves a hidden one hidden.
      if (!frame_->IsWindowVisible()) frame_->ShowWindow(placement->showCmd);
    } else {
      frame_->ShowWindow(ui::SW_SHOWNORMAL);
    }
    frame_->UpdateWindow();
  }
  if (ui::Pane* pane = frame_->FindPane(CStartupFrame::kScanPaneId); pane && pane->IsPaneVisible()) pane->ShowPane(false);
  // What follows may scan, print or wait on the user: its writes reach the file at once again.
  startupReads.reset();

  if (m_cmdInfo.m_bDetect) {
    int model = -1;
    short interfaceCode = -1;
    std::string device;
    if (!scan::DetectScanner(&model, &interfaceCode, &device, TRUE, m_cmdInfo.m_bManufacture)) {
      // A detection asked for and failed is not a successful run.
      m_cmdInfo.m_nError = kCommandLineActionFailed;
      return FALSE;
    }
    m_cmdInfo.m_nModel = model;
    m_cmdInfo.m_nDetectedInterface = interfaceCode;
    m_cmdInfo.m_strDeviceName = device;
    frame_->SetNetworkConnect(FALSE);
  }

  if (!ProcessShellCommand(m_cmdInfo)) {
    if (m_cmdInfo.m_nError == 1) frame_->SaveSettings();
    return FALSE;
  }

  // Help: the program's path with the extension chm (its extension HLP with the last three
  // characters replaced).
  m_strHelpFilePath = plat::ProgramPath().string() + ".HLP";
  m_strHelpFilePath.replace(m_strHelpFilePath.size() - 3, 3, "chm");
  return TRUE;
}

int CQUILLARNApp::ExitInstance() {
  notifier_.reset();
  if (channel_) channel_->Close();
  return m_cmdInfo.m_nError;
}

BOOL CQUILLARNApp::ForwardToRunningInstance() {
  std::string_view message = kRaiseMessage;
  if (!args_.empty()) {
    CScanCommandLineInfo info;
    ParseCommandLine(info);
    if (info.m_nError == 0 && info.m_bStiDevice) message = kScannerButtonMessage;
  }
  // No one listening (the first instance is still starting or has just ended): nothing to do.
  plat::InstanceChannel(instanceName_).Send(message);
  return FALSE;
}

void CQUILLARNApp::ListenForLaterStarts() {
  channel_ = std::make_unique<plat::InstanceChannel>(instanceName_);
  if (!channel_->Listen() || !qApp) return;
  notifier_ = std::make_unique<QSocketNotifier>(channel_->Fd(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReceiveInstanceMessages(); });
}

void CQUILLARNApp::ReceiveInstanceMessages() {
  if (!channel_) return;
  for (const std::string& message : channel_->Receive()) OnInstanceMessage(message);
}

void CQUILLARNApp::OnInstanceMessage(std::string_view message) {
  // Only the two requests a later start sends; anything else is dropped.
  const bool button = message == kScannerButtonMessage;
  if (!button && message != kRaiseMessage) return;
  if (!frame_ || !frame_->IsCreated()) return;
  Raise(frame_->MainWindow());
  QWidget* popup = ActiveModalDialog();
  if (popup) Raise(popup);
  if (!button) return;
  if (!popup) {
    ui::PostCommand(ID_SCAN_BUTTON_LAUNCH);
    return;
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    ui::Window* window = ui::Window::FromWidget(w);
    if (!window || window->Widget() != w) continue;
    const intptr_t model = window->GetProp(kScanWindowProperty);
    if (model == 0) continue;
    if (model >= 18 && model <= 65) PostDialogCommand(w, ui::IDOK);
    return;
  }
}

void CQUILLARNApp::InstallScanDialog() {
  // A launcher put there before start-up (a test's stand-in for the dialog) is kept.
  if (scan::InstalledScanDialogLauncher()) return;
  ownsScanLauncher_ = true;
  scan::CScanImageDialog::DocumentHooks hooks;
  hooks.create = [this]() -> CQUILLARNDoc* {
    auto* doc = m_pDocTemplate ? dynamic_cast<CImageDocument*>(m_pDocTemplate->CreateNewDocument()) : nullptr;
    return doc;
  };
  hooks.pageAdded = [this](CQUILLARNDoc* page) {
    auto* doc = dynamic_cast<CImageDocument*>(page);
    if (!doc || !frame_) return;
    if (!doc->Views().empty()) {
      doc->UpdateAllViews(nullptr);
      return;
    }
    if (ui::MdiChild* child = m_pDocTemplate->CreateNewFrame(*frame_, *doc)) child->InitialUpdateFrame();
  };
  hooks.close = [this](CQUILLARNDoc* page) {
    auto* doc = dynamic_cast<CImageDocument*>(page);
    // Only a document that never got its window is dropped here.
    if (doc && doc->Views().empty() && m_pDocTemplate) m_pDocTemplate->RemoveDocument(doc);
  };
  scan::InstallScanDialogLauncher(std::move(hooks));
}

BOOL CQUILLARNApp::PrepareDataFolders() {
  m_bPerUserData = TRUE;
  const std::string programFolder = WithSlash(plat::ProgramFolder().string());
  const fs::path appData = plat::AppDataFolder();
  fs::path documents = plat::DocumentsFolder();
  // Without one the file dialogs would start in whatever folder the program was started from.
  std::error_code ec;
  if (!documents.empty() && !fs::is_directory(documents, ec)) documents = plat::HomeFolder();
  if (programFolder.size() <= 1 || appData.empty() || documents.empty()) return FALSE;
  // The maker's folder, then the program's name: the same folder wherever the program is installed.
  m_szDataFolder = PerUserDataFolder(appData.string(), instanceName_);
  m_szDocumentFolder = WithSlash(documents.string());
  // Folders the fixed path fields cannot hold are refused, never cut.
  if (!FitsPathField(m_szDataFolder) || !FitsPathField(m_szDocumentFolder)) return FALSE;
  if (!plat::MakeFolders(m_szDataFolder)) return FALSE;
  SeedDataFolder(programFolder);
  img::SetDataFolderPath(m_szDataFolder);
  img::SetDefaultDocumentFolderPath(m_szDocumentFolder);
  return TRUE;
}

void CQUILLARNApp::SeedDataFolder(const std::string& programFolder) {
  // Seeds install under share/kelda beside the program's bin/; each goes in only when missing,
  // and a failed copy goes unreported.
  const fs::path seeds = seedFolder.empty() ? (fs::path(programFolder) / ".." / "share" / "kelda").lexically_normal()
                                            : fs::path(seedFolder);
  const fs::path data(m_szDataFolder);
  std::error_code ec;
  const std::string cfg = instanceName_ + ".CFG";
  fs::copy_file(seeds / cfg, data / cfg, fs::copy_options::skip_existing, ec);
  for (const char* name : kSeedFolders) {
    if (fs::exists(fs::symlink_status(data / name, ec))) continue;
    if (!fs::is_directory(seeds / name, ec)) continue;
    fs::copy(seeds / name, data / name, fs::copy_options::recursive, ec);
  }
}

void CQUILLARNApp::ParseCommandLine(CScanCommandLineInfo& info) const { kelda::ParseCommandLine(args_, info); }

BOOL CQUILLARNApp::ProcessShellCommand(CScanCommandLineInfo& info) {
  if (!frame_->ApplyCommandLine(info)) {
    ui::ShowMessage(kIdsCommandLineError, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (info.m_bFileArg || info.m_bPrint) {
    // A file named on the command line that does not open is a failed run.
    if (!OpenDocumentFile(info.m_strPath)) {
      info.m_nError = kCommandLineActionFailed;
      return FALSE;
    }
  }
  if (info.m_bPrint) {
    m_printOptions.m_nPrintScale = 0;
    m_printOptions.m_bPrintDirect = FALSE;
    m_printOptions.m_bPrintCenter = TRUE;
    m_printOptions.m_bLastPrintDone = FALSE;
    m_printOptions.m_strCommandLinePrinter = info.m_strPrinter;
    if (!ui::SendCommand(ID_FILE_PRINT_DIRECT) || !m_printOptions.m_bLastPrintDone)
      info.m_nError = kCommandLineActionFailed;
  }
  if (info.m_bScan || info.m_bScanStart || info.m_bStiDevice) ui::SendCommand(ID_SCAN);
  if (info.m_nViewAll != 0) img::DisplaySizeMargin = info.m_nViewAll;
  return !(info.m_bQuit || info.m_bPrint);
}

void CQUILLARNApp::WinHelp(DWORD data, UINT command) {
  std::error_code ec;
  if (!fs::exists(m_strHelpFilePath, ec)) {
    ui::MessageBox(plat::Format("Not Exist Html Help File. \n\n   File Path [ %s ]", m_strHelpFilePath), ui::MB_OK);
    return;
  }
  if (command == HELP_CONTEXT) {
    if (!ui::CurrentHelpViewer().ShowTopic(data)) DisplayHelpFile();
  } else if (command == HELP_FINDER) {
    DisplayHelpFile();
  }
}

BOOL CQUILLARNApp::ShowControlHelp(ui::Window* control, DWORD contextId) {
  std::error_code ec;
  if (!fs::exists(m_strHelpFilePath, ec)) {
    ui::MessageBox(plat::Format("Not Exist Html Help File. \n\n   File Path [ %s ]", m_strHelpFilePath), ui::MB_OK);
    return TRUE;
  }
  if (!control) return TRUE;
  ui::HelpViewer& viewer = ui::CurrentHelpViewer();
  // A viewer that takes neither id shows the help's own first topic, as WinHelp does.
  if (!viewer.ShowControlHelp(*control, contextId) && !viewer.ShowControlHelp(*control, kNoControlHelp))
    DisplayHelpFile();
  return TRUE;
}

void CQUILLARNApp::DisplayHelpFile() {
  plat::SpawnOptions options;
  options.wait = false;
  plat::Spawn({"xdg-open", m_strHelpFilePath}, options);
}

void CQUILLARNApp::OnFileOpen() {
  // A read or write of a document is running and pumping: a second read would run inside it.
  bool busy = ui::AnyDocumentBusy();
  if (ui::FrameWindow* frame = ui::MainFrame(); frame && !busy)
    if (auto* view = dynamic_cast<CQUILLARNView*>(frame->GetActiveView())) {
      view->EndCompleteEdit();
      busy = view->IsInteractionBusy() != FALSE;
    }
  RunFileOpen(busy, [this](const std::string& path) { return OpenDocumentFile(path) != nullptr; });
}

void CQUILLARNApp::OnAppAbout() {
  CAboutDlg dlg(frame_.get());
  dlg.DoModal();
  if (dlg.m_bServiceClick && frame_) frame_->m_bAboutService = TRUE;
}

}  // namespace kelda
