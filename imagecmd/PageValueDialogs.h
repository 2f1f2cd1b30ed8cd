#pragma once
// Three small dialogs that collect one or two numbers for the view's page commands: the deskew
// angle (7100, with the skew read from the page), the despeckle size (7000) and the width and
// height of a user crop size (7300). The caller sets the members, runs DoModal, and reads them
// after IDOK (the deskew dialog also ends with 7101: set the angle on the image).

#include <cstdint>
#include <string_view>

#include "platform/ui/Dialog.h"

namespace kelda {

class CQUILLARNDoc;

namespace pagevalues {
inline constexpr uint32_t kDeskew = 7100, kSetAngle = 7101, kReadAngle = 7102, kAngleEdit = 7106;
inline constexpr uint32_t kDespeckle = 7000, kSpeckSize = 7002, kSaltNoise = 7004;
inline constexpr uint32_t kCropSize = 7300, kCropWidth = 7302, kWidthUnit = 7303, kCropHeight = 7305, kHeightUnit = 7306;
inline constexpr int kMaxAngle = 7100;  // thousandths of a degree, either way
}  // namespace pagevalues

class CDeskewDialog : public ui::Dialog {
 public:
  // `view` is the parent; the skew is read from the current page of `doc` (the view's document).
  CDeskewDialog(ui::Window* view, CQUILLARNDoc* doc);

  int m_nAngle = 0;    // in and out: thousandths of a degree, positive counter-clockwise
  int m_bCanRead = 1;  // in: offer reading the angle from the page (a 1-bit page)
  ui::Window* m_pView;

  // Whole degrees, a point and at most two decimals read (what follows them is ignored), one sign
  // in front; 1 when valid, with the angle in thousandths.
  static int ParseAngleText(std::string_view text, int* thousandths);

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnHelpInfo(uint32_t controlId) override;
  const ui::CommandMap& Commands() const override;

 private:
  void ShowAngle();
  void OnReadAngle();
  void OnSetAngle();

  CQUILLARNDoc* m_pDoc;
};

class CDespeckleDialog : public ui::Dialog {
 public:
  explicit CDespeckleDialog(ui::Window* parent = nullptr);

  int m_nSpeckSize = 0;  // in and out: 1 to 30 pixels
  int m_bSaltNoise = 0;  // in and out: white specks as well

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnHelpInfo(uint32_t controlId) override;
};

class CCropSizeDialog : public ui::Dialog {
 public:
  explicit CCropSizeDialog(ui::Window* parent = nullptr);

  double m_dWidth = 0;   // in and out: millimetres, 50 to 16000
  double m_dHeight = 0;
  int m_nPaperUnit = 0;  // the frame's "Paper Unit" (1 inch), read when the dialog opens

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnHelpInfo(uint32_t controlId) override;

 private:
  // The entry in millimetres, or the refusal shown and false.
  bool ReadLength(uint32_t id, double* mm);
};

}  // namespace kelda
