/*
 * Does all its device work while the dialog initialises: select the interface, open, read, fill
 * the controls, close. No connection opened here is therefore held while the user looks at the
 * window. When the scanner cannot be opened the dialog ends at once with a nonzero result, which
 * the opener can tell from the 0 of OK.
 */
#include "maintenance/ScannerInfoDialog.h"

#include <cstring>

#include "maintenance/AdjustHistoryRecord.h"
#include "platform/core/Format.h"
#include "platform/ui/Activation.h"
#include "platform/ui/ReportList.h"

namespace maint {
namespace {

constexpr int kDetailBytes = 64;
constexpr uint32_t kIdsItemColumn = 1044;
constexpr uint32_t kIdsResultColumn = 1045;
constexpr uint32_t kIdsDateColumn = 1046;
// The result when the form has no device name for the model, in which case the library is not
// called at all.
constexpr int kOpenFailed = 1;

}  // namespace

const ui::DialogTemplate& CScannerInfoDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "スキャナ情報",
      260,
      214,
      {
          {kScsiIdLabel, K::Static, "SCSI ID:", {10, 10, 70, 9}},
          {kScsiId, K::Static, "-", {84, 10, 160, 9}},
          {6003, K::Static, "Vendor ID:", {10, 24, 70, 9}},
          {kVendor, K::Static, "-", {84, 24, 160, 9}},
          {6005, K::Static, "Product ID:", {10, 38, 70, 9}},
          {kProduct, K::Static, "-", {84, 38, 160, 9}},
          {6007, K::Static, "Revision Level:", {10, 52, 70, 9}},
          {kRevision, K::Static, "-", {84, 52, 160, 9}},
          {6009, K::Static, "Vendor Specific:", {10, 66, 70, 9}},
          {kVendorSpecific, K::Edit, "", {84, 66, 166, 30}, ui::ES_MULTILINE | ui::ES_READONLY},
          {kHistory, K::ReportList, "", {10, 102, 240, 86}},
          {ui::IDOK, K::DefPush, "OK", {140, 194, 50, 14}},
          {ui::IDCANCEL, K::Push, "キャンセル", {200, 194, 50, 14}},
      },
  };
  return tpl;
}

// Both tables are kept as references, so they must outlive the dialog.
CScannerInfoDialog::CScannerInfoDialog(ui::Window* pParent, const AdjustExports& exports,
                                       const AdjustProgramForm& form)
    : ui::Dialog(Template(), pParent), exports_(exports), form_(form) {}

bool CScannerInfoDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const std::string device = form_.deviceName(m_nModelCode);
  if (device.empty()) {
    EndDialog(kOpenFailed);
    return false;
  }
  ui::ReportList list(*this, kHistory);
  list.InsertColumn(0, form_.text(kIdsItemColumn), 110);
  list.InsertColumn(1, form_.text(kIdsResultColumn), 140);
  list.InsertColumn(2, form_.text(kIdsDateColumn), 120);

  // The record borrows the character buffers of the two member strings, which must stay unchanged
  // until the call below returns.
  const NKSelectInterfaceRecord select{sizeof(NKSelectInterfaceRecord), m_strShareHost.c_str(),
                                       m_strShareName.c_str()};
  exports_.NKSelectInterface(m_nInterface, &select, static_cast<int32_t>(sizeof select));
  NKScannerInfo info{};
  const int32_t result = exports_.NKOpen(device.c_str(), m_nScsiId, &info);
  if (result != 0) {
    // The library's code becomes the dialog's result. Nothing was opened, so NKClose is not
    // called.
    EndDialog(result);
    return false;
  }
  // The extra byte stays zero because the call is told only 64, and strnlen below limits the
  // length as well.
  char detail[kDetailBytes + 1] = {};
  exports_.AdjustGetDetailInfo(detail, kDetailBytes);
  SetItemText(kScsiId, plat::Format("%d", static_cast<int>(info.id)));
  SetItemText(kVendor, info.vendor ? info.vendor : "");
  SetItemText(kProduct, info.model ? info.model : "");
  // The low byte is the major number and the next byte the minor one in two digits: 0x0501 is
  // shown as "1.05".
  SetItemText(kRevision, plat::Format("%d.%02d", info.firmwareVersion & 0xFF, (info.firmwareVersion >> 8) & 0xFF));
  SetItemText(kVendorSpecific, std::string(detail, strnlen(detail, kDetailBytes)));
  m_nScsiId = info.id;
  // Has to come before NKClose, since the history is read from the open scanner.
  if (m_bHistory) FillHistory();
  exports_.NKClose();

  ui::CenterWindow(*this);
  // The id is still written to its control for these models; only the label and the value are
  // hidden.
  if (m_nModelCode >= 18 && m_nModelCode <= 65) {
    ShowItem(kScsiIdLabel, false);
    ShowItem(kScsiId, false);
  }
  return true;
}

void CScannerInfoDialog::FillHistory() {
  ui::ReportList list(*this, kHistory);
  // The order of the kinds is the order of the rows. A kind without a record is skipped and leaves
  // no blank row.
  for (int16_t kind : {kHistoryCalibration, kHistoryStitch, kHistoryFirmwareUpdate}) {
    const std::optional<AdjustHistoryRecord> record = ReadHistoryRecord(kind, exports_.AdjustGetScannerUniqueInfo);
    if (!record) continue;
    const HistoryRow row = HistoryRowOf(kind, *record);
    // Inserting at the current count appends the row; the other two columns are then set through
    // the index returned, unless it is negative.
    const int item = list.InsertItem(list.GetItemCount(), row.item);
    if (item < 0) continue;
    list.SetItemText(item, 1, row.result);
    list.SetItemText(item, 2, row.date);
  }
}

void CScannerInfoDialog::OnOK() { EndDialog(0); }
void CScannerInfoDialog::OnCancel() { EndDialog(kCancelled); }

}  // namespace maint
