/*
 * Moves adjustment data between a scanner and files on disk, with one window for each direction on
 * a common base. OnOK opens the scanner and makes one blocking library call per transfer; during
 * that call the library calls Progress, which pumps window messages and passes the event to the
 * window's OnTransferEvent. The answer goes back to the library, where 1 asks it to stop. Because
 * pumping lets clicks arrive in the middle of a transfer, m_bTransferring shuts out the other
 * commands and m_bCancelRequest holds a Cancel click until BlockDone looks at it. Backup saves the
 * image inside the receive-ended event, while restore sends only an image that LoadFile has
 * checked beforehand.
 */
#include "maintenance/AdjustBackupDialogs.h"

#include <cstdio>
#include <cstring>

#include "maintenance/AdjustStrings.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Clock.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Pump.h"
#include "platform/ui/StandardDialogs.h"

namespace maint {
namespace {

constexpr uint32_t kIdsCannotRead = 1127;
constexpr uint32_t kIdsBackupFailed = 1318;
constexpr uint32_t kIdsRestoreFailed = 1319;
constexpr uint32_t kIdsReallyCancel = 1401;
constexpr uint32_t kIdsRestoreFilter = 1595;
constexpr size_t kLogLineBytes = 512;

// Events of the library's transfers.
enum : int32_t {
  // Events 0 to 2 belong to restoring and 16 to 18 to backup. Each window handles its own three
  // and logs any other as unsupported without stopping the transfer.
  kHeaderSent = 0,
  kBlockSent = 1,
  kSendEnded = 2,
  kHeaderReceived = 16,
  kBlockReceived = 17,
  kReceiveEnded = 18,
};

}  // namespace

// ---- shared ----

void CAdjustTransferDialog::AppendLog(const char* format, ...) {
  if (!format || std::strlen(format) >= kLogLineBytes) return;
  char line[kLogLineBytes];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts the text to fit the buffer, so a 600-character result adds its first 511
  // characters to the log. A negative return means a formatting error, and then nothing is added.
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  m_strLog += line;
  ShowLog();
}

void CAdjustTransferDialog::ShowLog() { SetItemText(LogId(), m_strLog); }

// Adds the header text directly and not through AppendLog, so it is neither held to 512 bytes nor
// read as a format string.
void CAdjustTransferDialog::LogHeader(const AdjustmentHeader& h) {
  m_strLog += AdjustmentHeaderLog(h);
  ShowLog();
}

void CAdjustTransferDialog::OnCancel() {
  // Esc and the close box end nothing while a transfer runs.
  if (m_bTransferring) return;
  CAdjustDialog::OnCancel();
}

int32_t CAdjustTransferDialog::Progress(int32_t event, intptr_t user, intptr_t a, int32_t b) {
  // OnOK passes its own this pointer through an integer and it is read back as the base type. That
  // works while the base sits at the same address as the derived window, as it does with this
  // single inheritance; a further base class placed first would break it.
  auto* dlg = reinterpret_cast<CAdjustTransferDialog*>(user);
  if (!dlg) return 0;
  // The library call keeps the UI thread busy, so without this pump the log would not repaint and
  // a Cancel click would not be seen before the transfer ended. It runs before the event is
  // handled, so a click waiting now already counts for this block.
  ui::PumpPending();
  return dlg->OnTransferEvent(event, a, b);
}

int32_t CAdjustTransferDialog::BlockDone(intptr_t block, const char* line) {
  SetItemPos(BarId(), static_cast<int>(block));
  if (!m_bCancelRequest) return 0;
  // Cleared before the question, so answering No lets the transfer go on and a new question needs
  // a new click. The callback does not return while the question is open, which holds the transfer
  // at this block.
  m_bCancelRequest = 0;
  if (ShowMessage(kIdsReallyCancel, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) return 0;
  AppendLog("%s", line);
  SetItemPos(BarId(), 0);
  return 1;
}

// ---- backup ----

const ui::DialogTemplate& CAdjustGetAdjustmentDataDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "調整値バックアップ",
      300,
      230,
      {
          {13501, K::Static, "バックアップ対象:", {10, 8, 100, 10}},
          {kLut, K::Check, "ルックアップテーブル(*.LUT)", {20, 20, 150, 10}},
          {kMechanical, K::Check, "メカ情報(*.MEC)", {20, 32, 150, 10}},
          {kCalibration, K::Check, "キャリブレーション値(*.CAL)", {20, 44, 150, 10}},
          {13507, K::Static, "バックアップフォルダ:", {10, 60, 100, 10}},
          {kFolder, K::Edit, "", {10, 72, 255, 14}, ui::ES_READONLY},
          {kBrowse, K::Push, "...", {270, 72, 20, 14}},
          {13505, K::Static, "通信ログ:", {10, 92, 100, 10}},
          {kLog, K::Edit, "", {10, 104, 280, 80}, ui::ES_MULTILINE | ui::ES_READONLY},
          {kBar, K::Progress, "", {10, 190, 280, 10}},
          {ui::IDCANCEL, K::Push, "閉じる", {240, 208, 50, 14}},
          {ui::IDOK, K::DefPush, "開始", {130, 208, 50, 14}},
          {kCancel, K::Push, "キャンセル", {185, 208, 50, 14}},
      },
  };
  return tpl;
}

CAdjustGetAdjustmentDataDialog::CAdjustGetAdjustmentDataDialog(ui::Window* pParent, const AdjustExports& exports,
                                                               const AdjustProgramForm& form)
    : CAdjustTransferDialog(Template(), pParent, exports, form) {}

bool CAdjustGetAdjustmentDataDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // The boxes must be set first, because UpdateStartButton reads their state.
  InitTargets();
  UpdateStartButton();
  ClearLog();
  EnableItem(kCancel, false);
  return true;
}

// The lookup table box stays unchecked and disabled, matching OnOK, whose table has no entry for
// it. The other two follow m_bBackupCapability, which therefore has to be set before the window
// opens; when it is set, their check marks are left as they are.
void CAdjustGetAdjustmentDataDialog::InitTargets() {
  CheckItem(kLut, 0);
  EnableItem(kLut, false);
  if (!m_bBackupCapability) {
    CheckItem(kMechanical, 0);
    CheckItem(kCalibration, 0);
  }
  EnableItem(kMechanical, m_bBackupCapability != 0);
  EnableItem(kCalibration, m_bBackupCapability != 0);
}

void CAdjustGetAdjustmentDataDialog::UpdateStartButton() {
  const bool any = IsItemChecked(kMechanical) || IsItemChecked(kCalibration) || IsItemChecked(kLut);
  EnableItem(ui::IDOK, !m_strFolder.empty() && any);
}

void CAdjustGetAdjustmentDataDialog::ClearLog() {
  m_strLog.clear();
  ShowLog();
  SetItemText(kFolder, m_strFolder);
}

void CAdjustGetAdjustmentDataDialog::OnBrowse() {
  ui::FolderRequest request;
  request.owner = this;
  // A cancelled or empty choice keeps the folder chosen earlier.
  if (ui::CurrentStandardDialogs().ChooseFolder(request) && !request.folder.empty()) {
    m_strFolder = request.folder;
    SetItemText(kFolder, m_strFolder);
  }
  UpdateStartButton();
}

bool CAdjustGetAdjustmentDataDialog::OnCommand(uint32_t id, uint32_t code) {
  switch (id) {
    case kLut: case kMechanical: case kCalibration:
      // The base handler goes first so that the start button is judged on the state after the
      // click.
      CAdjustDialog::OnCommand(id, code);
      UpdateStartButton();
      return true;
    case kBrowse:
      if (!m_bTransferring) OnBrowse();
      return true;
    case kCancel:
      // Only leaves a request; BlockDone picks it up after the next block.
      m_bCancelRequest = 1;
      return true;
    default:
      return CAdjustDialog::OnCommand(id, code);
  }
}

void CAdjustGetAdjustmentDataDialog::OnOK() {
  // A second start can arrive through the pump in Progress while the first is still inside the
  // library call.
  if (m_bTransferring) return;
  // Opened before the log and buttons are touched, so a failed open leaves the window as it was.
  // The scope lasts to the end of the method and covers both kinds.
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  m_strLog.clear();
  ShowLog();
  EnableItem(ui::IDCANCEL, false);
  EnableItem(kCancel, true);
  m_bTransferring = true;
  {
    ui::WaitCursor wait;
    const struct {
      uint32_t box;
      uint16_t kind;
      const char* title;
    } kinds[] = {{kMechanical, 2, "Mechanical Information"}, {kCalibration, 3, "Calibration Values"}};
    for (const auto& k : kinds) {
      if (!IsItemChecked(k.box)) continue;
      AppendLog("BACKUP: %s.\r\n", k.title);
      // Must be set before the call: the header event compares the received data type with it, and
      // WriteBackupFile builds the file name from it.
      m_wKind = k.kind;
      // Reset for each kind, so a late click during the first transfer does not raise the question
      // in the second.
      m_bCancelRequest = 0;
      const int32_t result =
          Exports().AdjustGetScannerAdjustmentInfo(k.kind, &CAdjustTransferDialog::Progress, reinterpret_cast<intptr_t>(this));
      // A failed kind is reported and the loop goes on, so calibration values are still fetched
      // after mechanical information has failed.
      if (result != 0) {
        ShowMessage(kIdsBackupFailed, ui::MB_ICONEXCLAMATION);
        AppendLog("Failed to backup %s. (Error Code = %d)\r\n", k.title, result);
      }
    }
  }
  m_bTransferring = false;
  EnableItem(kCancel, false);
  EnableItem(ui::IDCANCEL, true);
}

int32_t CAdjustGetAdjustmentDataDialog::OnTransferEvent(int32_t event, intptr_t a, int32_t b) {
  switch (event) {
    case kHeaderReceived: {
      AppendLog("Analizing Received Header...\r\n");
      // For this event b is an error code and a the address of the header bytes, which are copied
      // only once b is 0.
      if (b != 0) {
        AppendLog("An Error ocurred. Cancelling the data transfer.\r\n");
        return 1;
      }
      std::memcpy(m_header, reinterpret_cast<const uint8_t*>(a), sizeof m_header);
      const AdjustmentHeader h = ReadAdjustmentHeader(m_header);
      // Data of another kind is refused here, before any block arrives: while kind 2 is being
      // fetched, a header with type 3 logs the warning and stops the transfer.
      if (h.signature == kAdjustmentSignature && static_cast<uint16_t>(h.dataType) == m_wKind) {
        SetItemRange(kBar, 0, static_cast<int>(AdjustmentBlockCount(h)));
        SetItemPos(kBar, 0);
        LogHeader(h);
        return 0;
      }
      AppendLog("WARNING: Invalid Header has been detected. Signature = %08X, DataID = %d, DataSize = %d\r\n",
                h.signature, static_cast<int>(h.dataType), static_cast<int>(h.dataSize));
      return 1;
    }
    case kBlockReceived:
      return BlockDone(a, "Cancelling receiving data...\r\n");
    case kReceiveEnded:
      // A nonzero a is the address of the complete image and b its length; with a at 0, b is the
      // error code instead. A failed save is told in the log only, as the event returns 0 either
      // way.
      if (a) {
        AppendLog("Data transfer completed. Total Transferred = %d byte.\r\n", b);
        if (WriteBackupFile(reinterpret_cast<const uint8_t*>(a), static_cast<size_t>(b)))
          AppendLog("The data has been backuped successfully.\r\n");
        else
          AppendLog("All data has been received successfully but failed to save it.\r\n");
      } else {
        AppendLog("Data transfer failed. ErrorCode = %d\r\n", b);
      }
      return 0;
    default:
      AppendLog("Received unsupported event. (Ignored)\r\n");
      return 0;
  }
}

bool CAdjustGetAdjustmentDataDialog::WriteBackupFile(const uint8_t* image, size_t length) {
  const std::string path = m_strFolder + "/" + AdjustmentFileName(m_wKind, plat::LocalNow());
  plat::AtomicFile file;
  if (!file.Open(path)) {
    AppendLog("Failed to open file %s.\r\n", path.c_str());
    AppendLog("Failed to write file %s.\r\n", path.c_str());
    return false;
  }
  // Commit is not tried after a failed write, and the backup counts as saved only when both
  // succeed.
  if (!file.Write(image, length) || !file.Commit()) {
    AppendLog("Failed to write file %s.\r\n", path.c_str());
    return false;
  }
  return true;
}

// ---- restore ----

const ui::DialogTemplate& CAdjustSetAdjustmentDataDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "調整値リストア",
      300,
      200,
      {
          {13401, K::Static, "調整データファイル:", {10, 8, 100, 10}},
          {kPath, K::Edit, "", {10, 20, 255, 14}, ui::ES_READONLY},
          {kChoose, K::Push, "...", {270, 20, 20, 14}},
          {13405, K::Static, "データ内容:", {10, 40, 100, 10}},
          {kLog, K::Edit, "", {10, 52, 280, 100}, ui::ES_MULTILINE | ui::ES_READONLY},
          {kBar, K::Progress, "", {10, 158, 280, 10}},
          {ui::IDOK, K::DefPush, "設定", {130, 178, 50, 14}},
          {kCancel, K::Push, "キャンセル", {185, 178, 50, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {240, 178, 50, 14}},
      },
  };
  return tpl;
}

CAdjustSetAdjustmentDataDialog::CAdjustSetAdjustmentDataDialog(ui::Window* pParent, const AdjustExports& exports,
                                                               const AdjustProgramForm& form)
    : CAdjustTransferDialog(Template(), pParent, exports, form) {}

bool CAdjustSetAdjustmentDataDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  EnableItem(ui::IDOK, !m_strPath.empty());
  EnableItem(kCancel, false);
  return true;
}

// Brings the window back to no file loaded. m_header keeps its old content, so it may be used only
// while m_image is not empty.
void CAdjustSetAdjustmentDataDialog::ResetLoad() {
  m_strLog.clear();
  m_strPath.clear();
  SetItemPos(kBar, 0);
  ShowLog();
  SetItemText(kPath, m_strPath);
  m_image.clear();
  // clear alone keeps the vector's capacity; this asks for the memory back.
  m_image.shrink_to_fit();
}

bool CAdjustSetAdjustmentDataDialog::LoadFile(const std::string& path) {
  // Done before reading, so that a failed load cannot leave the previous file ready to send.
  ResetLoad();
  std::string bytes;
  const bool read = plat::ReadFileContents(path, bytes) == plat::ReadStatus::kOk;
  // This test has to pass before the header is read from the bytes. An unreadable file and an
  // invalid image end the same way, with everything reset and one message.
  if (!read || !IsValidAdjustmentImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
    ResetLoad();
    ShowMessage(kIdsCannotRead, ui::MB_ICONEXCLAMATION);
    return false;
  }
  m_image.assign(bytes.begin(), bytes.end());
  m_header = ReadAdjustmentHeader(m_image.data());
  m_strPath = path;
  SetItemText(kPath, m_strPath);
  m_strLog.clear();
  LogHeader(m_header);
  // The dump starts behind the header and takes its length from dataSize, a value out of the file
  // itself, so it must stay after the validity test above.
  m_strLog += AdjustmentDataDump(m_image.data() + kAdjustmentHeaderBytes, m_header.dataSize);
  ShowLog();
  return true;
}

void CAdjustSetAdjustmentDataDialog::OnChooseFile() {
  ui::FileRequest request;
  request.owner = this;
  request.filters = ui::ParseFileFilters(AdjustText(kIdsRestoreFilter));
  if (ui::CurrentStandardDialogs().ChooseFile(request) && !request.paths.empty()) LoadFile(request.paths.front());
  // Also runs after a cancelled choice: an earlier file then stays loaded and the button enabled,
  // while a failed load has emptied the path and disables it.
  EnableItem(ui::IDOK, !m_strPath.empty());
}

bool CAdjustSetAdjustmentDataDialog::OnCommand(uint32_t id, uint32_t code) {
  switch (id) {
    case kChoose:
      if (!m_bTransferring) OnChooseFile();
      return true;
    case kCancel:
      m_bCancelRequest = 1;
      return true;
    default:
      return CAdjustDialog::OnCommand(id, code);
  }
}

void CAdjustSetAdjustmentDataDialog::OnOK() {
  if (m_bTransferring || m_image.empty()) return;
  // The range is the block count from the loaded header, so BlockDone can use the block number
  // directly as the bar position.
  SetItemRange(kBar, 0, static_cast<int>(AdjustmentBlockCount(m_header)));
  SetItemPos(kBar, 0);
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  EnableItem(ui::IDCANCEL, false);
  EnableItem(kCancel, true);
  m_bTransferring = true;
  m_bCancelRequest = 0;
  {
    ui::WaitCursor wait;
    // Sends the whole image, header included. The call returns after the transfer, so m_image must
    // stay unchanged until then; the m_bTransferring test on the choose button sees to that.
    const int32_t result =
        Exports().AdjustSetScannerAdjustmentInfo(m_image.data(), static_cast<int32_t>(m_image.size()),
                                                 &CAdjustTransferDialog::Progress, reinterpret_cast<intptr_t>(this));
    if (result != 0) ShowMessage(kIdsRestoreFailed, ui::MB_ICONEXCLAMATION);
  }
  m_bTransferring = false;
  EnableItem(kCancel, false);
  EnableItem(ui::IDCANCEL, true);
}

int32_t CAdjustSetAdjustmentDataDialog::OnTransferEvent(int32_t event, intptr_t a, int32_t b) {
  switch (event) {
    case kHeaderSent:
      AppendLog("Header has been sent successfully.\r\n");
      return 0;
    case kBlockSent:
      return BlockDone(a, "Cancelling sending data...\r\n");
    case kSendEnded:
      // Here a is the error code and 0 means success, the reverse of the receive-ended event of
      // the backup window.
      if (a != 0)
        AppendLog("Data transfer failed. ErrorCode = %d\r\n", static_cast<int>(a));
      else
        AppendLog("Data transfer completed.\r\n");
      return 0;
    default:
      (void)b;
      AppendLog("Received unsupported event. (Ignored)\r\n");
      return 0;
  }
}

}  // namespace maint
