// The TWAIN acquisition behind the frame's scan and insert commands (scanner model 900): the
// application's client, its documents and frames, the main window held disabled meanwhile.

#include "app/QUILLARNApp.h"

#include "app/FrameOptions.h"
#include "app/ImageDocument.h"
#include "platform/ui/Pump.h"
#include "scan/ScanTwain.h"
#include "scan/ScanTwainLaunch.h"

namespace kelda {

namespace {

class AppTwainHost : public scan::ITwainHost {
 public:
  explicit AppTwainHost(CQUILLARNApp& app) : app_(app) {}

  scan::CTwainControl& Twain() override { return app_.m_twain; }
  void* MainWindow() override { return app_.GetMainFrame(); }
  void EnableMainWindow(bool enable) override {
    if (CStartupFrame* frame = app_.GetMainFrame()) frame->EnableWindow(enable);
  }
  void ActivateMainWindow() override {
    if (CStartupFrame* frame = app_.GetMainFrame()) frame->SetFocus();
  }
  // Each turn of the pump is offered to the client first while a source is open.
  void PumpMessages() override {
    ui::PumpPending();
    scan::ITwainHost::PumpMessages();
  }
  int PromoteOption() override { return GetFrameOptions().promote; }
  CQUILLARNDoc* CreateDocument() override {
    if (!app_.m_pDocTemplate) return nullptr;
    return dynamic_cast<CImageDocument*>(app_.m_pDocTemplate->CreateNewDocument());
  }
  void DeleteDocument(CQUILLARNDoc* page) override {
    auto* doc = dynamic_cast<CImageDocument*>(page);
    if (doc && doc->Views().empty() && app_.m_pDocTemplate) app_.m_pDocTemplate->RemoveDocument(doc);
  }
  bool ShowDocument(CQUILLARNDoc* page) override {
    auto* doc = dynamic_cast<CImageDocument*>(page);
    CStartupFrame* frame = app_.GetMainFrame();
    if (!doc || !frame || !app_.m_pDocTemplate) return false;
    ui::MdiChild* child = app_.m_pDocTemplate->CreateNewFrame(*frame, *doc);
    if (!child) return false;
    if (GetFrameOptions().viewMaximize && child->GetMdiFrame()) child->GetMdiFrame()->MDIMaximize(*child);
    child->InitialUpdateFrame();
    return true;
  }

 private:
  CQUILLARNApp& app_;
};

}  // namespace

void CQUILLARNApp::InstallTwainAcquisition() {
  // An acquisition put there before start-up (a test's stand-in) is kept.
  if (scan::TwainAcquireFunctionInstalled()) return;
  ownsTwainAcquisition_ = true;
  scan::SetTwainAcquireFunction([this](scan::TwainAcquisition& request) -> BOOL {
    AppTwainHost host(*this);
    scan::CScanTwain acquisition(host);
    acquisition.m_bContinuous = request.m_bContinuous;
    acquisition.m_nFileType = request.m_nFileType;
    acquisition.m_strFolder = request.m_strFolder;
    if (!request.m_strFileName.empty()) acquisition.m_strFileName = request.m_strFileName;
    acquisition.m_pTargetDoc = request.m_pTargetDoc;
    acquisition.m_nInsertPage = request.m_nInsertPage;
    if (!acquisition.Acquire()) return FALSE;
    request.m_strFolder = acquisition.m_strFolder;
    request.m_strFileName = acquisition.m_strFileName;
    request.m_nInsertPage = acquisition.m_nInsertPage;
    return TRUE;
  });
}

}  // namespace kelda
