#pragma once
// CMainFrame: the main window of kelda, an MDI frame with docking bars and panes. It owns every
// window that is not an image document (menu bar, status bar, the standard and page tool bars,
// the dialog-bar panes, the two palette-tool windows), the page and editing clipboards and the
// program's settings. Other windows reach it through MainFrame() and read or change its members
// directly.
//
// Creation (Create) follows a fixed order; a step that fails makes it fail. Windows that other
// parts of the program supply (the colour and edit-tool panes, the scan and copy panes, the two
// palette-tool windows) come from the Furniture makers: a missing maker leaves the window out.
//
// Command handlers of the frame: its own commands (scan, window, tool, service, palette tool) are
// added by those features; here are the frame's message handling and the fallback update
// handlers, which hold while no image window is active (the image view's handlers come first on
// the route).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/MainFrameSettings.h"
#include "frame/MainToolBars.h"
#include "frame/PageClipboard.h"
#include "frame/StartupFrame.h"
#include "platform/core/Types.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frame.h"
#include "scan/ScanDialogLaunch.h"
#include "scan/ScanSettings.h"

namespace kelda {

class CQUILLARNDoc;
class CQUILLARNView;
class CPrintSetupDialog;
class COptionPropSheet;
class CDetailFrame;
class CDetailView;
class CFrameViewHost;

// What the frame asks of a main image view (the view implements it).
class IMainImageView {
 public:
  virtual ~IMainImageView() = default;
  // A Tool-menu interaction is under way.
  virtual bool IsToolBusy() const = 0;
  virtual void CancelToolStep(bool cancelAll) = 0;
  virtual bool IsEditInProgress() const = 0;
  virtual bool IsEditShapeComplete() const = 0;
  virtual void EndCurrentEdit() = 0;
};

// What the frame needs of a palette-tool window (the colour picker and the free colour setter).
class CPaletteToolWindow {
 public:
  virtual ~CPaletteToolWindow() = default;
  virtual RECT GetWindowRect() const = 0;  // screen
  // Moves it without resizing it or changing its Z order.
  virtual void SetPosition(POINT topLeft) = 0;
  virtual bool IsWindowVisible() const = 0;
  virtual void ShowWindow(bool show) = 0;
  // The palette colour picker's: makes the first cell of that colour (or of that palette entry's
  // colour) current.
  virtual void SelectColor(COLORREF /*color*/) {}
  virtual void SelectPaletteIndex(int /*index*/) {}
  // Attaches the view (attach) or lets it go; true when the view was the tool's view.
  virtual bool SetView(CQUILLARNView* view, bool attach) = 0;
  // The values the frame writes before attaching a view: the mode (the image kind shown: 0, 1, 2,
  // or 4 for the free colour setter) and the foreground colour.
  virtual void SetMode(int mode) = 0;
  virtual int GetMode() const = 0;
  virtual void SetColor(COLORREF color) = 0;
  // The palette colour picker's own: the number of palette colours, its two selection values
  // and a copy of the page's palette.
  virtual void SetColorCount(int /*count*/) {}
  virtual void SetSelection(int /*first*/, int /*second*/) {}
  virtual void SetPalette(const std::vector<RGBQUAD>& /*palette*/) {}
};

class CColorSetterWindow : public CPaletteToolWindow {
 public:
  virtual void SetCustomColors(const std::array<COLORREF, 16>& colors) = 0;
  virtual std::array<COLORREF, 16> GetCustomColors() const = 0;
  virtual void SetFullSize(bool full) = 0;
  virtual bool IsFullSize() const = 0;
  // The colour shown, and the custom slot that "add colour" writes next (0 to 16).
  virtual void SetColor(COLORREF /*color*/) {}
  virtual int GetNextCustomSlot() const { return 0; }
  virtual void SetNextCustomSlot(int /*slot*/) {}
};

// The settings (MainFrameSettings) are members of the frame itself.
class CMainFrame : public CStartupFrame, public MainFrameSettings {
 public:
  static constexpr int kMinTrackWidth = 680;
  static constexpr int kMinTrackHeight = 510;
  // The window property of the single-instance check (set by start-up, removed on destroy).
  static constexpr const char* kInstanceProperty = "kelda";

  struct Furniture {
    std::function<std::unique_ptr<ui::Pane>()> colorPane;     // 900, right
    std::function<std::unique_ptr<ui::Pane>()> editToolPane;  // 986, right
    std::function<std::unique_ptr<ui::Pane>()> scanPane;      // 15200, top
    std::function<std::unique_ptr<ui::Pane>()> copyPane;      // 32680, top
    std::function<std::unique_ptr<CPaletteToolWindow>(CMainFrame&)> selectColorTool;  // 988
    std::function<std::unique_ptr<CColorSetterWindow>(CMainFrame&)> setColorTool;     // 989
  };

  explicit CMainFrame(Furniture furniture = {});
  ~CMainFrame() override;

  // Makes the window (OnCreate's steps); false when a step failed.
  bool Create(const std::string& title, const ui::MenuTable& menu);
  // Start-up's: the window with the frame's menus.
  bool CreateMainWindow(const std::string& title) override;
  // -> 0, or -1 when a step failed.
  int OnCreate();

  // Frame operations other windows call.
  int GetSinglePageScanFileType() const;
  void GetUserCropSize(int index, double* width, double* height) const;
  void SetUserCropSize(int index, double width, double height);
  BOOL IsColorToolVisible() const;
  std::string GetNextUntitledName();

  // Palette tool (MainFramePalette.cpp): the palette colour picker for pages with a palette,
  // the free colour setter for full-colour pages and when no image window is open, at one place.
  // UpdatePaletteTool makes it follow a view (attach) or lets the view go; ShowPaletteTool sets
  // the shown flag and follows the active main view; HidePaletteTool (the windows' close buttons)
  // clears the flag and hides the visible window, remembering its place.
  void ShowPaletteTool(bool show);
  void UpdatePaletteTool(CQUILLARNView* view, BOOL attach);
  void HidePaletteTool();
  void OnTogglePaletteTool();
  void OnUpdateTogglePaletteTool(ui::CommandState& state);
  // The main image view of the active image window (null when there is none).
  CQUILLARNView* GetActiveMainView() const;

  // Page setup of the main view and the file browser: the program's print options and printer.
  int DoPageSetupDialog(CPrintSetupDialog& dialog);

  // Settings: read once at creation from the application profile, written at close.
  virtual void LoadSettings();
  void SaveSettings() override;
  virtual void WriteFramePlacement();
  // The stored placement pulled onto the screen.
  std::optional<ui::WindowPlacement> ReadFramePlacement() override;

  // Messages.
  bool OnClose() override;
  void OnActivate(bool active) override;
  // Files dropped on the frame open as the command line's file does, one document each.
  void OnDropFiles(const std::vector<std::string>& files, POINT pt) override;
  void OnDestroy();
  // A menu is being browsed: a half-done interaction of the active image view ends first.
  void OnMenuSelect();
  void OnIdleUpdate() override;

  // The windows.
  CCustomToolBar& GetStandardToolBar() { return m_wndToolBar; }
  CPageToolBar& GetPageToolBar() { return m_wndPageBar; }
  ui::StatusBar* GetMessageBar() const { return GetStatusBar(); }
  ui::Pane* GetColorPane() const { return m_pColorPane; }
  ui::Pane* GetEditToolPane() const { return m_pEditToolPane; }
  ui::Pane* GetScanPane() const { return m_pScanPane; }
  ui::Pane* GetCopyPane() const { return m_pCopyPane; }
  CPaletteToolWindow* GetSelectColorTool() const { return m_pSelectColorTool.get(); }
  CColorSetterWindow* GetSetColorTool() const { return m_pSetColorTool.get(); }
  CMainVisualManager& GetVisualManager() { return m_visualManager; }

  const ui::CommandMap& Commands() const override;

  // Members the other features read and change directly.
  CPageClipboard m_pageClipboard;
  CEditClipboard m_editClipboard;
  int m_nScanFileType = 0;          // the scan settings' file type code
  BOOL m_bDetailShown = FALSE;      // the detail (magnifier) window
  ui::Window* m_pDetailFrame = nullptr;
  CQUILLARNView* m_pPaletteToolView = nullptr;
  std::string m_strDefaultFolder;
  int m_nUntitledCount = 0;
  BOOL m_bRefreshDocTypes = FALSE;  // scan-pane refresh flags
  BOOL m_bRefreshFolder = FALSE;
  BOOL m_bRefreshFileName = FALSE;

  // ---- Scan commands, the scan pane and the scan-setting slots (MainFrameScan.cpp) ----
  // Scans new pages into `document` at `pageIndex`; TRUE when the dialog ended with OK or
  // scanned a page (or the TWAIN acquisition succeeded). The frame's output settings stay.
  BOOL ScanIntoDocument(CQUILLARNDoc* document, int pageIndex);
  // Start-up's: the record is kept, as the scans report into it (its error code, gamma, thread).
  BOOL ApplyCommandLine(CScanCommandLineInfo& info) override;
  // The scan pane's state: the selected document type and the model's document-type list.
  int m_nDocumentTypeSel = -1;
  int m_nDocumentTypeCount = 0;
  scan::ScanSettingSet* m_pDocumentTypes = nullptr;

  // ---- Window, tool and service commands (MainFrameWindows.cpp) ----
  CDetailView* m_pDetailView = nullptr;
  void OnModelSetup();
  void OnScannerAdjustment();
  void OnUpdateScannerAdjustment(ui::CommandState& state);
  void OnCustomize();
  void OnViewDetail();
  void OnUpdateViewDetail(ui::CommandState& state);
  void OnThumbnails();
  void OnFileSearch();
  void OnOpenHomePage();
  void OnOpenSupplyPage();
  void OnTogglePane(uint32_t id);
  void OnUpdateTogglePane(ui::CommandState& state);
  void OnPasteNewImage();
  void OnUpdatePasteNewImage(ui::CommandState& state);
  // The frame of the first view of the first document of the browser (search) template.
  ui::MdiChild* FindBrowseFrame() const;
  ui::MdiChild* FindSearchFrame() const;
  CDetailFrame* GetDetailFrame() const { return detailFrame_.get(); }

 private:
  const ui::CommandMap& ScanCommands() const;
  void OnScan();
  void OnScanAndPrint();
  void OnScannerButton();
  void OnScanPaneScan();
  void OnUpdateScan(ui::CommandState& state);
  void OnUpdateScanAndPrint(ui::CommandState& state);
  void OnUpdateScanPaneButtons(ui::CommandState& state);
  void OnUpdateDocumentType(ui::CommandState& state);
  void OnSelectDocumentType();
  void OnScanFolderChanged();
  void OnUpdateScanFolder(ui::CommandState& state);
  void OnScanFileNameChanged();
  void OnUpdateScanFileName(ui::CommandState& state);
  void OnBrowseScanFolder();
  void OnSaveScanSlot(uint32_t id);
  void OnUpdateSaveScanSlots(ui::CommandState& state);
  void OnLoadScanSlot(uint32_t id);
  void OnUpdateLoadScanSlots(ui::CommandState& state);
  // FALSE (after message 1307, the folder edit focused) when the output folder is missing.
  BOOL CheckScanFolder(bool onlyWithVisiblePane);
  // Automatic detection; FALSE when it found no single scanner (it has said why).
  BOOL DetectForScan();
  bool IsTwainWithoutDetection() const;
  bool HasDocumentTypes();
  // The dialog's request from the frame's settings and switches.
  void MakeScanRequest(scan::ScanDialogRequest& request, BOOL scanStart, BOOL buttonLaunch, BOOL mail);
  // OK, or a page scanned: the settings come back and the run counts as a scan. Then the pane
  // refreshes, whatever the result.
  BOOL TakeScanResult(const scan::ScanDialogResult& result, BOOL writeSettingSet);
  void UpdateSlotMenu(ui::CommandState& state, uint32_t first, bool load);
  CScanCommandLineInfo* scanCommandLine_ = nullptr;

  const ui::CommandMap& WindowCommands() const;
  // The busy check of the active image view (the short form for the magnifier): true when it beeped.
  bool ActiveViewBusy(bool shortForm);
  // The window a pane toggle shows and hides (null when it is missing).
  ui::Window* ToggledPane(uint32_t id) const;
  void OpenWebPage(const char* address);
  std::unique_ptr<CDetailFrame> detailFrame_;

 private:
  // Options (MainFrameOptions.cpp): the settings through the options sheet.
  void OnOptions();
  void OnUpdateDisableUncheck(ui::CommandState& state);
  void OnUpdateDisable(ui::CommandState& state);
  void OnUpdateEmptyPane(ui::CommandState& state);
  void OnUpdatePageJump(ui::CommandState& state);
  void OnUpdateAlwaysEnabled(ui::CommandState& state);
  void OnHelpTopics();
  void OnAppExit();
  void OnWindowCascade();
  void OnWindowTile();
  void PlacePaletteTools();
  void HoldBusyCursor();
  // The palette tool's window hidden, its place remembered.
  void HidePaletteWindow(CPaletteToolWindow* window);
  // Fallback states of the colour and edit-tool panes while no image window takes their ids.
  void OnUpdateNeutralForeColor(ui::CommandState& state);
  void OnUpdateNeutralBackColor(ui::CommandState& state);
  void OnUpdateNeutralCurrentColor(ui::CommandState& state);
  void OnUpdateNeutralTransparent(ui::CommandState& state);
  void OnUpdateNeutralLineWidth(ui::CommandState& state);
  void OnUpdateNeutralGradient(ui::CommandState& state);
  void OnUpdateNeutralReverseGradient(ui::CommandState& state);
  void OnUpdateNeutralFlatWidth(ui::CommandState& state);
  void OnUpdateNeutralShape(ui::CommandState& state);
  void OnUpdateNeutralFrameColor(ui::CommandState& state);
  void OnUpdateNeutralLeaderType(ui::CommandState& state);

  Furniture furniture_;
  CCustomToolBar m_wndToolBar;
  CPageToolBar m_wndPageBar;
  CMainVisualManager m_visualManager;
  ui::Pane* m_pColorPane = nullptr;
  ui::Pane* m_pEditToolPane = nullptr;
  ui::Pane* m_pScanPane = nullptr;
  ui::Pane* m_pCopyPane = nullptr;
  std::unique_ptr<CPaletteToolWindow> m_pSelectColorTool;
  std::unique_ptr<CColorSetterWindow> m_pSetColorTool;
  // What the image views ask of the frame (installed while no other host is).
  std::unique_ptr<CFrameViewHost> viewHost_;
};

// The file type of a scan reduced to its single-page kind (multi-page TIFF types to their page
// types); other codes unchanged.
int SinglePageFileType(int type);

// Where the palette tool goes: the saved position made non-negative, pulled back by the overflow
// of the larger tool window past the screen's right and bottom edges, never below 0.
POINT PlacePaletteTool(POINT saved, SIZE largest, SIZE screen);

// The frame's menus: File, Edit, View, Page, Tool, Scan, Window, Help.
const ui::MenuTable& MainMenu();
// The main frame's accelerator table: the keys the menus show, the view's keys and the usual ones.
const ui::AcceleratorTable& MainAccelerators();

// The furniture the program makes today: the copy pane.
CMainFrame::Furniture ProgramFurniture();

// The Options command's copies: the frame's option values into the sheet's pages and back.
void PutOptionsIntoSheet(const MainFrameSettings& settings, COptionPropSheet& sheet);
void TakeOptionsFromSheet(const COptionPropSheet& sheet, MainFrameSettings& settings);

// The main frame as a CMainFrame (null when there is none or it is another frame).
CMainFrame* GetMainFrame();

}  // namespace kelda
