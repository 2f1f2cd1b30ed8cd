#pragma once
// The page jump dialog (972) and the page conversion dialog (978) of the page commands, as the
// commands see them: values in, DoModal, values out. Their windows come with the image commands'
// dialogs; until a window is installed a runner answers them, and without one each is cancelled.

#include <functional>

#include "platform/core/Types.h"

namespace kelda {

class CPageJumpDialog {
 public:
  static constexpr uint32_t kTemplateId = 972;
  CPageJumpDialog(int currentPage, int pageCount) : m_nPage(currentPage), m_nPageCount(pageCount) {}
  // IDOK or IDCANCEL.
  int DoModal();

  int m_nPage;       // 1-based, in and out
  int m_nPageCount;  // in

  using Runner = std::function<int(CPageJumpDialog&)>;
  static void SetRunner(Runner runner);
};

class CPageConvertDialog {
 public:
  static constexpr uint32_t kTemplateId = 978;
  CPageConvertDialog(int fileType, int imageKind, BOOL allPages)
      : m_nFileType(fileType), m_nImageKind(imageKind), m_bAllPages(allPages) {}
  int DoModal();

  int m_nFileType;   // in and out: the file type code chosen
  int m_nImageKind;  // in: the current image's kind
  BOOL m_bAllPages;  // in and out: every page takes the type

  using Runner = std::function<int(CPageConvertDialog&)>;
  static void SetRunner(Runner runner);
};

}  // namespace kelda
