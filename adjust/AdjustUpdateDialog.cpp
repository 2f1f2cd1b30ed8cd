/*
 * Sends a firmware image to the scanner from a modal dialog. Initialisation connects and opens the
 * scanner once as a test; OK opens it again, sends the image block by block, closes it and waits
 * while the progress bar runs on. A busy flag guards OK, Cancel and close, because messages are
 * handled during the transfer. The caller sets the image pointer and size before DoModal and keeps
 * the data alive until it returns.
 */
#include "adjust/AdjustUpdateDialog.h"

#include <algorithm>
#include <vector>

#include "adjust/AdjustConnection.h"
#include "adjust/AdjustProgressDialog.h"
#include "adjust/AdjustTexts.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Pump.h"
#include "scanner/include/norvik32.h"

namespace adjust {
namespace {

constexpr uint64_t kSecondMs = 1000;

bool NeedsDownloadMode(int model) { return (model >= 18 && model <= 40) || (model >= 48 && model <= 56); }

}  // namespace

const ui::DialogTemplate& CAdjustUpdateDialog::Template() {
  static const ui::DialogTemplate tpl{IDD,
                                      "ファームウエアの更新",
                                      240,
                                      80,
                                      {
                                          {IDC_NOTE, ui::ControlKind::Static, "", {10, 10, 220, 36}},
                                          {ui::IDOK, ui::ControlKind::DefPush, "実行", {120, 58, 50, 14}},
                                          {ui::IDCANCEL, ui::ControlKind::Push, "キャンセル", {180, 58, 50, 14}},
                                      }};
  return tpl;
}

// A null download selects the library's AdjustDownloadFirmware; any other function with that
// signature takes its place.
CAdjustUpdateDialog::CAdjustUpdateDialog(ui::Window* pParent, const maint::AdjustExports& exports,
                                         DownloadCall download)
    : CAdjustDialog(Template(), pParent, exports), download_(download ? download : ::AdjustDownloadFirmware) {}

CAdjustUpdateDialog::~CAdjustUpdateDialog() = default;

void CAdjustUpdateDialog::DoDataExchange(ui::DataExchange& dx) {
  CAdjustDialog::DoDataExchange(dx);
  dx.Text(IDC_NOTE, m_strNote);
}

int CAdjustUpdateDialog::DoModal() {
  const int result = CAdjustDialog::DoModal();
  // The window is gone: a device-server scanner goes back to the network.
  DisconnectNetworkScanner();
  return result;
}

bool CAdjustUpdateDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  // The note is chosen by model code and must be set before UpdateData(false), which copies it to
  // the control.
  m_strNote = AdjustProgramText(NeedsDownloadMode(m_nModelCode) ? IDS_FIRMWARE_NOTE_MODE : IDS_FIRMWARE_NOTE);
  UpdateData(false);
  if (!ConnectNetworkScanner(m_nModelCode)) {
    EndDialog(ui::IDCANCEL);
    return true;
  }
  // Only tests that the scanner can be opened. It is closed again at once, and OnOK opens it for
  // the transfer.
  if (!OpenScanner(nullptr, nullptr, nullptr)) {
    EndDialog(ui::IDCANCEL);
    return true;
  }
  CloseScanner();
  return true;
}

void CAdjustUpdateDialog::OnOK() {
  // The progress window pumps the queue: Execute again, Cancel, Esc and the close box wait.
  if (busy_) return;
  if (OpenScanner(nullptr, nullptr, nullptr)) {
    busy_ = true;
    if (m_nModelCode >= 61 && m_nModelCode <= 63)
      maint::WriteHistoryRecord(maint::kHistoryFirmwareUpdate, 0, Exports().AdjustSetScannerUniqueInfo);
    const uint32_t size = m_pImageData ? m_nImageSize : 0;
    // Rounds up, so a partial last block counts: 65536 bytes make 1 block and 65537 make 2.
    const int blocks = static_cast<int>((size + kBlockBytes - 1) / kBlockBytes);
    bool failed = false;
    {
      CAdjustProgressDialog progress(IDS_FIRMWARE_PROGRESS);
      progress.SetStep(1);
      // One step per block and one per settling second: 2 blocks give a range of 0 to 12.
      progress.SetRange(0, blocks + kSettleSeconds);
      progress.Create(this);
      ui::WaitCursor wait;
      std::vector<BYTE> block;
      uint32_t sent = 0;
      for (int k = 1; sent < size; ++k) {
        // The last block carries what is left, 1 byte in the case of 65537.
        const uint32_t length = std::min(kBlockBytes, size - sent);
        // The library takes the block as writable bytes: it gets its own copy.
        block.assign(m_pImageData + sent, m_pImageData + sent + length);
        // Blocks are numbered from 1, and number and count go out as 16-bit values, so an image
        // may have at most 32767 blocks. A result other than 0 ends the transfer.
        if (download_(1, block.data(), static_cast<int32_t>(length), static_cast<int16_t>(k),
                      static_cast<int16_t>(blocks)) != 0) {
          failed = true;
          break;
        }
        sent += length;
        progress.StepIt();
      }
      // Reached after success and failure alike; the settling time follows only a complete
      // transfer.
      CloseScanner();
      if (!failed) {
        for (int s = 0; s < kSettleSeconds; ++s) {
          ui::WaitPumping(kSecondMs);
          progress.StepIt();
        }
      }
      progress.DestroyWindow();
    }
    busy_ = false;
    ShowMessage(failed ? IDS_SCANNER_ERROR : IDS_FIRMWARE_DONE, failed ? ui::MB_ICONEXCLAMATION : ui::MB_ICONINFORMATION);
  }
  CAdjustDialog::OnOK();
}

void CAdjustUpdateDialog::OnCancel() {
  if (busy_) return;
  CAdjustDialog::OnCancel();
}

bool CAdjustUpdateDialog::OnClose() {
  if (busy_) return false;
  return CAdjustDialog::OnClose();
}

}  // namespace adjust
