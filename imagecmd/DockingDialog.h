#pragma once
// The join dialog (974): which other open image joins the current page, on which side, and with
// which options. Correct and cut depend on overlap, size match on overlap and correct; a switched
// off option keeps the operator's last choice in its saved member, so that switching its parent
// on again brings it back. The join itself is the caller's.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/Dialog.h"

namespace kelda {

class CQUILLARNDoc;

namespace docking {
inline constexpr uint32_t kTemplate = 974, kImageList = 2224, kTop = 2220, kRight = 2221, kBottom = 2222, kLeft = 2223;
inline constexpr uint32_t kOverlap = 2424, kCorrect = 2425, kSizeMatch = 2593, kCutOverlap = 2575;
// The open image documents in the order of the application's image document type; the
// application installs it (none installed: no documents).
using DocumentList = std::function<std::vector<CQUILLARNDoc*>()>;
void SetImageDocuments(DocumentList list);
std::vector<CQUILLARNDoc*> ImageDocuments();
}  // namespace docking

class CDockingDialog : public ui::Dialog {
 public:
  explicit CDockingDialog(ui::Window* parent = nullptr);

  int m_nPosition = -1;   // in and out: 0 top, 1 right, 2 bottom, 3 left, -1 none
  int m_bOverlap = 0;     // in and out
  int m_bCorrect = 0;     // out
  int m_bSizeMatch = 1;   // out
  int m_bCutOverlap = 0;  // out
  CQUILLARNDoc* m_pCurrentDoc = nullptr;  // in: left out of the list
  int m_nImageIndex = 0;  // out: the chosen entry of the list
  // In and out: the last choices of the dependent options.
  int m_bSavedCorrect = 0;
  int m_bSavedSizeMatch = 1;
  int m_bSavedCutOverlap = 0;

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnHelpInfo(uint32_t controlId) override;
  const ui::CommandMap& Commands() const override;

 private:
  // Size match follows correct: its saved choice while correct is on, off and disabled otherwise.
  void FollowCorrect();
  void OnPosition(uint32_t id);
  void OnOverlap();
  void OnCorrect();
  void OnSizeMatch();
  void OnCutOverlap();
  void OnSelectImage();
};

}  // namespace kelda
