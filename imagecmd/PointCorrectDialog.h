#pragma once
// The point correction dialogs: the 2-point dialog (981) takes the length a measured line shall
// have, the 4-point dialog (975) the frame a measured reference frame shall become. Both show the
// measured pixels and their length in the operator's unit ("Unit", "Scale", "Scale Base" of the
// frame's options), take the new values in that unit and hand back pixels. The caller sets the
// resolution and the measured values, runs DoModal, and after IDOK reads the results and flags.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/Dialog.h"

namespace kelda {

namespace pointcorrect {
inline constexpr uint32_t k2Point = 981, k4Point = 975;
inline constexpr uint32_t kFrameXPixels = 2225, kFrameYPixels = 2226, kWidthPixels = 2227, kLengthPixels = 2228;
inline constexpr uint32_t kNewX = 2229, kNewY = 2230, kNewWidth = 2231, kNewLength = 2232;
inline constexpr uint32_t kUnitLabel = 2249, kNewUnitLabel = 2254;
inline constexpr uint32_t kFrameXUnit = 2250, kFrameYUnit = 2251, kWidthUnit = 2252, kLengthUnit = 2253;
inline constexpr uint32_t kCorrectSkew = 2632, kKeepSize = 2633, kCropOutside = 2638;
inline constexpr uint32_t kNotPositive = 1160;

// The frame's unit (0 pixel, 1 mm, 2 cm, 3 m, 4 km, 5 inch; another value counts as mm) and
// scale factor "Scale Base" / "Scale", where a 0 in either counts as 1.
int CurrentUnit();
double CurrentScale();
// A resolution of 0 or less is the frame's "Default Resolution".
int UsableResolution(int dpi);
// The unit's name (strings 290 to 295).
std::string UnitName(int unit);
// A length in the unit as pixels, truncated toward zero; none when it leaves the int range.
std::optional<int> UnitToPixels(double value, int unit, double scale, int dpi);
}  // namespace pointcorrect

class C2PointCorrectDialog : public ui::Dialog {
 public:
  explicit C2PointCorrectDialog(ui::Window* parent = nullptr);

  int m_nResolution = 0;     // in: dots per inch of the page
  int m_nResultLength = 0;   // out: the new length in pixels
  int m_nUnit = 0;           // the frame's unit, taken when the dialog opens
  double m_dScale = 0.0;     // the scale factor, taken when the dialog opens
  int m_nMeasuredLength = 0;  // in: the measured length in pixels
  int m_bCorrectSkew = 0;    // out: correct the skew of the line
  int m_bKeepSize = 0;       // out: keep the image size

  // A length in the current unit as pixels (0 when it leaves the int range), and back for display.
  int ToPixels(double length) const;
  double FromPixels(int pixels) const;

  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnHelpInfo(uint32_t controlId) override;
};

class C4PointCorrectDialog : public ui::Dialog {
 public:
  explicit C4PointCorrectDialog(ui::Window* parent = nullptr);

  int m_nResolution = 0;
  // Out: the new frame in pixels.
  int m_nResultX = 0, m_nResultY = 0, m_nResultWidth = 0, m_nResultLength = 0;
  // In: the measured frame in pixels.
  int m_nFrameX = 0, m_nFrameY = 0, m_nFrameWidth = 0, m_nFrameLength = 0;
  int m_bCropOutside = 0;  // out: delete what lies outside the frame

  // The display of a measured pixel value in the unit: rounded up to hundredths of a millimetre
  // or an inch before the unit and the scale apply.
  static std::string ShowPixels(int pixels, int unit, double scale, int dpi);

  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnHelpInfo(uint32_t controlId) override;
};

}  // namespace kelda
