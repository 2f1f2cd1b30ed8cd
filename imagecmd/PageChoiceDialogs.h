#pragma once
// The windows of the page commands' two small dialogs: the page convert dialog (978) chooses the
// compression of the TIFF type a page, or every page, is stored in from then on; the page jump
// dialog (972) chooses the page to show. The page commands sit below this library and see them
// through app/PageDialogs.h (values in, DoModal, values out); InstallPageDialogs puts these
// windows behind it.

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace kelda::imagecmd {

namespace pagedialogs {
inline constexpr uint32_t kConvert = 978, kJump = 972;
inline constexpr uint32_t kTypeList = 2242, kAllPages = 2243;
inline constexpr uint32_t kFirst = 2193, kLast = 2194, kPage = 2195, kPageNumber = 2196, kPageSpin = 2197;
}  // namespace pagedialogs

class CPageConvertDialog : public ui::Dialog {
 public:
  explicit CPageConvertDialog(ui::Window* parent = nullptr);

  BOOL m_bAllPages = 0;  // in and out
  int m_nFileType = 0;   // in: the page's type; out: the chosen one
  int m_nImageKind = 0;  // 0 bilevel, 1 grey, 2 palette colour, 4 24-bit

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  bool OnHelpInfo(uint32_t controlId) override;
  void OnSelChangeType();
};

class CPageJumpDialog : public ui::Dialog {
 public:
  explicit CPageJumpDialog(ui::Window* parent = nullptr);

  int m_nPageCount = 0;
  int m_nChoice = -1;  // 0 first, 1 last, 2 the page number
  int m_nPage = 0;     // 1-based

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  bool OnHelpInfo(uint32_t controlId) override;
  void OnChoice(uint32_t id);

 private:
  void EnablePageNumber();
};

// These windows behind the page commands' dialogs.
void InstallPageDialogs();

}  // namespace kelda::imagecmd
