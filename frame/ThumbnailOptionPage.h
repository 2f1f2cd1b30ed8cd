#pragma once
// The thumbnail page of the options sheet: the file browser's thumbnail emphasis and size, and
// whether it shows a preview.

#include "platform/core/Types.h"
#include "platform/ui/Sheet.h"

namespace kelda {

class CThumbnailOptionPage : public ui::SheetPage {
 public:
  enum : uint32_t {
    IDD = 8700,
    IDC_SIZE = 2426,
    IDC_PROMOTE = 2427,
    IDC_PREVIEW = 2639,
  };

  CThumbnailOptionPage();

  int m_nThumbnailPromote = 0;
  int m_nThumbnailSize = 80;
  BOOL m_bThumbnailPreview = TRUE;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  const ui::CommandMap& Commands() const override;

 private:
  void OnSelectSize();
  void OnSelectPromote();
};

}  // namespace kelda
