#pragma once
// The edge sharpening of a page image (template 977): one threshold 0..255 by an edit or a slider,
// shown before and after on the preview panes; limited to a selected area when there is one.

#include <cstdint>

#include "imagecmd/DecreaseColorDialog.h"

namespace kelda {

namespace sharpening {
inline constexpr uint32_t kTemplate = 977;
inline constexpr uint32_t kLabel = 2499;
inline constexpr uint32_t kThreshold = 2306;
inline constexpr uint32_t kSlider = 2307;
ui::DialogTemplate Template();
}  // namespace sharpening

class CEdgeSharpeningDialog : public CDecreaseColorDialogEx {
 public:
  explicit CEdgeSharpeningDialog(ui::Window* parent = nullptr);
  ~CEdgeSharpeningDialog() override;

  int m_nThreshold = 0;
  int m_nLastThreshold = 255;

  int SharpenCount() const { return m_nSharpenings; }

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnHScrollItem(uint32_t id, uint32_t code, int pos) override;

 protected:
  BOOL CreateResultImage() override;
  uint32_t GetFailureMessageId() override { return 1216; }
  BOOL ValidateInput() override;
  void RepositionControls(uint32_t type, int cx, int cy) override;
  uint32_t OkHelpContext() const override { return 99549; }

 private:
  int m_nSharpenings = 0;
};

}  // namespace kelda
