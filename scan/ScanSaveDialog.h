#pragma once
// What the settings-set title prompt holds and checks, without its window: the dialog (template
// 969, caption "設定保存") shows a label, edit 2158, OK and Cancel, and takes the title from the
// edit when it closes with OK.

#include <string>
#include <string_view>

namespace scan {

class CScanSaveDialogData {
 public:
  static constexpr int kTemplateId = 969;
  static constexpr int kTitleEditId = 2158;
  // The edit's limit, counted as the double-byte code page counts (1 for ASCII, 2 otherwise).
  static constexpr int kMaxTitleLength = 40;

  // The text the edit holds once its limit applies.
  static std::string LimitTitle(std::string_view text);
  // Takes the edit's text into m_strTitle; 0 when it may close, else the id of the message to
  // show (an empty title), after which the edit takes the focus again.
  int SaveTitle(std::string_view editText);

  std::string m_strTitle;
};

}  // namespace scan
