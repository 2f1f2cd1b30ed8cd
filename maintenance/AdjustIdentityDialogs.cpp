/*
 * Shows, changes and stores two identity values of the scanner, each in its own modal dialog. Both
 * keep a byte copy as a member, show it as text, and parse the text back before a write. Each
 * scanner access opens a ScannerScope for just that access, and a write also runs inside a
 * CautionedWrite. The ID dialog stays open when a read or write fails, while the serial dialog
 * closes as cancelled.
 */
#include "maintenance/AdjustIdentityDialogs.h"

#include <cstring>
#include <optional>

#include "maintenance/AdjustCautionMessageDialog.h"
#include "maintenance/AdjustmentImage.h"
#include "platform/core/Clock.h"
#include "platform/ui/Cursor.h"

namespace maint {
namespace {

// Message ids for ShowMessage. 1911 and 1913 are questions whose OK lets the write go ahead; the
// others report a result or refuse an input.
constexpr uint32_t kIdsScannerError = 1211;
constexpr uint32_t kIdsBadValue = 1213;
constexpr uint32_t kIdsSerialError = 1313;
constexpr uint32_t kIdsBadSerial = 1314;
constexpr uint32_t kIdsSetSerial = 1911;
constexpr uint32_t kIdsSerialSet = 1912;
constexpr uint32_t kIdsEraseSerial = 1913;
constexpr uint32_t kIdsSerialErased = 1914;
constexpr uint32_t kIdsValueSet = 1919;

// Holds the caution window and the wait cursor over one write, and waits for the scanner to
// settle afterwards unless it stores at once.
class CautionedWrite {
 public:
  CautionedWrite(CAdjustDialog& owner) : immediate_(owner.m_bImmediateStore != 0) {
    caution_.Create(&owner);
    wait_.emplace();
  }
  // The order matters: the sleep of 7000 ms runs first, so the caution window and the wait cursor
  // stay up while the scanner settles. Only then do the cursor and the window go. The sleep holds
  // up the calling thread.
  ~CautionedWrite() {
    if (!immediate_) plat::CurrentClock().SleepMs(CAdjustSetIDDialog::kSettleMs);
    wait_.reset();
    caution_.DestroyWindow();
  }

 private:
  bool immediate_;
  CAdjustCautionMessageDialog caution_;
  std::optional<ui::WaitCursor> wait_;
};

}  // namespace

// ---- scanner ID ----

const ui::DialogTemplate& CAdjustSetIDDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "ID設定",
      200,
      80,
      {
          {12901, K::Static, "ID(&I):", {10, 12, 40, 10}},
          {kId, K::Edit, "", {55, 10, 80, 14}},
          {kCurrent, K::Push, "現在値(&U)", {140, 10, 50, 14}},
          {kDefault, K::Push, "デフォルト値(&D)", {140, 28, 50, 14}},
          {ui::IDOK, K::DefPush, "設定", {80, 58, 50, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {140, 58, 50, 14}},
      },
  };
  return tpl;
}

CAdjustSetIDDialog::CAdjustSetIDDialog(ui::Window* pParent, const AdjustExports& exports, const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

bool CAdjustSetIDDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  // A failed read does not end this dialog: the user can still type an ID or try the read again.
  ReadCurrent();
  return true;
}

void CAdjustSetIDDialog::ShowId() { SetItemText(kId, ScannerIdText(m_page)); }

void CAdjustSetIDDialog::ReadCurrent() {
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  // The read goes into a local buffer and reaches m_page only on success, so a failed read leaves
  // the earlier ID in the copy and in the edit box.
  uint8_t page[8] = {};
  if (Exports().AdjustGetUserMemory(kPage, page, sizeof page) != 0) {
    // The scanner is closed before the message, so it is not held open while the user reads it.
    scanner.Close();
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    return;
  }
  std::memcpy(m_page, page, sizeof page);
  ShowId();
}

// Clears all eight bytes and shows the result without touching the scanner; the value is stored
// only when the user presses Set.
void CAdjustSetIDDialog::SetDefault() {
  std::memset(m_page, 0, sizeof m_page);
  ShowId();
}

bool CAdjustSetIDDialog::OnCommand(uint32_t id, uint32_t code) {
  if (id == kCurrent) {
    ReadCurrent();
    return true;
  }
  if (id == kDefault) {
    SetDefault();
    return true;
  }
  return CAdjustDialog::OnCommand(id, code);
}

void CAdjustSetIDDialog::OnOK() {
  uint8_t page[8] = {};
  // Parsing comes before the scanner is opened, so a bad text costs no device access. The field is
  // selected and focused for retyping, and m_page keeps its old value.
  if (!ParseScannerId(GetItemText(kId), page)) {
    ShowMessage(kIdsBadValue, ui::MB_ICONEXCLAMATION);
    SelectItemText(kId);
    FocusItem(kId);
    return;
  }
  int32_t result;
  {
    ScannerScope scanner(*this);
    if (!scanner.IsOpen()) return;
    {
      // The inner block ends the caution, settle time included, while the scanner is still open.
      // The outer block then closes the scanner before the result message appears.
      CautionedWrite write(*this);
      result = Exports().AdjustSetUserMemory(kPage, page, sizeof page);
    }
  }
  std::memcpy(m_page, page, sizeof page);
  ShowMessage(result != 0 ? kIdsScannerError : kIdsValueSet, ui::MB_ICONEXCLAMATION);
}

// ---- serial number ----

const ui::DialogTemplate& CAdjustSetSerialDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "シリアル番号設定",
      200,
      80,
      {
          {13301, K::Static, "シリアル番号(&S):", {10, 12, 60, 10}},
          {kSerial, K::Edit, "", {75, 10, 60, 14}},
          {kCurrent, K::Push, "現在値(&U)", {140, 10, 50, 14}},
          {kErase, K::Push, "消去(&C)", {140, 28, 50, 14}},
          {ui::IDOK, K::DefPush, "設定", {80, 58, 50, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {140, 58, 50, 14}},
      },
  };
  return tpl;
}

CAdjustSetSerialDialog::CAdjustSetSerialDialog(ui::Window* pParent, const AdjustExports& exports,
                                               const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

bool CAdjustSetSerialDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  // The limit is the size of the copy, eight characters.
  LimitItemText(kSerial, static_cast<int>(sizeof m_serial));
  // Unlike the ID dialog, this one does not stay open without a successful first read.
  if (!ReadCurrent()) {
    EndDialog(ui::IDCANCEL);
    return false;
  }
  return true;
}

void CAdjustSetSerialDialog::ShowSerial() { SetItemText(kSerial, SerialNumberText(m_serial)); }

bool CAdjustSetSerialDialog::ReadCurrent() {
  // The copy is cleared before the scanner is even opened, so after a failure it holds no old
  // number; both callers then end the dialog.
  std::memset(m_serial, 0, sizeof m_serial);
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return false;
  uint8_t record[kRecordBytes] = {};
  if (Exports().AdjustGetScannerUniqueInfo(kRecordKind, record, kRecordBytes) != 0) {
    scanner.Close();
    ShowMessage(kIdsSerialError, ui::MB_ICONEXCLAMATION);
    return false;
  }
  std::memcpy(m_serial, record, sizeof m_serial);
  ShowSerial();
  return true;
}

bool CAdjustSetSerialDialog::WriteSerial() {
  // The serial number takes the first 8 of the 32 bytes and the other 24 are written as zeros, so
  // whatever the record held there is replaced.
  uint8_t record[kRecordBytes] = {};
  std::memcpy(record, m_serial, sizeof m_serial);
  int32_t result;
  {
    ScannerScope scanner(*this);
    if (!scanner.IsOpen()) return false;
    // Declared after the scanner scope and so destroyed before it: the settle wait ends before the
    // scanner closes.
    CautionedWrite write(*this);
    result = Exports().AdjustSetScannerUniqueInfo(kRecordKind, record, kRecordBytes);
  }
  if (result != 0) ShowMessage(kIdsSerialError, ui::MB_ICONEXCLAMATION);
  return result == 0;
}

bool CAdjustSetSerialDialog::OnCommand(uint32_t id, uint32_t code) {
  if (id == kCurrent) {
    if (!ReadCurrent()) EndDialog(ui::IDCANCEL);
    return true;
  }
  if (id == kErase) {
    OnErase();
    return true;
  }
  return CAdjustDialog::OnCommand(id, code);
}

void CAdjustSetSerialDialog::OnOK() {
  // The copy is rebuilt from the edit text on each press, so it does not matter what an earlier
  // cancelled erase or refused input left in it.
  std::memset(m_serial, 0, sizeof m_serial);
  if (!ParseSerialNumber(GetItemText(kSerial), m_serial)) {
    ShowMessage(kIdsBadSerial, ui::MB_ICONEXCLAMATION);
    SelectItemText(kSerial);
    FocusItem(kSerial);
    return;
  }
  if (ShowMessage(kIdsSetSerial, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) return;
  if (!WriteSerial()) {
    EndDialog(ui::IDCANCEL);
    return;
  }
  ShowMessage(kIdsSerialSet, ui::MB_ICONEXCLAMATION);
}

void CAdjustSetSerialDialog::OnErase() {
  // The copy is cleared before the question. Cancel leaves the edit text as it was, and OnOK fills
  // the copy from that text again before it writes.
  std::memset(m_serial, 0, sizeof m_serial);
  if (ShowMessage(kIdsEraseSerial, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) return;
  if (!WriteSerial()) {
    EndDialog(ui::IDCANCEL);
    return;
  }
  // The edit box is emptied of the old number only after the write has succeeded.
  ShowSerial();
  ShowMessage(kIdsSerialErased, ui::MB_ICONEXCLAMATION);
}

}  // namespace maint
