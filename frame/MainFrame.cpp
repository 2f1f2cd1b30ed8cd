/*
 * Builds the main window and carries its state from start-up to closing. Create makes the window
 * and OnCreate fills it with bars, panes and colour tools, then loads the settings and applies
 * them. OnClose runs the other way: it reads positions and colours back from the windows, saves
 * them and lets the base class close. In between, the frame supplies fallback command states for
 * when no image view answers, and uses the documents' busy state to hold off closing and file
 * drops.
 */
#include "frame/MainFrame.h"

#include <QApplication>
#include <QDockWidget>
#include <QIcon>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <algorithm>

#include "app/AppProfile.h"
#include "app/CommandIds.h"
#include "app/DetailView.h"
#include "app/FrameOptions.h"
#include "app/PrintOptions.h"
#include "app/PrintSetupDialog.h"
#include "frame/BitmapImage.h"
#include "frame/CommandPictures.h"
#include "frame/FrameViewHost.h"
#include "frame/MainDialogBar.h"
#include "image/DataFolder.h"
#include "platform/ui/Placement.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/View.h"

namespace kelda {


// Types outside the table come back unchanged: 10 gives 3, while 7 stays 7. No result is itself a
// key of the table, so applying the function twice gives the same as once.
int SinglePageFileType(int type) {
  static constexpr int kPairs[][2] = {{10, 3},  {11, 4},  {12, 5},  {13, 6},  {16, 14},
                                      {17, 15}, {20, 18}, {21, 19}, {24, 22}, {25, 23}};
  for (const auto& p : kPairs)
    if (p[0] == type) return p[1];
  return type;
}

// Moves the saved corner so that a tool of the largest size fits the screen. With a 1024 by 768
// screen, a 200 by 300 tool and a saved (900, -5), y is raised to 0 and x drops by the overhang of
// 76 to 824. A tool larger than the screen ends at 0, so its top left corner stays reachable.
POINT PlacePaletteTool(POINT saved, SIZE largest, SIZE screen) {
  POINT p{std::max<LONG>(saved.x, 0), std::max<LONG>(saved.y, 0)};
  if (p.x + largest.cx > screen.cx) p.x = std::max<LONG>(p.x - (p.x + largest.cx - screen.cx), 0);
  if (p.y + largest.cy > screen.cy) p.y = std::max<LONG>(p.y - (p.y + largest.cy - screen.cy), 0);
  return p;
}

// Null while there is no main frame or when it is of another class.
CMainFrame* GetMainFrame() { return dynamic_cast<CMainFrame*>(ui::MainFrame()); }

CMainFrame::CMainFrame(Furniture furniture) : furniture_(std::move(furniture)) {}

CMainFrame::~CMainFrame() {
  detailFrame_.reset();
  // The host is unregistered only if it is this frame's own; one installed by somebody else stays.
  // This has to happen before viewHost_ is destroyed, or the global pointer would outlive the
  // object.
  if (viewHost_ && GetViewHost() == viewHost_.get()) SetViewHost(nullptr);
  m_visualManager.Uninstall();
  m_editClipboard.Empty();
}

const ui::CommandMap& CMainFrame::Commands() const {
  using F = CMainFrame;
  // Built once, on the first call, and then shared. It extends the base class's window commands
  // with this frame's handlers and fallback updates.
  static const ui::CommandMap map(
      WindowCommands(),
      {
          ui::OnUpdate<F>(ID_EDIT_PASTE_NEW, &F::OnUpdatePasteNewImage),
          ui::OnUpdate<F>(ID_EDIT_CUT, &F::OnUpdateDisableUncheck),
          ui::OnUpdate<F>(ID_EDIT_COPY, &F::OnUpdateDisableUncheck),
          ui::OnUpdate<F>(ID_EDIT_PASTE, &F::OnUpdateDisableUncheck),
          ui::OnUpdateRange<F>(ID_EDIT_FIRST, ID_EDIT_LAST, &F::OnUpdateDisableUncheck),
          ui::OnUpdateRange<F>(ID_VIEW_PAGE, ID_VIEW_PAGE_AND_THUMBNAILS, &F::OnUpdateDisableUncheck),
          ui::OnUpdate<F>(ID_EDIT_SWAP_COLORS, &F::OnUpdateDisable),
          ui::OnUpdateRange<F>(ID_INDICATOR_POSITION, ID_INDICATOR_PAGE, &F::OnUpdateEmptyPane),
          ui::OnUpdate<F>(ID_PAGE_JUMP, &F::OnUpdatePageJump),
          ui::OnUpdate<F>(ID_THUMBNAIL_WINDOW, &F::OnUpdateAlwaysEnabled),
          ui::OnUpdate<F>(ID_FILE_FIND, &F::OnUpdateAlwaysEnabled),
          ui::OnUpdate<F>(ID_FRAME_ALWAYS_1, &F::OnUpdateAlwaysEnabled),
          ui::OnUpdate<F>(ID_FRAME_ALWAYS_2, &F::OnUpdateAlwaysEnabled),
          ui::On<F>(ID_HELP_FINDER, &F::OnHelpTopics),
          ui::On<F>(ID_HELP, &F::OnHelpTopics),
          ui::On<F>(ID_DEFAULT_HELP, &F::OnHelpTopics),
          ui::On<F>(ID_APP_EXIT, &F::OnAppExit),
          ui::On<F>(ID_WINDOW_CASCADE, &F::OnWindowCascade),
          ui::On<F>(ID_WINDOW_TILE_HORZ, &F::OnWindowTile),
          ui::On<F>(ID_TOOL_OPTIONS, &F::OnOptions),
          ui::On<F>(ID_VIEW_PALETTE_TOOL, &F::OnTogglePaletteTool),
          ui::OnUpdate<F>(ID_VIEW_PALETTE_TOOL, &F::OnUpdateTogglePaletteTool),
          ui::OnUpdate<F>(ID_COLOR_FOREGROUND, &F::OnUpdateNeutralForeColor),
          ui::OnUpdate<F>(ID_COLOR_BACKGROUND, &F::OnUpdateNeutralBackColor),
          ui::OnUpdate<F>(ID_COLOR_CURRENT, &F::OnUpdateNeutralCurrentColor),
          ui::OnUpdate<F>(ID_EDIT_TRANSPARENT, &F::OnUpdateNeutralTransparent),
          ui::OnUpdate<F>(ID_EDIT_LINE_WIDTH, &F::OnUpdateNeutralLineWidth),
          ui::OnUpdate<F>(ID_EDIT_GRADIENT, &F::OnUpdateNeutralGradient),
          ui::OnUpdate<F>(ID_EDIT_REVERSE_GRADIENT, &F::OnUpdateNeutralReverseGradient),
          ui::OnUpdate<F>(ID_EDIT_FLAT_WIDTH, &F::OnUpdateNeutralFlatWidth),
          ui::OnUpdate<F>(ID_EDIT_SHAPE_RECT, &F::OnUpdateNeutralShape),
          ui::OnUpdate<F>(ID_EDIT_FRAME_COLOR, &F::OnUpdateNeutralFrameColor),
          ui::OnUpdate<F>(ID_EDIT_LEADER_TYPE, &F::OnUpdateNeutralLeaderType),
      });
  return map;
}

bool CMainFrame::CreateMainWindow(const std::string& title) { return Create(title, MainMenu()); }

bool CMainFrame::Create(const std::string& title, const ui::MenuTable& menu) {
  if (!CreateFrame(title)) return false;
  SetDefaultMenu(menu, MainAccelerators());
  // A failed OnCreate takes the window down again, so the caller does not get a half-built frame.
  if (OnCreate() != 0) {
    DestroyWindow();
    return false;
  }
  return true;
}

// Returns 0 on success and -1 at the first part that cannot be made. The parts come before
// LoadSettings, and the steps after it hand the loaded values to the tools, so the order matters.
int CMainFrame::OnCreate() {
  QMainWindow* w = MainWindow();
  if (!w) return -1;
  w->setMinimumSize(kMinTrackWidth, kMinTrackHeight);
  w->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
  // The program's icon; the image windows inside show it too.
  if (plat::UniqueBitmap icon = MakeProgramIcon())
    SetIcon(QIcon(QPixmap::fromImage(ImageOfBitmap(*icon, kPictureTransparent))));

  // The look: pane colours from the bar gradient of the desktop's palette.
  m_visualManager.InstallDesktopLook();

  // Menu bar: browsing it ends a half-done interaction of the active image view.
  QMenuBar* menuBar = w->menuBar();
  menuBar->setObjectName(QStringLiteral("bar%1").arg(IDW_MENUBAR));
  // Keeps the menu inside the window, also on desktops that would move it to a global menu bar.
  menuBar->setNativeMenuBar(false);
  // The menu bar is the connection's context, so the connection ends when the menu bar is
  // destroyed.
  QObject::connect(menuBar, &QMenuBar::hovered, menuBar, [this](QAction*) { OnMenuSelect(); });

  if (!m_wndToolBar.Create(*this)) return -1;
  if (!m_wndPageBar.Create(*this, ui::WS_VISIBLE, IDR_PAGE_TOOLBAR)) return -1;

  // Makes a pane, hands its ownership to the frame and titles its dock. Null means either that no
  // maker was given or that the maker failed.
  auto makePane = [this](const std::function<std::unique_ptr<ui::Pane>()>& maker, uint32_t titleId) -> ui::Pane* {
    if (!maker) return nullptr;
    std::unique_ptr<ui::Pane> pane = maker();
    if (!pane) return nullptr;
    ui::Pane& added = AddPane(std::move(pane));
    if (added.DockWidget()) added.DockWidget()->setWindowTitle(QString::fromUtf8(plat::LoadText(titleId).data()));
    return &added;
  };
  // A pane may be left out, but a maker that was given must deliver. These flags tell the two
  // cases apart when makePane returns null, and only the second ends the creation.
  const bool wantColor = static_cast<bool>(furniture_.colorPane), wantEdit = static_cast<bool>(furniture_.editToolPane);
  const bool wantScan = static_cast<bool>(furniture_.scanPane), wantCopy = static_cast<bool>(furniture_.copyPane);
  m_pColorPane = makePane(furniture_.colorPane, IDS_COLOR_TOOL_TITLE);
  m_pEditToolPane = makePane(furniture_.editToolPane, IDS_EDIT_TOOL_TITLE);
  if ((wantColor && !m_pColorPane) || (wantEdit && !m_pEditToolPane)) return -1;
  // The single equals sign is meant: it stores the tool and tests it in one step. A missing maker
  // skips the step.
  if (furniture_.selectColorTool && !(m_pSelectColorTool = furniture_.selectColorTool(*this))) return -1;
  if (furniture_.setColorTool && !(m_pSetColorTool = furniture_.setColorTool(*this))) return -1;
  m_pScanPane = makePane(furniture_.scanPane, IDS_SCAN_PANE_TITLE);
  m_pCopyPane = makePane(furniture_.copyPane, IDS_COPY_PANE_TITLE);
  if ((wantScan && !m_pScanPane) || (wantCopy && !m_pCopyPane)) return -1;
  // The panes of the program's own look take the visual manager's pane colours.
  for (ui::Pane* p : {m_pColorPane, m_pEditToolPane, m_pScanPane, m_pCopyPane})
    if (auto* bar = dynamic_cast<CMainDialogBar*>(p)) bar->UpdateColors();

  ui::StatusBar& status = CreateStatusBar({ui::ID_SEPARATOR, ID_INDICATOR_PAGE, ID_INDICATOR_POSITION, ID_INDICATOR_ZOOM});
  if (!status.IsCreated() || status.PaneCount() != 4) return -1;
  status.SetDlgCtrlID(IDW_STATUS_BAR);

  // Docking: the scan and copy panes only at the top or bottom; the colour pane above the
  // edit-tool pane.
  for (ui::Pane* p : {m_pScanPane, m_pCopyPane})
    if (p && p->DockWidget()) p->DockWidget()->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
  if (m_pColorPane && m_pEditToolPane && m_pColorPane->DockWidget() && m_pEditToolPane->DockWidget()) {
    // The colour pane must be docked first, since the split divides the area it already occupies.
    w->addDockWidget(Qt::RightDockWidgetArea, m_pColorPane->DockWidget());
    w->splitDockWidget(m_pColorPane->DockWidget(), m_pEditToolPane->DockWidget(), Qt::Vertical);
  }

  // Has to run before the palette tools are placed, coloured and shown below, because position,
  // custom colours, size mode and visibility are all read from the settings.
  LoadSettings();
  // The image views reach the frame through its host, unless another one is installed.
  if (!viewHost_) viewHost_ = std::make_unique<CFrameViewHost>(*this);
  // A host that is already installed is left in place; the destructor makes the matching check
  // before it clears the pointer.
  if (!GetViewHost()) SetViewHost(viewHost_.get());
  PlacePaletteTools();
  if (m_pSetColorTool) {
    m_pSetColorTool->SetCustomColors(m_customColors);
    m_pSetColorTool->SetFullSize(m_bPaletteToolFullSize);
  }
  ShowPaletteTool(m_bPaletteToolShown);
  m_bRefreshDocTypes = m_bRefreshFolder = m_bRefreshFileName = TRUE;
  return 0;
}

// Loads the stored settings into the frame and passes them on to the places other code reads: the
// program's print options and the published frame options. SaveSettings is its counterpart.
void CMainFrame::LoadSettings() {
  // The fallback folder is filled in before the load, since the folder member is handed to the
  // loader.
  if (m_strDefaultFolder.empty()) m_strDefaultFolder = img::DefaultDocumentFolderPath();
  LoadMainFrameSettings(AppProfile(), *this, {m_scanSettings, m_nScannerModel, m_bAutoModelDetect},
                        {m_strDefaultFolder});
  // Must precede the last line of this method, which derives the single-page type from this
  // member.
  m_nScanFileType = m_scanSettings.m_nFileType;
  // The print options are the program's, read by every print job.
  ThePrintOptions().SetValues(m_printOptions);
  PublishFrameOptions(*this);
  GetFrameOptions().singlePageScanFileType = GetSinglePageScanFileType();
}

int CMainFrame::DoPageSetupDialog(CPrintSetupDialog& dialog) { return RunPageSetup(dialog); }

void CMainFrame::SaveSettings() {
  // The views change the published options directly, so these and the print options are collected
  // back first; otherwise the save would write the values from start-up.
  CollectFrameOptions(*this);
  m_printOptions = ThePrintOptions().Values();
  SaveMainFrameSettings(AppProfile(), *this, {m_scanSettings, m_nScannerModel, m_bAutoModelDetect},
                        {m_strDefaultFolder});
}

// Gives nothing when no stored placement can be used on the screen area available now; otherwise
// passes on the normal rectangle and the show state.
std::optional<ui::WindowPlacement> CMainFrame::ReadFramePlacement() {
  WINDOWPLACEMENT placement;
  if (!kelda::ReadFramePlacementOnArea(AppProfile(), ui::AvailableScreenArea(), &placement)) return std::nullopt;
  return ui::WindowPlacement{placement.rcNormalPosition, int(placement.showCmd)};
}

// Fills in the show state and the normal rectangle, the two fields ReadFramePlacement takes back.
void CMainFrame::WriteFramePlacement() {
  const ui::WindowPlacement now = ui::GetWindowPlacement(*this);
  WINDOWPLACEMENT placement;
  placement.showCmd = UINT(now.showCmd);
  placement.rcNormalPosition = now.normal;
  kelda::WriteFramePlacement(AppProfile(), &placement);
}

// Both tools share one position, so it is corrected for the larger width and the larger height of
// the two: tools of 200 by 100 and 150 by 300 are placed as if 200 by 300. Either then fits
// wherever the other stood. The corrected point replaces the saved one.
void CMainFrame::PlacePaletteTools() {
  SIZE largest{0, 0};
  for (CPaletteToolWindow* t : {m_pSelectColorTool.get(), static_cast<CPaletteToolWindow*>(m_pSetColorTool.get())}) {
    if (!t) continue;
    const RECT r = t->GetWindowRect();
    largest.cx = std::max<LONG>(largest.cx, r.right - r.left);
    largest.cy = std::max<LONG>(largest.cy, r.bottom - r.top);
  }
  const ui::Metrics& m = ui::GetMetrics();
  m_ptPaletteTool = PlacePaletteTool(m_ptPaletteTool, largest, SIZE{m.screenWidth, m.screenHeight});
  for (CPaletteToolWindow* t : {m_pSelectColorTool.get(), static_cast<CPaletteToolWindow*>(m_pSetColorTool.get())})
    if (t) t->SetPosition(m_ptPaletteTool);
}

int CMainFrame::GetSinglePageScanFileType() const { return SinglePageFileType(m_nScanFileType); }

// Either pointer may be null if the caller does not want that value. An index outside 0 to 3 gives
// 0.0 for both, and SetUserCropSize ignores such an index.
void CMainFrame::GetUserCropSize(int index, double* width, double* height) const {
  const bool in = index >= 0 && index < 4;
  if (width) *width = in ? m_dUserCropWidth[static_cast<size_t>(index)] : 0.0;
  if (height) *height = in ? m_dUserCropHeight[static_cast<size_t>(index)] : 0.0;
}

void CMainFrame::SetUserCropSize(int index, double width, double height) {
  if (index < 0 || index >= 4) return;
  m_dUserCropWidth[static_cast<size_t>(index)] = width;
  m_dUserCropHeight[static_cast<size_t>(index)] = height;
}

BOOL CMainFrame::IsColorToolVisible() const { return m_pColorPane && m_pColorPane->IsPaneVisible(); }

std::string CMainFrame::GetNextUntitledName() {
  // The count goes up before it is used, so two calls give different names: a count of 2 yields
  // the untitled text followed by 3.
  return std::string(plat::LoadText(IDS_UNTITLED)) + std::to_string(++m_nUntitledCount);
}

void CMainFrame::HoldBusyCursor() {
  // The long operation keeps its wait cursor and the mouse while the user is elsewhere.
  SetCapture();
  ui::WaitCursor hold;
  hold.Restore();
}

// Refuses to close while a document is busy. Otherwise the window positions and tool colours are
// read into members first, because SaveSettings writes the members and the windows are still there
// to ask.
bool CMainFrame::OnClose() {
  if (ui::AnyDocumentBusy()) {
    // Kept open while the work runs, but not silently.
    ui::Beep(ui::MB_ICONEXCLAMATION);
    HoldBusyCursor();
    return false;
  }
  if (m_bDetailShown && m_pDetailFrame && m_pDetailFrame->IsCreated()) {
    const RECT r = m_pDetailFrame->GetWindowRect();
    // The right and bottom fields hold width and height here, not edges: a window from (100, 50)
    // to (500, 350) is kept as 100, 50, 400, 300.
    m_rcDetail = RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  if (m_bPaletteToolShown) {
    // The select tool is asked first, then the colour setter. If neither is visible, the saved
    // position stays as it was.
    CPaletteToolWindow* shown = nullptr;
    if (m_pSelectColorTool && m_pSelectColorTool->IsWindowVisible())
      shown = m_pSelectColorTool.get();
    else if (m_pSetColorTool && m_pSetColorTool->IsWindowVisible())
      shown = m_pSetColorTool.get();
    if (shown) {
      const RECT r = shown->GetWindowRect();
      m_ptPaletteTool = POINT{r.left, r.top};
    }
    // Hidden now, shown again at the next start: the shown flag stays (it is off only while the
    // tool lets go, so that the free colour setter is not shown in its place).
    m_bPaletteToolShown = FALSE;
    UpdatePaletteTool(nullptr, FALSE);
    m_bPaletteToolShown = TRUE;
  }
  if (m_pSetColorTool) {
    m_customColors = m_pSetColorTool->GetCustomColors();
    m_bPaletteToolFullSize = m_pSetColorTool->IsFullSize();
  }
  SaveSettings();
  WriteFramePlacement();
  m_editClipboard.Empty();
  m_pageClipboard.Empty();
  // The base class can still refuse; the frame's own clean-up runs only after it has agreed.
  if (!ui::MdiFrame::OnClose()) return false;
  OnDestroy();
  return true;
}

void CMainFrame::OnDestroy() { RemoveProp(kInstanceProperty); }

// When the user comes back during a long operation, focus returns to the busy document's image
// view and the wait cursor and mouse capture are set again. Only the first busy document found is
// served, and nothing happens once the user has asked to abort.
void CMainFrame::OnActivate(bool active) {
  ui::MdiFrame::OnActivate(active);
  if (!active || ui::UserAbort() || !ui::App()) return;
  for (const auto& type : ui::App()->DocumentTypes())
    for (const auto& doc : type->Documents()) {
      if (!doc->IsBusy()) continue;
      // A document can have several views; the first that is a main image view gets the focus.
      for (ui::View* view : doc->Views())
        if (dynamic_cast<IMainImageView*>(view)) {
          view->SetFocus();
          break;
        }
      HoldBusyCursor();
      return;
    }
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& files, POINT) {
  if (QMainWindow* w = MainWindow()) w->activateWindow();
  if (!ui::App()) return;
  // A save pumps too: a read must not start inside it.
  if (ui::AnyDocumentBusy()) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return;
  }
  for (const std::string& path : files) ui::App()->OpenDocumentFile(path);
}

// Does nothing unless the active view is a main image view. A tool step under way is cancelled,
// while an edit is ended only if its shape is still incomplete; a completed shape stays in
// progress.
void CMainFrame::OnMenuSelect() {
  if (auto* view = dynamic_cast<IMainImageView*>(GetActiveView())) {
    if (view->IsToolBusy()) view->CancelToolStep(true);
    if (view->IsEditInProgress() && !view->IsEditShapeComplete()) view->EndCurrentEdit();
  }
}

void CMainFrame::OnIdleUpdate() {
  ui::MdiFrame::OnIdleUpdate();
  if (!IsCreated()) return;
  // Both tool bars are updated along the same route, so a command shown on both gets its state
  // from the same targets.
  const ui::Route route = CommandRoute();
  m_wndToolBar.UpdateButtons(route);
  m_wndPageBar.UpdateButtons(route);
}

// Fallback updates: they hold while no image view takes these ids.

void CMainFrame::OnUpdateDisableUncheck(ui::CommandState& state) {
  state.Enable(false);
  state.SetCheck(0);
}

// Unlike OnUpdateDisableUncheck, this leaves the check mark alone.
void CMainFrame::OnUpdateDisable(ui::CommandState& state) { state.Enable(false); }

void CMainFrame::OnUpdateEmptyPane(ui::CommandState& state) { state.SetText(""); }

void CMainFrame::OnUpdatePageJump(ui::CommandState& state) {
  state.Enable(false);
  // The page number is emptied too, so that no number from an earlier view remains.
  m_wndPageBar.SetPageText("");
}

void CMainFrame::OnUpdateAlwaysEnabled(ui::CommandState& state) { state.Enable(true); }

void CMainFrame::OnHelpTopics() {
  // The application's help (HELP_FINDER) once start-up gave it; the viewer alone before.
  if (m_winHelp) {
    m_winHelp(0, 11);
  } else {
    ui::CurrentHelpViewer().ShowTopic(0);
  }
}

void CMainFrame::OnAppExit() {
  // Closed as the user would close it, after the command is over.
  if (QMainWindow* w = MainWindow()) QTimer::singleShot(0, w, [w] { w->close(); });
}

void CMainFrame::OnWindowCascade() {
  // Without an MDI area there is nothing to arrange, and the command does nothing.
  if (MdiArea()) MDICascade();
}

void CMainFrame::OnWindowTile() {
  if (MdiArea()) MDITile();
}

}  // namespace kelda
