// The calibration program's firmware update (1200): the firmware image of the model's slot, which
// the program loaded at start-up, goes to the scanner in blocks of 64 KiB, then the scanner is
// given its time to settle. The dialog owns its progress window and takes no input while the
// blocks go out and the scanner settles.
#pragma once

#include <cstdint>
#include <string>

#include "adjust/AdjustDialog.h"

namespace adjust {

class CAdjustUpdateDialog : public CAdjustDialog {
 public:
  enum : uint32_t { IDD = 1200, IDC_NOTE = 1201 };
  static const ui::DialogTemplate& Template();

  using DownloadCall = int32_t (*)(int16_t kind, uint8_t* block, int32_t bytes, int16_t blockNo, int16_t blockCount);

  explicit CAdjustUpdateDialog(ui::Window* pParent = nullptr,
                               const maint::AdjustExports& exports = maint::LibraryAdjustExports(),
                               DownloadCall download = nullptr);
  ~CAdjustUpdateDialog() override;

  int DoModal() override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnClose() override;
  void DoDataExchange(ui::DataExchange& dx) override;

  // True while the blocks go out or the scanner settles.
  bool Busy() const { return busy_; }

  std::string m_strNote;
  uint32_t m_nImageSize = 0;
  const BYTE* m_pImageData = nullptr;  // the document's

  static constexpr uint32_t kBlockBytes = 65536;
  static constexpr int kSettleSeconds = 10;

 private:
  DownloadCall download_;
  bool busy_ = false;
};

}  // namespace adjust
