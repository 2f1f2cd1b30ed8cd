/*
 * Brings the calibration program up and down. InitInstance first settles whether this start may
 * run at all, then builds the profile, document and frame, and gives the view two callbacks that
 * load and save the document's settings through that profile. The callbacks are set before the
 * view's first update, so they are in place when it runs. A later start's message arrives through
 * the socket notifier and brings the frame forward; ExitInstance stores the bar layout and closes
 * the channel and the sockets.
 */
#include "adjust/AdjustApp.h"

#include <QSocketNotifier>
#include <QWidget>

#include "adjust/AdjustDoc.h"
#include "adjust/AdjustProgressDialog.h"
#include "adjust/AdjustSettings.h"
#include "adjust/AdjustStrings.h"
#include "adjust/AdjustView.h"
#include "adjust/MainFrame.h"
#include "image/ProgramForm.h"
#include "platform/core/InstanceChannel.h"
#include "platform/core/InstanceLock.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Profile.h"
#include "platform/net/Socket.h"
#include "scan/DetectScanner.h"
#include "scanner/include/norvik32.h"

namespace adjust {

namespace {
constexpr const char* kRaiseMessage = "raise";
}

CADJUSTApp::CADJUSTApp() : programFolder(plat::ProgramPath().parent_path()) {}

CADJUSTApp::~CADJUSTApp() {
  // The notifier watches the channel's descriptor and its handler uses the frame, so it goes
  // before both.
  notifier_.reset();
  frame_.reset();
}

bool CADJUSTApp::InitInstance() {
  img::SetProgramForm(img::ProgramForm::Adjust);
  sockets_ = plat::SocketsStartup();

  // One instance per user: a later start asks this one to come forward and ends.
  lock_ = std::make_unique<plat::InstanceLock>(instanceName);
  if (!lock_->TryAcquire()) {
    // An Error() of 0 is taken as another instance holding the lock; with any other value no
    // message is sent. This start ends either way.
    if (lock_->Error() == 0) plat::InstanceChannel(instanceName).Send(kRaiseMessage);
    return false;
  }
  channel_ = std::make_unique<plat::InstanceChannel>(instanceName);
  if (channel_->Listen()) {
    notifier_ = std::make_unique<QSocketNotifier>(channel_->Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnLaterStart(); });
  }

  // Detection of the attached model reads the scanner library's device list.
  scan::SetDeviceListCalls({::NKCreateDeviceList, ::NKGetDeviceListSize, ::NKGetDeviceInfo, ::NKDeleteDeviceList});
  profile_ = std::make_unique<plat::Profile>(kProfileKey, kProfileProgram);
  doc_ = std::make_unique<CAdjustDoc>();
  doc_->DeleteContents();
  frame_ = std::make_unique<CMainFrame>();
  if (!frame_->Create(*doc_)) return false;
  ui::SetMainFrame(frame_.get());
  frame_->LoadBarState(*profile_, kWorkspaceSection);
  CAdjustView* view = frame_->View();
  view->loadSettings = [this](CAdjustDoc& doc) { doc.LoadSettings(*profile_, LocalComputerName(), programFolder); };
  view->saveSettings = [this](CAdjustDoc& doc) { doc.SaveSettings(*profile_); };
  CAdjustProgressDialog::SetVista(vista_);
  frame_->SetProp(instanceName, 1);
  frame_->ShowWindow(ui::SW_SHOWMAXIMIZED);
  view->OnInitialUpdate();
  frame_->UpdateWindow();
  return true;
}

// Receive() takes the waiting messages in one go; a text other than the raise message, or one that
// comes while there is no window, is dropped.
void CADJUSTApp::OnLaterStart() {
  if (!channel_) return;
  for (const std::string& message : channel_->Receive()) {
    if (message != kRaiseMessage || !frame_ || !frame_->Widget()) continue;
    QWidget* w = frame_->Widget();
    if (w->isMinimized()) w->showMaximized();
    w->raise();
    w->activateWindow();
  }
}

int CADJUSTApp::ExitInstance() {
  // After an InitInstance that ended early the frame or the profile can be null, and there is no
  // bar state to save.
  if (frame_ && profile_) frame_->SaveBarState(*profile_, kWorkspaceSection);
  notifier_.reset();
  if (channel_) channel_->Close();
  if (sockets_) plat::SocketsCleanup();
  return 0;
}

}  // namespace adjust
