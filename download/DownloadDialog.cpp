/*
 * Runs a firmware download from one dialog: it opens the scanner on start-up, lets the user choose
 * a file, shows its CRC and sends it. Control follows the buttons: Browse is enabled once the
 * scanner is open, and Start once a file is chosen. Download hands the dialog itself to the free
 * function of that name, and progress window and waiting are handled by the methods at the end.
 * Messages are still handled during a wait, so OnOK and OnCancel first check that the window is
 * enabled.
 */
#include "download/DownloadDialog.h"

#include <filesystem>
#include <optional>

#include "download/AboutDialog.h"
#include "download/DownloadStrings.h"
#include "platform/core/Format.h"
#include "platform/core/KnownFolders.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"
#include "platform/ui/StandardDialogs.h"
#include "scanner/include/norvik32.h"

namespace dl {
namespace {

using ui::ControlKind;

// Shared by captions that the code never addresses; an item that is to be filled, hidden or
// enabled needs an identifier of its own.
constexpr uint32_t kLabel = 0xFFFF;

// File names are appended directly to the result, so it must end with a slash; the root folder
// stays a single one.
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The filters of a filter string, each pattern taken in both cases as well: the firmware files
// come from systems whose file names ignore case.
std::vector<ui::FileFilter> FiltersOf(std::string_view text) {
  std::vector<ui::FileFilter> filters = ui::ParseFileFilters(text);
  for (ui::FileFilter& filter : filters) {
    std::string patterns;
    size_t start = 0;
    while (start <= filter.patterns.size()) {
      size_t end = filter.patterns.find(';', start);
      if (end == std::string::npos) end = filter.patterns.size();
      const std::string pattern = filter.patterns.substr(start, end - start);
      std::string upper = pattern;
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!pattern.empty()) patterns += (patterns.empty() ? "" : ";") + pattern;
      // Added just when it differs, so "*.x" becomes "*.x;*.X" while a pattern without lower-case
      // letters is not listed twice. A differing pattern is not empty, so something already stands
      // before the semicolon.
      if (upper != pattern) patterns += ";" + upper;
      start = end + 1;
    }
    filter.patterns = patterns;
  }
  return filters;
}

}  // namespace

// Start and Browse begin disabled, and OpenScanner and OnBrowse enable them in that order. The ID
// caption has its own identifier because OnInitDialog may hide it.
const ui::DialogTemplate& CDownloadDialog::Template() {
  static const ui::DialogTemplate tpl{
      IDD,
      "ファームウエア ダウンロード ユーティリティ",
      262,
      196,
      {
          {kScannerGroup, ControlKind::Group, "スキャナ情報:", {7, 6, 248, 94}},
          {kIdLabel, ControlKind::Static, "SCSI ID:", {15, 20, 52, 9}},
          {kIdValue, ControlKind::Static, "", {70, 20, 178, 9}},
          {kLabel, ControlKind::Static, "メーカ名:", {15, 33, 52, 9}},
          {kVendor, ControlKind::Static, "", {70, 33, 178, 9}},
          {kLabel, ControlKind::Static, "モデル名:", {15, 46, 52, 9}},
          {kModel, ControlKind::Static, "", {70, 46, 178, 9}},
          {kLabel, ControlKind::Static, "バージョン:", {15, 59, 52, 9}},
          {kVersion, ControlKind::Static, "", {70, 59, 178, 9}},
          {kLabel, ControlKind::Static, "詳細情報:", {15, 72, 52, 9}},
          {kDetail, ControlKind::Static, "", {70, 72, 178, 9}},
          {kFileGroup, ControlKind::Group, "ファイル情報:", {7, 106, 248, 62}},
          {kLabel, ControlKind::Static, "パス名:", {15, 120, 52, 9}},
          {kPath, ControlKind::Static, "", {70, 120, 126, 9}},
          {kBrowse, ControlKind::Push, "参照(&B)...", {200, 117, 48, 14}, ui::WS_DISABLED},
          {kLabel, ControlKind::Static, "ファイル名:", {15, 140, 52, 9}},
          {kFileName, ControlKind::Static, "", {70, 140, 178, 9}},
          {kLabel, ControlKind::Static, "CRC:", {15, 153, 52, 9}},
          {kCrc, ControlKind::Static, "", {70, 153, 178, 9}},
          {ui::IDOK, ControlKind::Push, "開始(&S)", {7, 175, 60, 14}, ui::WS_DISABLED | ui::WS_GROUP},
          {kAbout, ControlKind::Push, "バージョン情報(&A)...", {94, 175, 74, 14}},
          {ui::IDCANCEL, ControlKind::Push, "終了(&E)", {195, 175, 60, 14}},
      },
  };
  return tpl;
}

CDownloadDialog::CDownloadDialog(ui::Window* pParent) : ui::Dialog(Template(), pParent) {
  const std::string unknown(DownloadText(IDS_UNKNOWN));
  m_strId = m_strVendor = m_strModel = m_strVersion = m_strDetail = m_strPath = m_strFileName = m_strCrc = unknown;
}

CDownloadDialog::~CDownloadDialog() = default;

const ui::CommandMap& CDownloadDialog::Commands() const {
  using D = CDownloadDialog;
  // Extends the base dialog's map rather than replacing it, so the base commands keep working.
  static const ui::CommandMap map(ui::Dialog::Commands(), {
      ui::On<D>(kAbout, &D::OnAboutCommand),
      ui::On<D>(kBrowse, &D::OnBrowseCommand),
  });
  return map;
}

// The texts reach the window through UpdateData(false); changing a member alone shows nothing.
void CDownloadDialog::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(kIdValue, m_strId);
  dx.Text(kVendor, m_strVendor);
  dx.Text(kModel, m_strModel);
  dx.Text(kVersion, m_strVersion);
  dx.Text(kDetail, m_strDetail);
  dx.Text(kPath, m_strPath);
  dx.Text(kFileName, m_strFileName);
  dx.Text(kCrc, m_strCrc);
}

bool CDownloadDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // Its address serves to find the folder of the module that contains this code, which becomes the
  // starting folder of the file dialog.
  static const int anchor = 0;
  m_strLibraryFolder = WithSlash(plat::ModuleFolder(&anchor).string());
  if (IsAcceptedModel(m_nModel)) {
    ShowItem(kIdLabel, false);
    ShowItem(kIdValue, false);
  }
  const std::string unknown(DownloadText(IDS_UNKNOWN));
  m_strId = m_strVendor = m_strModel = m_strVersion = m_strDetail = m_strPath = m_strFileName = m_strCrc = unknown;
  if (OpenScanner()) {
    UpdateData(false);
  } else {
    // Ends the dialog directly instead of through OnCancel, so neither the stopped message nor
    // NKClose follows a failed opening.
    EndDialog(ui::IDCANCEL);
  }
  return true;
}

BOOL CDownloadDialog::OpenScanner() {
  // The dl:: is needed: inside the class the plain name would find this method. A failure without
  // a message ends quietly.
  const OpenOutcome outcome = dl::OpenScanner(m_nModel, m_nScsiId);
  if (!outcome.opened) {
    if (outcome.message) ShowMessage(*outcome.message);
    return FALSE;
  }
  m_strId = outcome.texts.id;
  m_strVendor = outcome.texts.vendor;
  m_strModel = outcome.texts.model;
  m_strVersion = outcome.texts.version;
  m_strDetail = outcome.texts.detail;
  m_bOpened = TRUE;
  EnableItem(kBrowse, true);
  return TRUE;
}

void CDownloadDialog::OnBrowse() {
  ui::FileRequest request;
  request.filters = FiltersOf(DownloadText(IDS_FILE_FILTER));
  request.folder = m_strLibraryFolder;
  request.fileName = "*.x";
  request.fileMustExist = true;
  request.owner = this;
  // Cancelling keeps the file chosen before, along with its CRC and the state of Start.
  if (!ui::CurrentStandardDialogs().ChooseFile(request) || request.paths.empty()) return;
  const std::filesystem::path chosen(request.paths.front());
  m_strFileName = chosen.filename().string();
  m_strPath = WithSlash(chosen.parent_path().string());
  UpdateFileCrc();
  EnableItem(ui::IDOK, true);
  UpdateData(false);
}

void CDownloadDialog::UpdateFileCrc() {
  // Set first, so a file whose CRC cannot be had shows as unknown rather than keeping the previous
  // file's value. A CRC of 0x1A2 is shown as 01A2.
  m_strCrc = std::string(DownloadText(IDS_UNKNOWN));
  if (const std::optional<uint16_t> crc = FileCrc(m_strPath + m_strFileName)) m_strCrc = plat::Format("%04X", *crc);
}

void CDownloadDialog::OnOK() {
  // Enter reaches here as well: only an enabled Start starts, and never while a download runs.
  if (!IsWindowEnabled() || !IsItemEnabled(ui::IDOK)) return;
  // Both buttons go off before the transfer, which handles messages while it waits, so a second
  // start or another file cannot come in between.
  EnableItem(ui::IDOK, false);
  EnableItem(kBrowse, false);
  Download();
  // After a success the details read at opening no longer describe the scanner, so they return to
  // unknown; the ID stays.
  if (m_bDownloaded) {
    const std::string unknown(DownloadText(IDS_UNKNOWN));
    m_strVendor = m_strModel = m_strVersion = m_strDetail = unknown;
    UpdateData(false);
  }
}

void CDownloadDialog::Download() {
  // A failure leaves the flag as it was, so one success is enough to keep OnCancel from reporting
  // that the download was stopped.
  if (dl::Download(m_strPath + m_strFileName, m_nModel, *this)) m_bDownloaded = TRUE;
}

void CDownloadDialog::OnCancel() {
  // Esc and the close box reach a disabled dialog too: nothing may end it while blocks go out.
  if (!IsWindowEnabled()) return;
  if (!m_bDownloaded) ShowMessage(kMsgStopped);
  // The scanner is closed while the dialog still exists, before the base class ends it.
  NKClose();
  ui::Dialog::OnCancel();
}

void CDownloadDialog::OnAbout() {
  CAboutDialog about(this);
  about.DoModal();
}

void CDownloadDialog::ShowMessage(UINT nCode) { ui::MessageBox(MessageText(nCode), ui::MB_ICONEXCLAMATION); }

void CDownloadDialog::EnableStart(bool enable) { EnableItem(ui::IDOK, enable); }
void CDownloadDialog::EnableBrowse(bool enable) { EnableItem(kBrowse, enable); }

void CDownloadDialog::BeginProgress(int upper) {
  // The dialog itself is the progress window's owner: it stays disabled while blocks and the
  // settle time run.
  progress_ = std::make_unique<CProgressDialog>(0);
  progress_->Create(this);
  progress_->SetStep(1);
  // With a step of 1, upper is the number of StepProgress calls that fill the bar.
  progress_->SetRange(0, upper);
}

void CDownloadDialog::StepProgress() {
  if (progress_) progress_->StepIt();
}

void CDownloadDialog::EndProgress() {
  // The window is destroyed before its object is released; calling this without a progress window
  // does nothing.
  if (progress_) progress_->DestroyWindow();
  progress_.reset();
}

// Keeps the windows repainting during the delay, which is also why input can arrive in the middle
// of a download.
void CDownloadDialog::Wait(uint32_t ms) { ui::WaitPumping(ms); }

}  // namespace dl
