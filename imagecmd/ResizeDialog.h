#pragma once
// The resize dialog (7200): the new size of the page image given in pixels, as a paper size (a
// table of standard sizes or a user-defined size), as a new resolution or as a ratio in per cent,
// with or without a fixed aspect ratio. It only computes the new size in pixels; the Tool menu's
// resize command runs the resampling.
//
// resize::Sizes is the dialog without its window: the members, the texts the fields show, which
// fields take input, and the parsing of typed values. CResizeDialog puts it on the template.

#include <cstdint>
#include <span>
#include <string>

#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace kelda {

namespace resize {

inline constexpr uint32_t kTemplate = 7200;
inline constexpr uint32_t kWayLabel = 7201, kWay = 7202, kPaperLabel = 7203, kPaper = 7204, kSizeGroup = 7205;
inline constexpr uint32_t kPixelsHeader = 7206, kUnitHeader = 7207;
inline constexpr uint32_t kCurrentWidthLabel = 7208, kCurrentWidthPixels = 7209, kCurrentWidthUnit = 7210;
inline constexpr uint32_t kCurrentHeightLabel = 7211, kCurrentHeightPixels = 7212, kCurrentHeightUnit = 7213;
inline constexpr uint32_t kNewWidthLabel = 7214, kNewWidthPixels = 7215, kNewWidth = 7216;
inline constexpr uint32_t kNewHeightLabel = 7217, kNewHeightPixels = 7218, kNewHeight = 7219;
inline constexpr uint32_t kFixAspect = 7220, kMethodLabel = 7221, kMethod = 7222;

// The ways of giving the size.
enum Way { kPixels = 0, kPaperSize = 1, kResolution = 2, kRatio = 3 };
// The user-defined paper: its size is the stored one.
inline constexpr int kUserPaper = 20;
// The paper a paper id that matches no row becomes (the first row).
inline constexpr int kFirstPaper = 53;

// Messages of the parsing and of OK.
inline constexpr uint32_t kNoValue = 1212, kInvalid = 1213, kTooLarge = 1262, kTooSmall = 1159;
// The smallest new side in pixels OK accepts.
inline constexpr int kSmallestSide = 32;

struct Paper {
  int id;
  uint32_t name;  // string id
  double width;   // millimetres
  double height;
};
// The paper list's rows in their order.
std::span<const Paper> Papers();
// The row of `id`, or null.
const Paper* FindPaper(int id);

// The texts of the dialog (the program's table first).
std::string Text(uint32_t id);

class Sizes {
 public:
  Sizes() = default;

  std::string m_strUnit;          // the unit of column 7207
  int m_nCurrentWidth = 0;        // pixels (7209)
  std::string m_strCurrentWidth;  // in the unit (7210)
  int m_nCurrentHeight = 0;
  std::string m_strCurrentHeight;
  int m_nNewWidth = 0;  // pixels (7215)
  int m_nNewHeight = 0;
  BOOL m_bFixAspect = 1;
  int m_nResolution = 0;  // dots per inch of the page
  int m_nWay = 0;
  int m_nPaperId = 0;
  int m_nUserPaperWidth = 0;  // 1/100 mm
  int m_nUserPaperHeight = 0;
  // The new sizes in the way's own unit: pixels, 1/100 mm, dots per inch or per cent.
  int m_nNewWidthValue = 0;
  int m_nNewHeightValue = 0;
  int m_nResizeMethod = 0;  // passed through
  int m_nInch = 0;          // 1: paper sizes shown in inches
  int m_nMaxInput = 0;      // the largest value typed in the way's shown unit

  // What the new-size fields show and which fields take input, as UpdateSizes left them.
  std::string m_strNewWidth, m_strNewHeight;
  bool m_bWidthEditable = true, m_bHeightEditable = true, m_bAspectEditable = true;

  // The unit string of column 7207 for the way.
  void ShowUnit();
  // The current size in the way's unit (7210, 7213).
  void ShowCurrentSize();
  // With `reset` the largest input and the new values start again from the way's table; then the
  // texts, the new pixel sizes and the fields' states follow from the new values.
  void UpdateSizes(bool reset);
  // A typed width (height): 0 when taken, kNoValue for an empty text (nothing changes), kInvalid
  // or kTooLarge (nothing changes).
  uint32_t ParseNewWidth(const std::string& text);
  uint32_t ParseNewHeight(const std::string& text);
  // The check box toggled: when it becomes set the height follows the width.
  void ToggleFixAspect();
  bool IsUserPaper() const { return m_nWay == kPaperSize && m_nPaperId == kUserPaper; }
  // The resolution the sizes are computed with: a page without one at the frame's default.
  int Dpi() const;

 private:
  uint32_t Parse(const std::string& text, bool width);
  // The new pixel sizes of the new values, in 64 bits.
  void PixelSizes(int64_t* width, int64_t* height) const;
};

}  // namespace resize

class CResizeDialog : public ui::Dialog, public resize::Sizes {
 public:
  explicit CResizeDialog(ui::Window* parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  bool OnHelpInfo(uint32_t controlId) override;

  void FillWayList();
  void HideResizeMethod();
  void FillPaperList();
  void OnSelChangeWay();
  void OnSelChangePaper();
  void OnChangeNewWidth();
  void OnChangeNewHeight();
  void OnFixAspect();

 private:
  // The model's texts and states onto the controls; the new-size texts unless kept.
  void Push(bool keepWidthText, bool keepHeightText);
  void Refresh(bool reset, bool keepWidthText, bool keepHeightText);
  // A refused value: the field selected and focused, the message shown, the members pushed.
  void Refuse(uint32_t field, uint32_t message);

  bool writing_ = false;  // the dialog writes its own fields: their change reports are not typing
};

}  // namespace kelda
