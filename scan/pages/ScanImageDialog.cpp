/*
 * Runs the main scan window: it connects to the scanner, places the dialog with its preview and
 * detail frames, builds the tab pages and passes the run buttons on to the scan engine. The dialog
 * is also the engine's host, so control goes both ways: a button calls the engine, which calls
 * back to pump messages, show status windows, enable pages and create documents. The dialog hands
 * each page the same settings record, and the pages must pass validation before a run starts. The
 * busy flag in that record keeps a second run from starting while pumped messages still deliver
 * clicks. Teardown goes through OnDestroy, which does its work once.
 */
#include "scan/pages/ScanImageDialog.h"

#include <algorithm>
#include <filesystem>

#include "app/AppProfile.h"
#include "app/QUILLARNApp.h"
#include "frame/NameDialogs.h"
#include "image/Dib.h"
#include "platform/core/Profile.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Pump.h"
#include "scan/ModelCapabilities.h"
#include "scan/ScanStrings.h"
#include "scan/pages/CalibrationStatusDialog.h"
#include "scan/pages/ScanDocumentDialog.h"
#include "scan/pages/ScanFileDialog.h"
#include "scan/pages/ScanFilterDialog.h"
#include "scan/pages/ScanOptionDialog.h"
#include "scan/pages/ScanPrintDialog.h"
#include "scan/pages/ScanPage.h"
#include "scan/pages/ScannerStatusDialog.h"

namespace scan {
namespace {

using ui::ControlKind;

// The profile sections that SavePlacement writes and GetInitialPlacement reads. Renaming one makes
// the positions stored under the old name unreachable.
constexpr const char* kFrameSection = "Scan\\Frame";
constexpr const char* kPreviewSection = "Scan\\PreviewFrame";
constexpr const char* kDetailSection = "Scan\\DetailFrame";
constexpr uint32_t kExclamation = ui::MB_ICONEXCLAMATION;

ui::DialogTemplate ScanTemplate() {
  using D = CScanImageDialog;
  // Rectangles are x, y, width, height. The tab control ends at 5 + 287 = 292, the right column
  // starts at 298 and ends at 378 of 384, so widening the tabs means moving the column too.
  return ui::DialogTemplate{
      D::IDD,
      "読み込み",
      384,
      280,
      {
          {D::IDC_TABS, ControlKind::Tab, "", {5, 5, 287, 270}},
          {D::IDC_OUTPUT_LABEL, ControlKind::Static, "出力(&O):", {298, 7, 80, 8}},
          {D::IDC_OUTPUT, ControlKind::Combo, "", {298, 18, 80, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_SET_LABEL, ControlKind::Static, "原稿の種類:", {298, 38, 80, 8}},
          {D::IDC_SETTINGS_SET, ControlKind::Combo, "", {298, 49, 80, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_SAVE_SET, ControlKind::Push, "保存...", {298, 67, 38, 14}},
          {D::IDC_DELETE_SET, ControlKind::Push, "削除", {340, 67, 38, 14}},
          {D::IDC_DEFAULTS, ControlKind::Push, "標準設定...", {298, 85, 80, 14}},
          {D::IDC_PREVIEW, ControlKind::Push, "プレビュー", {298, 203, 80, 14}},
          {D::IDC_PRESCAN, ControlKind::Push, "プリスキャン", {298, 221, 80, 14}},
          {ui::IDOK, ControlKind::DefPush, "スキャン", {298, 243, 80, 14}},
          {ui::IDCANCEL, ControlKind::Push, "閉じる", {298, 261, 80, 14}},
      }};
}

struct PageRow {
  ScanPage kind;
  uint32_t templateId;
  int titleId;
};
// The order matters twice: it is the order in which tabs are added, and the document page must
// come before the option and print pages, which take a pointer to it while they are made.
constexpr PageRow kPageRows[] = {
    {ScanPage::kDocument, 5200, 1029}, {ScanPage::kFilter, 5600, 1030}, {ScanPage::kFile, 5300, 1031},
    {ScanPage::kOption, CScanOptionDialog::IDD, 1032}, {ScanPage::kPrint, 5900, 1038},
};

// A missing entry is recognised by the default coming back, so a coordinate equal to kNoPlacement
// itself would count as not stored.
bool HasValue(const plat::Profile& profile, const char* section, const char* name) {
  return profile.GetInt(section, name, ui::kNoPlacement) != ui::kNoPlacement;
}
int Value(const plat::Profile& profile, const char* section, const char* name) {
  return profile.GetInt(section, name, ui::kNoPlacement);
}
// The four values of a section, when all are stored.
std::optional<RECT> StoredRect(const plat::Profile& profile, const char* section) {
  // One missing edge discards the whole rectangle, so a half-written section never mixes with
  // default values.
  for (const char* name : {"Left", "Top", "Right", "Bottom"})
    if (!HasValue(profile, section, name)) return std::nullopt;
  return RECT{Value(profile, section, "Left"), Value(profile, section, "Top"), Value(profile, section, "Right"),
              Value(profile, section, "Bottom")};
}

// Keeps one axis of a rectangle inside [origin, origin + extent).
void ClampAxis(LONG& low, LONG& high, LONG origin, LONG extent) {
  // Works relative to the origin, so the limits below are simply 0 and extent. The origin is added
  // back at the end.
  low -= origin;
  high -= origin;
  // Starting before the area moves the whole span and keeps its length: -50..250 becomes 0..300.
  if (low < 0) {
    high -= low;
    low = 0;
  }
  if (high > extent && low > 0) {
    // Shifts back by the overhang, but no further than to 0. With extent 1000, 900..1200 shifts by
    // 200 to 700..1000, while 100..1300 shifts by only 100 to 0..1200.
    const LONG shift = std::min(high - extent, low);
    low -= shift;
    high -= shift;
  }
  // Only a span longer than the area still sticks out here, and it loses length: 0..1200 becomes
  // 0..1000.
  if (high > extent) high = extent;
  low += origin;
  high += origin;
}

}  // namespace

// The engine receives the dialog as its host while later members are still unbuilt, so its
// constructor must not call back into the host.
CScanImageDialog::CScanImageDialog(int model, ui::Window* parent, const ScanExports& exports)
    : Dialog(ScanTemplate(), parent), m_engine(model, *this, exports), m_settings(m_engine.m_settings), m_nModel(model),
      exports_(exports) {}

// Covers a dialog that is deleted without having been torn down before. After an earlier OnDestroy
// this call returns at once.
CScanImageDialog::~CScanImageDialog() { OnDestroy(); }

const ui::CommandMap& CScanImageDialog::Commands() const {
  // Built on the first call and shared by all instances. It starts from the base class's map, so
  // the commands handled there stay reachable.
  static const ui::CommandMap map(Dialog::Commands(), {
      ui::OnNotify(IDC_PREVIEW, ui::BN_CLICKED, &CScanImageDialog::OnPreview),
      ui::OnNotify(IDC_PRESCAN, ui::BN_CLICKED, &CScanImageDialog::OnPrescan),
      ui::OnNotify(IDC_SAVE_SET, ui::BN_CLICKED, &CScanImageDialog::OnSaveSettingsSet),
      ui::OnNotify(IDC_DELETE_SET, ui::BN_CLICKED, &CScanImageDialog::OnDeleteSettingsSet),
      ui::OnNotify(IDC_DEFAULTS, ui::BN_CLICKED, &CScanImageDialog::OnDefaultSettings),
      ui::OnNotify(IDC_OUTPUT, ui::CBN_SELCHANGE, &CScanImageDialog::OnSelChangeOutput),
      ui::OnNotify(IDC_SETTINGS_SET, ui::CBN_SELCHANGE, &CScanImageDialog::OnSelChangeSettingsSet),
      ui::OnRange(ID_PRESET_FIRST, ID_PRESET_LAST, &CScanImageDialog::OnPresetCommand),
  });
  return map;
}

bool CScanImageDialog::OnCommand(uint32_t id, uint32_t code) {
  // The tab control's selection change is its own.
  if (id == IDC_TABS && code == ui::TCN_SELCHANGE) {
    m_tabPages.OnSelChange();
    return true;
  }
  return Dialog::OnCommand(id, code);
}

void CScanImageDialog::DoDataExchange(ui::DataExchange&) {
  // The controls are reached by id; the tab control is bound once, in OnInitDialog.
}

void CScanImageDialog::EndWith(int result) {
  EndDialog(result);
}

// The order is fixed by dependencies: the network connection comes before the engine opens the
// scanner, and the sets are read before their list is filled. Every failure ends the dialog with
// IDCANCEL and still returns true, because the closing is already under way.
bool CScanImageDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  Bind(IDC_TABS, m_tabPages);
  CScanSettings& s = m_settings;
  if (!ConnectNetworkScanner(m_nModel, s.m_bFactoryMode, FALSE)) {
    EndWith(ui::IDCANCEL);
    return true;
  }
  // Opens the scanner, corrects the settings for the model, sends the stage modes, closes it.
  if (!m_engine.OpenForDialog()) {
    EndWith(ui::IDCANCEL);
    return true;
  }
  SetWindowText(m_engine.m_strTitle);
  // Marks the window with the model number. OnDestroy removes the property again.
  SetProp(kelda::kScanWindowProperty, m_nModel);

  const RECT client = GetClientRect();
  m_rcClient = client;
  ui::WindowPlacement placement;
  RECT preview{}, detail{};
  // On FALSE the dialog stays where it is, but preview and detail already hold default rectangles,
  // so CreateScanWindows can use them either way.
  if (GetInitialPlacement(&placement, &preview, &detail)) {
    const RECT& r = placement.normal;
    // Only the corner of the placement is used. The size comes from the client area, so a stored
    // position cannot resize the dialog.
    MoveWindow(RECT{r.left, r.top, r.left + client.right, r.top + client.bottom});
  }
  ReadSettingsSets();
  if (!CreateScanWindows(preview, detail)) {
    ui::MessageBox(ScanStrings().Get(1287), ui::MB_OK | kExclamation);
    EndWith(ui::IDCANCEL);
    return true;
  }
  if (!CreatePages()) {
    EndWith(ui::IDCANCEL);
    return true;
  }
  UpdatePreviewArea(TRUE);
  FillSettingsSetCombo();
  FillOutputCombo();
  if (s.m_bCopyMode) {
    // The print page exists only in copy mode, and copying without a printer makes no sense, so
    // the dialog closes after the message.
    if (m_pPrintPage && !m_pPrintPage->HasPrinter()) {
      ui::MessageBox(ScanStrings().Get(1305), ui::MB_OK | kExclamation);
      EndWith(ui::IDCANCEL);
      return true;
    }
    SetItemText(ui::IDOK, ScanStrings().Get(1043));
  }
  UpdateRunButtons();
  if (m_engine.m_bAutoStart) {
    UpdateWindow();
    // Posted rather than called directly, so initialisation finishes before OnOK starts the scan.
    ui::PostDialogCommand(*this, ui::IDOK);
  }
  return true;
}

// Null for a page that has not been created, such as the print page outside copy mode or any page
// while CreatePages has not reached it. Callers must check.
CScanPage* CScanImageDialog::Page(ScanPage kind) const {
  switch (kind) {
    case ScanPage::kDocument: return m_pDocumentPage.get();
    case ScanPage::kFilter: return m_pFilterPage.get();
    case ScanPage::kFile: return m_pFilePage.get();
    case ScanPage::kOption: return m_pOptionPage.get();
    case ScanPage::kPrint: return m_pPrintPage.get();
  }
  return nullptr;
}

std::vector<CScanPage*> CScanImageDialog::Pages() const {
  std::vector<CScanPage*> pages;
  for (CScanPage* p : {m_pDocumentPage.get(), m_pFilterPage.get(), m_pFilePage.get(), m_pOptionPage.get(),
                       m_pPrintPage.get()})
    if (p) pages.push_back(p);
  return pages;
}

bool CScanImageDialog::CreatePages() {
  for (const PageRow& row : kPageRows) {
    // Skipping the row leaves m_pPrintPage null, which the other methods treat as a missing page.
    if (row.kind == ScanPage::kPrint && !m_settings.m_bCopyMode) continue;
    // A page factory, when set, is asked first. If it returns null for a kind, the regular page is
    // made instead.
    std::unique_ptr<CScanPage> page = m_makePage ? m_makePage(row.kind) : nullptr;
    if (!page) {
      if (row.kind == ScanPage::kDocument) {
        page = std::make_unique<CScanDocumentDialog>();
      } else if (row.kind == ScanPage::kFile) {
        auto file = std::make_unique<CScanFileDialog>();
        file->m_pTargetDoc = m_engine.m_pTargetDoc;
        page = std::move(file);
      } else if (row.kind == ScanPage::kFilter) {
        page = std::make_unique<CScanFilterDialog>();
      } else if (row.kind == ScanPage::kOption) {
        auto option = std::make_unique<CScanOptionDialog>();
        option->m_pExports = &exports_;
        option->m_pDocumentPage = m_pDocumentPage.get();
        page = std::move(option);
      } else if (row.kind == ScanPage::kPrint) {
        auto print = std::make_unique<CScanPrintDialog>();
        print->m_pDocumentPage = dynamic_cast<CScanDocumentDialog*>(m_pDocumentPage.get());
        page = std::move(print);
      } else {
        page = std::make_unique<CStandInPage>(row.templateId, row.kind == ScanPage::kDocument);
      }
    }
    // The links to settings, dialog and tab control must be in place before CreateChild, since the
    // page may need them while its controls are being set up.
    page->m_nModel = m_nModel;
    page->m_pSettings = &m_settings;
    page->m_pScanDialog = this;
    page->m_pTabCtrl = &m_tabPages;
    // The page that failed is released here. Those already stored stay until OnDestroy, and the
    // caller ends the dialog.
    if (!page->CreateChild(Widget())) return false;
    // The tab control gets a reference to the page itself. Moving the unique_ptr afterwards does
    // not move the page, so the reference stays valid.
    m_tabPages.AddPage(*page, row.titleId);
    switch (row.kind) {
      case ScanPage::kDocument: m_pDocumentPage = std::move(page); break;
      case ScanPage::kFilter: m_pFilterPage = std::move(page); break;
      case ScanPage::kFile: m_pFilePage = std::move(page); break;
      case ScanPage::kOption: m_pOptionPage = std::move(page); break;
      case ScanPage::kPrint: m_pPrintPage = std::move(page); break;
    }
  }
  // The filter page refreshes the document and option pages after a moire or method change.
  if (auto* filter = dynamic_cast<CScanFilterDialog*>(m_pFilterPage.get())) {
    filter->m_pDocumentPage = m_pDocumentPage.get();
    filter->m_pOptionPage = m_pOptionPage.get();
  }
  // The document page refreshes the filter page and the file page's types.
  if (auto* document = dynamic_cast<CScanDocumentDialog*>(m_pDocumentPage.get())) {
    document->m_pFilterPage = m_pFilterPage.get();
    document->m_pFilePage = m_pFilePage.get();
  }
  return true;
}

void CScanImageDialog::UpdatePageControls() {
  for (CScanPage* page : Pages()) page->UpdateControls();
}

void CScanImageDialog::UpdateRunButtons() {
  // These two models lose the button for good: nothing here shows it again, and EnablePages
  // changes only its enabled state.
  if (m_nModel == 45 || m_nModel == 58) ShowItem(IDC_PRESCAN, false);
  // Outside copy mode, outputs 0 and 1 disable the preview and any other value enables it. In copy
  // mode the button is left as it is.
  if (!m_settings.m_bCopyMode) EnableItem(IDC_PREVIEW, m_settings.m_nOutput != 0 && m_settings.m_nOutput != 1);
}

// Fills the default rectangles first and replaces them with stored ones if there are any. Returns
// FALSE when the dialog's corner is stored but the preview or detail section is incomplete. The
// outputs then keep the defaults.
BOOL CScanImageDialog::GetInitialPlacement(ui::WindowPlacement* placement, RECT* preview, RECT* detail) {
  const ui::Metrics& m = ui::GetMetrics();
  const int cx = 2 * m.sizeFrameWidth;
  const int cy = 2 * m.sizeFrameHeight + m.captionHeight;
  const RECT client = GetClientRect();
  const int width = client.right + cx;
  const int height = client.bottom + cy;
  // Centred on the owner (the screen's work area without one).
  RECT around = ui::WorkArea();
  Window* owner = Owner() ? Owner() : ui::MainFrame();
  if (owner && owner->IsCreated()) around = owner->GetWindowRect();
  // Halves the space left over: an owner from 0 to 1600 and a width of 600 give a left edge of
  // 500.
  const int left = around.left + ((around.right - around.left) - width) / 2;
  const int top = around.top + ((around.bottom - around.top) - height) / 2;
  RECT dialog{left, top, left + width, top + height};

  // The width follows from the dialog's height: a height of 700 gives 700 / 1.4 = 500, so the
  // preview spans 50..550.
  RECT p{50, 0, 50 + static_cast<LONG>(height / 1.4), client.bottom + cy};
  ClampRectToScreen(p);
  // Built from the clamped preview, as a strip 150 high under both windows. Its right edge is
  // p.right plus the dialog's full width: with p.right 550, client 600 and cx 16 it is 1166. If
  // there is no room below, the clamp moves it up over them.
  RECT d{p.left, p.bottom, client.right + p.right + cx, p.bottom + 150};
  ClampRectToScreen(d);
  *preview = p;
  *detail = d;
  placement->showCmd = ui::SW_SHOWNORMAL;
  // Provisional: both TRUE returns below replace it, so the centred position remains only with
  // FALSE.
  placement->normal = dialog;

  const plat::Profile& profile = kelda::AppProfile();
  if (HasValue(profile, kFrameSection, "Left") && HasValue(profile, kFrameSection, "Top")) {
    const int l = Value(profile, kFrameSection, "Left");
    const int t = Value(profile, kFrameSection, "Top");
    // Only the corner is stored. The size is taken from the current window, so a changed template
    // or font does not bring back an old size.
    RECT stored{l, t, l + client.right + cx, t + client.bottom + cy};
    const std::optional<RECT> sp = StoredRect(profile, kPreviewSection);
    const std::optional<RECT> sd = StoredRect(profile, kDetailSection);
    if (!sp || !sd) return FALSE;
    ClampRectToScreen(stored);
    *preview = *sp;
    *detail = *sd;
    ClampRectToScreen(*preview);
    ClampRectToScreen(*detail);
    placement->normal = stored;
    return TRUE;
  }
  // The dialog to the right of the preview.
  placement->normal = RECT{p.right, p.top, p.right + width, p.top + height};
  return TRUE;
}

void CScanImageDialog::SavePlacement(const ui::WindowPlacement& placement) {
  plat::Profile& profile = kelda::AppProfile();
  // Lives to the end of the function and so spans the writes of the lambda as well.
  plat::Profile::Batch batch(profile);
  profile.WriteInt(kFrameSection, "Left", placement.normal.left);
  profile.WriteInt(kFrameSection, "Top", placement.normal.top);
  auto write = [&](const char* section, const ui::FrameWindow* frame) {
    // A frame that does not exist leaves its section untouched, so the position saved earlier
    // survives.
    if (!frame || !frame->IsCreated()) return;
    const RECT r = frame->GetWindowRect();
    profile.WriteInt(section, "Left", r.left);
    profile.WriteInt(section, "Top", r.top);
    profile.WriteInt(section, "Right", r.right);
    profile.WriteInt(section, "Bottom", r.bottom);
  };
  write(kPreviewSection, m_pPreviewFrame.get());
  write(kDetailSection, m_pDetailFrame.get());
}

void CScanImageDialog::ClampRectToScreen(RECT& rect) {
  const RECT area = ui::WorkArea();
  ClampAxis(rect.left, rect.right, area.left, area.right - area.left);
  ClampAxis(rect.top, rect.bottom, area.top, area.bottom - area.top);
}

// Validates, saves the window positions, then runs the scan inside this call. The dialog closes
// after a success unless scanning is to continue, and stays open after a failure that brought no
// new pages.
void CScanImageDialog::OnOK() {
  CScanSettings& s = m_settings;
  if (s.m_bBusy) return;
  m_bInOnOK = 1;
  if (!ValidatePages()) {
    m_bInOnOK = 0;
    return;
  }
  SavePlacement(ui::GetWindowPlacement(*this));
  // Remembered because the counter may already stand above zero from earlier runs. Only an
  // increase shows that this run delivered something.
  const int pagesBefore = s.m_nPagesDone;
  s.m_bBusy = 1;
  const BOOL ok = m_engine.ScanCommitted();
  s.m_bBusy = 0;
  if (ok) {
    if (!s.m_bContinueScan) EndWith(ui::IDOK);
  } else if (m_engine.m_nPagesToScan > 1 && s.m_nPagesDone > pagesBefore) {
    EndWith(ui::IDOK);
  }
  m_bInOnOK = 0;
}

void CScanImageDialog::OnPreview() {
  // The busy test comes first, so a click pumped in during a run does not even validate the pages.
  // The flag must be cleared on every path after it is set.
  if (m_settings.m_bBusy || !ValidatePages()) return;
  m_settings.m_bBusy = 1;
  m_engine.PreviewCommitted();
  m_settings.m_bBusy = 0;
}

void CScanImageDialog::OnPrescan() {
  if (m_settings.m_bBusy || !ValidatePages()) return;
  m_settings.m_bBusy = 1;
  m_engine.PrescanCommitted();
  m_settings.m_bBusy = 0;
}

void CScanImageDialog::OnCancel() {
  // During a scan Cancel only asks the engine to stop. The dialog stays open, since the engine is
  // still running further up the call stack.
  if (m_engine.m_bScanning) {
    m_engine.RequestStop();
    return;
  }
  m_engine.m_pImage.reset();
  // Must come while the preview and detail frames still exist, because their positions are read
  // from the live windows.
  SavePlacement(ui::GetWindowPlacement(*this));
  EndWith(ui::IDCANCEL);
}

// Proposes the folder, name and extension of the selected set, or of the default path when no
// valid row is selected. The busy flag stays set while the name dialog is open, and cancelling
// that dialog writes nothing.
void CScanImageDialog::OnSaveSettingsSet() {
  CScanSettings& s = m_settings;
  if (s.m_bBusy) return;
  s.m_bBusy = 1;
  if (ValidatePages(TRUE)) {
    const int row = GetItemSel(IDC_SETTINGS_SET);
    // The row is not the index into the sets. The index is the item data, checked against the
    // list's size before use.
    const intptr_t index = row >= 0 ? ui::GetItemData(*this, IDC_SETTINGS_SET, row) : -1;
    const std::string path = index >= 0 && index < static_cast<intptr_t>(m_pSettingsSets.size())
                                 ? m_pSettingsSets[static_cast<size_t>(index)].m_strPath
                                 : s.GetDefaultDocumentTypePath();
    const std::filesystem::path p(path);
    kelda::CRenameDialog dlg(this);
    // The parts come from the path: a file "sets/photo.dat" gives the folder "sets", the name
    // "photo" and the extension ".dat" with its dot.
    dlg.m_bRenameMode = FALSE;
    dlg.m_strFolder = p.parent_path().string();
    dlg.m_strName = p.stem().string();
    dlg.m_strExtension = p.extension().string();
    if (dlg.DoModal() == ui::IDOK) {
      s.m_strDocumentTypeName = dlg.m_strName;
      s.WriteDocumentTypeFile(TRUE);
      // The list is read again from storage before the combo is filled, so the new set appears
      // with its own index.
      ReadSettingsSets();
      FillSettingsSetCombo();
    }
  }
  s.m_bBusy = 0;
}

void CScanImageDialog::OnDestroy() {
  // Reached from the destructor as well, so a second call must do nothing.
  if (destroyed_) return;
  destroyed_ = true;
  RemoveProp(kelda::kScanWindowProperty);
  status_.reset();
  calibration_.reset();
  DisconnectNetworkScanner(FALSE);
  m_engine.m_pPreviewImage.reset();
  // These raw pointers are cleared before the frames go, so nothing can reach a view through them
  // afterwards.
  m_pPreview = nullptr;
  m_pDetailView = nullptr;
  m_pDetailFrame.reset();
  m_pPreviewFrame.reset();
  // The pages point at one another without owning, and the document page goes first. A page's
  // destructor must therefore not follow its links to other pages.
  m_pDocumentPage.reset();
  m_pFilePage.reset();
  m_pFilterPage.reset();
  m_pOptionPage.reset();
  m_pPrintPage.reset();
}

// The engine's host.

int CScanImageDialog::Prompt(int, const std::string& text, unsigned style) { return ui::MessageBox(text, style); }

// Lets clicks through while the engine holds the thread. This is how Cancel reaches OnCancel
// during a scan, and why the run handlers test the busy flag.
void CScanImageDialog::PumpMessages() { ui::PumpPending(); }

void CScanImageDialog::ShowStatusWindow() {
  status_ = std::make_unique<CScannerStatusDialog>(this);
  status_->ShowWindow(ui::SW_SHOW);
  // Paints at once instead of waiting for the next pass of the message loop, which the engine's
  // work would delay.
  status_->UpdateWindow();
}

bool CScanImageDialog::StatusWindowAborted() { return ui::UserAbort(); }

void CScanImageDialog::HideStatusWindow() { status_.reset(); }

void CScanImageDialog::ShowPrintStatus(const std::string& text) {
  // One window for all copies: a new one would clear a Cancel given during the last copy.
  if (!status_) {
    status_ = std::make_unique<CScannerStatusDialog>(this);
    status_->ShowWindow(ui::SW_SHOW);
  }
  status_->SetItemText(CScannerStatusDialog::IDC_TEXT, text);
  status_->UpdateWindow();
}

void CScanImageDialog::BeginCalibrationStatus(bool visible) {
  // Without a window EndCalibrationStatus has nothing to release, so the engine can call the pair
  // regardless of visibility.
  if (!visible) return;
  calibration_ = std::make_unique<CCalibrationStatusDialog>(this);
  calibration_->ShowWindow(ui::SW_SHOW);
  calibration_->UpdateWindow();
}

void CScanImageDialog::EndCalibrationStatus() { calibration_.reset(); }

void CScanImageDialog::EnablePages(bool enable) {
  // Cancel stays usable because it stops the scan, and the tabs stay usable so pages can be viewed
  // meanwhile. The button's text changes to match its role.
  for (uint32_t id : ItemIds())
    if (id != ui::IDCANCEL && id != IDC_TABS) EnableItem(id, enable);
  for (CScanPage* page : Pages()) page->EnableControls(enable ? TRUE : FALSE);
  SetItemText(ui::IDCANCEL, ScanStrings().Get(enable ? 1027 : 1028));
  // The focus moves after the enabling, so that it does not land on a disabled button.
  FocusItem(enable ? ui::IDOK : ui::IDCANCEL);
  if (enable) {
    // What the buttons show follows the settings and the sets, not the list of children.
    UpdateRunButtons();
    // The loop above enabled everything, so the set list and its delete button are switched off
    // again when there are no sets.
    EnableItem(IDC_SETTINGS_SET, !m_pSettingsSets.empty());
    EnableItem(IDC_DELETE_SET, !m_pSettingsSets.empty());
  }
}

void CScanImageDialog::BringPageToFront(ScanPage kind) {
  CScanPage* page = Page(kind);
  // A missing page and one without a tab both give -1, and the current tab stays.
  const int index = page ? m_tabPages.FindPage(page) : -1;
  if (index >= 0) m_tabPages.SelectPage(index);
}

kelda::CQUILLARNDoc* CScanImageDialog::CreateDocument() {
  // The create and close hooks each fall back to the host's default on their own. Setting only one
  // of them means a document is made one way and closed another.
  return m_documentHooks.create ? m_documentHooks.create() : IScanHost::CreateDocument();
}

void CScanImageDialog::DocumentPageAdded(kelda::CQUILLARNDoc* doc) {
  if (m_documentHooks.pageAdded) m_documentHooks.pageAdded(doc);
}

void CScanImageDialog::CloseDocument(kelda::CQUILLARNDoc* doc) {
  if (m_documentHooks.close) m_documentHooks.close(doc);
  else IScanHost::CloseDocument(doc);
}

void CScanImageDialog::FileNameChanged() {
  if (m_pFilePage) m_pFilePage->UpdateControls();
}

void CScanImageDialog::SetPaperTypeText(int id) {
  if (m_pDocumentPage) m_pDocumentPage->SetPaperTypeText(static_cast<uint32_t>(id));
}

void CScanImageDialog::EnableRockerMode() {
  if (m_pFilterPage) m_pFilterPage->EnableRockerMode();
}

}  // namespace scan
