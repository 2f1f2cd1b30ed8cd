// The main frame's commands that open other windows and dialogs: model set-up, scanner
// adjustment, tool-bar customisation, the magnifier, the file browser and search windows, the
// maker's web pages, the pane toggles and pasting the editing clipboard into a new image.

#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>

#include "app/CommandIds.h"
#include "app/DetailView.h"
#include "app/FrameOptions.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "frame/FrameServices.h"
#include "frame/MainFrame.h"
#include "platform/core/Process.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Placement.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/View.h"
#include "scan/NetworkTarget.h"
#include "scan/ScanExports.h"

#ifndef KELDA_HOME_PAGE_URL
// A build may define this macro itself, and the guard then keeps that value. It has to expand to a
// C string, since HomePageAddress() returns it as a const char*.
#define KELDA_HOME_PAGE_URL "https://www.veltrane.example/"
#endif
#ifndef KELDA_SUPPLY_PAGE_URL
#define KELDA_SUPPLY_PAGE_URL "https://www.veltrane.example/supplies/"
#endif

namespace kelda {

namespace {

constexpr uint32_t kMsgBrowserFailed = 993;
constexpr uint32_t kMsgNoAdjustment = 1132;
constexpr uint32_t kMsgServiceFunction = 1157;
constexpr uint32_t kModelNameFirst = 569;  // models 61, 62, 63
constexpr uint32_t kEditToolPaneId = 986;
constexpr uint32_t kColorPaneId = 900;
constexpr uint32_t kCopyPaneId = 32680;

// Both ends count, so 18 and 65 pass while 17 and 66 fail. The command handler and its update
// handler share this test, which keeps the menu state in step with what the command accepts.
bool IsAdjustableModel(int model) { return model >= 18 && model <= 65; }

// Looks only at the first view of the first document, which is enough for windows that are opened
// once and then reactivated. Null covers a missing template, no open document and a document
// without a view, so callers can use the result as an "is it open" test.
ui::MdiChild* FirstFrameOf(const ui::DocumentType* type) {
  if (!type || type->Documents().empty()) return nullptr;
  const ui::Document& doc = *type->Documents().front();
  if (doc.Views().empty()) return nullptr;
  return doc.Views().front()->GetParentFrame();
}

// 1.50 or later: the major version in the low byte, the minor in the high byte.
bool FirmwareAtLeast150(uint16_t version) {
  // For example 0x3201 gives major 1 and minor 0x32 = 50, which passes; 0x3101 gives 1.49 and
  // fails; 0x0002 gives 2.0 and passes on the major alone. Comparing the raw number would not
  // work, because the minor sits in the high byte.
  const int major = version & 0xFF, minor = version >> 8;
  return major > 1 || (major == 1 && minor >= 50);
}

}  // namespace

// One shared set of hooks and templates, created on the first call and handed out by reference so
// that it can be filled in from elsewhere. Entries may stay empty: the handlers here test each one
// before using it.
FrameServices& TheFrameServices() {
  static FrameServices services;
  return services;
}

// Returned as a modifiable reference, so another opener can be put in place at run time;
// OpenWebPage() reads it afresh for each page.
std::string& WebOpenerProgram() {
  static std::string program = "xdg-open";
  return program;
}

const char* HomePageAddress() { return KELDA_HOME_PAGE_URL; }
const char* SupplyPageAddress() { return KELDA_SUPPLY_PAGE_URL; }

const ui::CommandMap& CMainFrame::WindowCommands() const {
  using F = CMainFrame;
  // Built on the first call and then shared by all frames, which works because the entries hold
  // member function pointers and no frame. The pane toggles are registered as an id range, so a
  // further pane command inside that range also needs a case in ToggledPane().
  static const ui::CommandMap map(
      ScanCommands(),
      {
          ui::On<F>(ID_SCAN_MODEL, &F::OnModelSetup),
          ui::On<F>(ID_TOOL_SCANNER_ADJUST, &F::OnScannerAdjustment),
          ui::OnUpdate<F>(ID_TOOL_SCANNER_ADJUST, &F::OnUpdateScannerAdjustment),
          ui::On<F>(ID_TOOL_CUSTOMIZE, &F::OnCustomize),
          ui::On<F>(ID_VIEW_DETAIL, &F::OnViewDetail),
          ui::OnUpdate<F>(ID_VIEW_DETAIL, &F::OnUpdateViewDetail),
          ui::On<F>(ID_THUMBNAIL_WINDOW, &F::OnThumbnails),
          ui::On<F>(ID_FILE_FIND, &F::OnFileSearch),
          ui::On<F>(ID_FRAME_ALWAYS_2, &F::OnOpenHomePage),
          ui::On<F>(ID_FRAME_ALWAYS_1, &F::OnOpenSupplyPage),
          ui::OnRange<F>(ID_VIEW_EDIT_TOOL, ID_VIEW_COPY_TOOL, &F::OnTogglePane),
          ui::OnUpdateRange<F>(ID_VIEW_EDIT_TOOL, ID_VIEW_COPY_TOOL, &F::OnUpdateTogglePane),
          ui::On<F>(ID_EDIT_PASTE_NEW, &F::OnPasteNewImage),
      });
  return map;
}

// ---- busy check ---------------------------------------------------------------------------------

bool CMainFrame::ActiveViewBusy(bool shortForm) {
  // With no child window, or with an active view of another kind such as a browser, there is no
  // image interaction to disturb and the answer is "not busy".
  ui::MdiChild* child = MDIGetActive();
  auto* view = child ? dynamic_cast<CQUILLARNView*>(child->GetActiveView()) : nullptr;
  if (!view) return false;
  bool busy;
  // The short form only reads two states and changes nothing in the view, which suits the
  // magnifier toggle. The long form may end an edit, and is used before another window takes over
  // the activation.
  if (shortForm) {
    busy = view->GetZoomDragState() != 0 || view->IsEditDrawSuppressed();
  } else {
    // Comes before the question, so that the busy state is read after this call has had its
    // effect.
    view->EndCompleteEdit();
    busy = view->IsInteractionBusy();
  }
  // The beep is the user's only notice; callers simply return when the result is true.
  if (busy) ui::Beep(ui::MB_ICONEXCLAMATION);
  return busy;
}

// ---- model set-up and scanner adjustment --------------------------------------------------------

void CMainFrame::OnModelSetup() {
  // A reference to the frame's live settings. The dialog works on the copy v instead, so Cancel
  // leaves the settings as they were.
  scan::CScanSettings& s = m_scanSettings;
  ModelSetupValues v;
  v.nModel = m_nScannerModel;
  v.bAutoDetect = m_bAutoModelDetect;
  // In the dialog values -1 stands for automatic detection, while the settings keep a separate
  // flag. After OK the -1 is turned back into the flag: an id of 3 clears it, -1 sets it.
  v.nScsiId = s.m_bAutoScsiDetect ? -1 : s.m_nScsiId;
  v.bTwainContinueScan = s.m_bTwainContinueScan;
  v.nInterface = s.m_nInterface;
  v.strIpAddress = s.m_strIpAddress;
  v.strScannerName = s.m_strScannerName;
  v.strInterface2 = s.m_strDeviceName;
  v.nCommandLineInterface = m_nCommandLineInterface;
  v.bNetworkConnect = s.m_bNetworkConnect;
  v.nAddress = s.m_nAddress;
  std::copy(std::begin(s.m_abNodeAddress), std::end(s.m_abNodeAddress), v.node.begin());
  v.bFactoryMode = s.m_bFactoryMode;
  const FrameServices& services = TheFrameServices();
  // Without a set-up hook the command behaves as if the user had cancelled.
  const int result = services.modelSetup ? services.modelSetup(v) : ui::IDCANCEL;
  if (result == ui::IDOK) {
    // With automatic detection on, the model and connection details from the dialog are not taken
    // over; the network switch, the detection flag and the refresh flags below are still set.
    if (!v.bAutoDetect) {
      if (v.nModel != m_nScannerModel) {
        m_nScannerModel = v.nModel;
        // Runs before the remaining assignments, so whatever it does to the settings, the dialog's
        // values are written last. The gamma from the command line is put back after it for the
        // same reason; zero there means none was given.
        s.SetModel(v.nModel, FALSE);
        if (scanCommandLine_ && scanCommandLine_->m_nGamma != 0) s.m_nGammaOverride = scanCommandLine_->m_nGamma;
      }
      s.m_nScsiId = v.nScsiId;
      s.m_bTwainContinueScan = v.bTwainContinueScan;
      s.m_nInterface = v.nInterface;
      s.m_bAutoScsiDetect = v.nScsiId == -1;
      s.m_strIpAddress = v.strIpAddress;
      s.m_strScannerName = v.strScannerName;
      s.m_nAddress = v.nAddress;
      std::copy(v.node.begin(), v.node.end(), std::begin(s.m_abNodeAddress));
    }
    s.m_bNetworkConnect = v.bNetworkConnect;
    m_bAutoModelDetect = v.bAutoDetect;
    m_bRefreshDocTypes = m_bRefreshFolder = m_bRefreshFileName = TRUE;
  }
  // Also after Cancel: the scan engine keeps the frame's target.
  scan::SetNetworkTarget(s.m_bNetworkConnect, static_cast<uint32_t>(s.m_nAddress), s.m_abNodeAddress);
}

void CMainFrame::OnScannerAdjustment() {
  // Detection has to come first, because the range check and everything after it depend on the
  // model number. If it fails, the command ends here.
  if (m_bAutoModelDetect && !DetectForScan()) return;
  scan::CScanSettings& s = m_scanSettings;
  const int scsiId = s.m_bAutoScsiDetect ? -1 : s.m_nScsiId;
  if (!IsAdjustableModel(m_nScannerModel)) {
    ui::ShowMessage(kMsgNoAdjustment, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return;
  }
  const FrameServices& services = TheFrameServices();
  // In service mode the maintenance window replaces the adjustment panel: this branch returns on
  // every path and never reaches the network connection below.
  if (m_bAboutService || m_bCommandLineService) {
    if (ui::ShowMessage(kMsgServiceFunction, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES) return;
    if (!services.maintenanceTemplate) return;
    ui::Document* doc = services.maintenanceTemplate->CreateNewDocument();
    if (!doc) return;
    // Called before the frame is created, so the values are in place when the window and its views
    // come up. The settings go in as a pointer, not a copy, which means the maintenance side works
    // on the frame's own object.
    if (services.prepareMaintenance) services.prepareMaintenance({&s, m_nScannerModel, scsiId});
    ui::MdiChild* child = services.maintenanceTemplate->CreateNewFrame(*this, *doc);
    if (!child) {
      // The window refused to open: its document goes with it.
      services.maintenanceTemplate->RemoveDocument(doc);
      return;
    }
    MDIMaximize(*child);
    child->InitialUpdateFrame();
    child->ShowWindow(ui::SW_SHOW);
    child->UpdateWindow();
    return;
  }
  // The connection is made here only for a model chosen by hand, and the last line of the method
  // ends it under the same condition. There is no return between the two; a new early exit would
  // have to disconnect as well.
  if (!m_bAutoModelDetect && services.connectNetworkScanner &&
      !services.connectNetworkScanner(m_nScannerModel, s.m_bFactoryMode, FALSE))
    return;
  // Settles whether colour is handled by the firmware before the panel is shown. Models 57, 64 and
  // 65 always have it, 61 to 63 depend on the firmware version, and any other model keeps its
  // present setting.
  switch (m_nScannerModel) {
    case 57: case 64: case 65: s.m_bColorByFirmware = TRUE; break;
    case 61: case 62: case 63: {
      // Cleared first, so that a missing scanner library, a failed open or an older firmware all
      // end up as FALSE.
      s.m_bColorByFirmware = FALSE;
      if (const scan::ScanExports* nk = services.scanner) {
        // The three names have consecutive string ids: model 62 gives 569 + 1 = 570. The text is
        // held in a std::string so that c_str() stays valid during the open call.
        const std::string name(plat::LoadText(kModelNameFirst + static_cast<uint32_t>(m_nScannerModel - 61)));
        NKSelectInterfaceRecord record{};
        record.size = sizeof(NKSelectInterfaceRecord);
        // The record borrows these two pointers from the settings' strings, so the strings must
        // not change while the record is in use.
        record.host = s.m_strIpAddress.c_str();
        record.name = s.m_strDeviceName.c_str();
        NKScannerInfo info{};
        // The interface has to be selected before NKOpen(), which is given only the name, the SCSI
        // id and the place for the scanner's information.
        nk->NKSelectInterface(s.m_nInterface, &record, sizeof(NKSelectInterfaceRecord));
        if (nk->NKOpen(name.c_str(), scsiId, &info) == NK_OK) {
          // The scanner is opened just to fill info, and is closed again before the panel is
          // shown.
          nk->NKClose();
          if (FirmwareAtLeast150(info.firmwareVersion)) s.m_bColorByFirmware = TRUE;
        }
      }
      break;
    }
    default: break;
  }
  AdjustPanelValues v;
  v.nModel = m_nScannerModel;
  v.nScsiId = scsiId;
  v.nInterface = s.m_nInterface;
  v.strIpAddress = s.m_strIpAddress;
  v.strInterface2 = s.m_strDeviceName;
  v.nMeasuredDistance = s.m_nMeasuredDistance;
  v.nExpectedDistance = s.m_nExpectedDistance;
  v.nLeftSensorJoint = s.m_nLeftSensorJoint;
  v.nRightSensorJoint = s.m_nRightSensorJoint;
  v.nTrapezoidLeftLength = s.m_nTrapezoidLeftLength;
  v.nTrapezoidRightLength = s.m_nTrapezoidRightLength;
  v.nTrapezoidWidth = s.m_nTrapezoidWidth;
  v.bFirmwareFlag = s.m_bColorByFirmware;
  v.bHasJointAdjust = s.m_bHasJointAdjust;
  v.bFactoryMode = s.m_bFactoryMode;
  v.bImmediateStore = s.m_bImmediateStore;
  v.nChannelCount = s.m_nChannelCount;
  // OK brings back just the seven distances and lengths; the other fields in v are there to inform
  // the panel. The firmware flag was already written to the settings above and so survives Cancel.
  if (services.adjustPanel && services.adjustPanel(v) == ui::IDOK) {
    s.m_nMeasuredDistance = v.nMeasuredDistance;
    s.m_nExpectedDistance = v.nExpectedDistance;
    s.m_nLeftSensorJoint = v.nLeftSensorJoint;
    s.m_nRightSensorJoint = v.nRightSensorJoint;
    s.m_nTrapezoidLeftLength = v.nTrapezoidLeftLength;
    s.m_nTrapezoidRightLength = v.nTrapezoidRightLength;
    s.m_nTrapezoidWidth = v.nTrapezoidWidth;
  }
  if (!m_bAutoModelDetect && services.disconnectNetworkScanner) services.disconnectNetworkScanner(FALSE);
}

void CMainFrame::OnUpdateScannerAdjustment(ui::CommandState& state) {
  const ui::DocumentType* maintenance = TheFrameServices().maintenanceTemplate;
  const bool maintenanceOpen = maintenance && !maintenance->Documents().empty();
  // With automatic detection the model is not settled until the command runs, so the item is
  // offered whatever the current number is. An open maintenance document disables it, which
  // prevents a second one.
  state.Enable((IsAdjustableModel(m_nScannerModel) || m_bAutoModelDetect) && !maintenanceOpen);
}

// ---- tool bars ----------------------------------------------------------------------------------

namespace {

// Walks the menus depth first and keeps menu order. Separators are skipped because their id is 0,
// and a command that appears in several menus is listed once, at its first position. A popup
// contributes its children, not an id of its own.
void CollectCommands(const std::vector<ui::MenuItem>& items, std::vector<uint32_t>& ids) {
  for (const ui::MenuItem& item : items) {
    if (!item.items.empty()) CollectCommands(item.items, ids);
    else if (item.id && std::find(ids.begin(), ids.end(), item.id) == ids.end()) ids.push_back(item.id);
  }
}

}  // namespace

void CMainFrame::OnCustomize() {
  // Modeless, over both bars, with the commands of the menus to choose from.
  std::vector<uint32_t> commands;
  CollectCommands(MainMenu(), commands);
  ui::CustomizeToolBars(*this, {&m_wndToolBar, &m_wndPageBar}, commands);
}

// ---- magnifier ----------------------------------------------------------------------------------

void CMainFrame::OnViewDetail() {
  if (ActiveViewBusy(true)) return;
  m_bDetailShown = !m_bDetailShown;
  // An existing window is only shown or hidden, so it keeps its position and zoom. It is created
  // anew only the first time or after it was closed.
  if (m_pDetailView && detailFrame_) {
    detailFrame_->ShowWindow(m_bDetailShown ? ui::SW_SHOW : ui::SW_HIDE);
    UpdateWindow();
    return;
  }
  const double zoom = GetFrameOptions().detailZoom;
  m_dDetailZoom = zoom;
  // Here m_rcDetail holds a position and a size: its right and bottom are width and height. Left
  // 100 with right 400 therefore gives a right edge of 500.
  RECT r{m_rcDetail.left, m_rcDetail.top, m_rcDetail.left + m_rcDetail.right, m_rcDetail.top + m_rcDetail.bottom};
  // A window off the left edge is moved to 0 with its full width, not cut: left -50 and width 400
  // become 0 to 400. The next line does the same for the top.
  if (r.left < 0) r = RECT{0, r.top, m_rcDetail.right, r.bottom};
  if (r.top < 0) r = RECT{r.left, 0, r.right, m_rcDetail.bottom};
  const ui::Metrics& m = ui::GetMetrics();
  r = FitRectToScreen(r, SIZE{m.screenWidth, m.screenHeight});
  auto frame = std::make_unique<CDetailFrame>();
  // On failure the local unique_ptr destroys the frame, and the flag is reset so that the menu
  // shows no check mark.
  if (!frame->Create(DetailCaption(zoom), *this, r) || !frame->GetDetailView()) {
    m_bDetailShown = FALSE;
    return;
  }
  // Clearing both plain pointers makes the next command build a new window instead of using the
  // closed one. The hook captures this frame, so it must not run after the main frame is gone.
  frame->SetClosedHook([this](const RECT& rect) {
    m_rcDetail = rect;
    m_bDetailShown = FALSE;
    m_pDetailFrame = nullptr;
    m_pDetailView = nullptr;
    // The window is closing from inside its own handler: it goes once that is over.
    if (CDetailFrame* closing = detailFrame_.release()) QTimer::singleShot(0, [closing] { delete closing; });
  });
  CDetailView* view = frame->GetDetailView();
  // The zoom is set before OnInitialUpdate() so that the first update already finds it.
  view->SetDetailZoom(zoom);
  frame->MoveWindow(r);
  frame->ShowWindow(ui::SW_SHOW);
  view->OnInitialUpdate();
  // The members are filled in last, once nothing above can fail. detailFrame_ owns the window; the
  // other two are plain pointers into it.
  m_pDetailView = view;
  m_pDetailFrame = frame.get();
  detailFrame_ = std::move(frame);
}

void CMainFrame::OnUpdateViewDetail(ui::CommandState& state) {
  state.Enable(true);
  state.SetCheck(m_bDetailShown ? 1 : 0);
}

// ---- file browser and search --------------------------------------------------------------------

ui::MdiChild* CMainFrame::FindBrowseFrame() const { return FirstFrameOf(TheFrameServices().browseTemplate); }
ui::MdiChild* CMainFrame::FindSearchFrame() const { return FirstFrameOf(TheFrameServices().searchTemplate); }

void CMainFrame::OnThumbnails() {
  if (ActiveViewBusy(false)) return;
  if (ui::MdiChild* browser = FindBrowseFrame()) {
    // One browser is enough: if it is open it is brought forward with its folder untouched.
    MDIActivate(*browser);
    return;
  }
  const FrameServices& services = TheFrameServices();
  if (!services.browseTemplate || !services.browseTemplate->OpenDocumentFile(*this)) return;
  // Looked up again, because a successful open is used here only as a yes or no; the frame comes
  // from the template's document list.
  ui::MdiChild* browser = FindBrowseFrame();
  if (!browser) return;
  if (services.startBrowser) services.startBrowser(*browser, m_strBrowseTree, m_strBrowseFolder);
  browser->ShowWindow(ui::SW_SHOW);
  browser->UpdateWindow();
}

void CMainFrame::OnFileSearch() {
  if (ActiveViewBusy(false)) return;
  if (ui::MdiChild* search = FindSearchFrame()) {
    MDIActivate(*search);
    return;
  }
  const FrameServices& services = TheFrameServices();
  if (!services.searchTemplate) return;
  ui::MdiChild* browser = FindBrowseFrame();
  // The folder taken below is that of an open browser if there is one, otherwise the one in the
  // options. It is copied before the search window opens, so nothing that happens during opening
  // can change it.
  FrameOptions& options = GetFrameOptions();
  // The search window keeps its folder in the options, as the browsers do theirs.
  const std::string folder =
      browser && services.browserFolder ? services.browserFolder(*browser) : options.referenceFolder;
  options.scanFolder = m_scanSettings.m_strDirectoryName;
  if (!services.searchTemplate->OpenDocumentFile(*this)) return;
  ui::MdiChild* search = FindSearchFrame();
  if (!search) return;
  if (services.setSearchFolder) services.setSearchFolder(*search, folder);
  search->ShowWindow(ui::SW_SHOW);
  search->UpdateWindow();
}

// ---- web pages ----------------------------------------------------------------------------------

void CMainFrame::OpenWebPage(const char* address) {
  plat::SpawnOptions options;
  // Waiting is what makes the exit code available, and the frame is held up until the opener
  // returns. Failing to start, not exiting normally and a non-zero code are all reported with the
  // same message.
  options.wait = true;
  const plat::SpawnResult r = plat::Spawn({WebOpenerProgram(), address}, options);
  if (!r.started || !r.exited || r.exitCode != 0) ui::ShowMessage(kMsgBrowserFailed, ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

void CMainFrame::OnOpenHomePage() { OpenWebPage(HomePageAddress()); }
void CMainFrame::OnOpenSupplyPage() { OpenWebPage(SupplyPageAddress()); }

// ---- panes --------------------------------------------------------------------------------------

ui::Window* CMainFrame::ToggledPane(uint32_t id) const {
  switch (id) {
    case ID_VIEW_EDIT_TOOL: return FindPane(kEditToolPaneId);
    // The page bar is a member, so in this const method it is const and needs the cast to be
    // returned as a changeable window. The others are found by pane id.
    case ID_VIEW_PAGE_TOOL: return const_cast<CPageToolBar*>(&m_wndPageBar);
    case ID_VIEW_COLOR_TOOL: return FindPane(kColorPaneId);
    case ID_VIEW_SCAN_TOOL: return FindPane(kScanPaneId);
    case ID_VIEW_COPY_TOOL: return FindPane(kCopyPaneId);
    default: return nullptr;
  }
}

void CMainFrame::OnTogglePane(uint32_t id) {
  ui::Window* w = ToggledPane(id);
  // Panes and tool bars share no show call, hence the two casts. A null window fails both, so an
  // unknown id or a pane that was not found does nothing.
  if (auto* pane = dynamic_cast<ui::Pane*>(w)) {
    pane->ShowPane(!pane->IsPaneVisible());
  } else if (auto* bar = dynamic_cast<ui::ToolBar*>(w); bar && bar->Bar()) {
    bar->Bar()->setVisible(!bar->Bar()->isVisible());
  }
}

void CMainFrame::OnUpdateTogglePane(ui::CommandState& state) {
  ui::Window* w = ToggledPane(state.id);
  bool visible = false;
  if (auto* pane = dynamic_cast<ui::Pane*>(w)) {
    visible = pane->IsPaneVisible();
  } else if (auto* bar = dynamic_cast<ui::ToolBar*>(w); bar && bar->Bar()) {
    visible = bar->Bar()->isVisible();
  }
  // The item stays enabled even when its pane was not found; it is then just shown unchecked.
  state.Enable(true);
  state.SetCheck(visible ? 1 : 0);
}

// ---- paste into a new image ---------------------------------------------------------------------

void CMainFrame::OnPasteNewImage() {
  CVEdit* edit = m_editClipboard.GetClipboardEdit();
  if (!edit) return;
  // Shows the wait cursor until the method returns, so it also covers the failure report.
  ui::WaitCursor wait;
  if (!edit->PasteToNewDocument()) edit->ShowFailure(0);
}

void CMainFrame::OnUpdatePasteNewImage(ui::CommandState& state) {
  state.Enable(m_editClipboard.GetClipboardEdit() != nullptr);
  state.SetCheck(0);
}

}  // namespace kelda
