#pragma once
// The measuring dialogs of the main view's two-point measuring: the base dialog (967) declares
// that the distance of the two points equals a length the operator types, which gives the view's
// measuring scale (pixels per unit); the result dialog (968) shows the horizontal, vertical and
// straight distances in pixels and in the display unit. The caller sets the points, the
// resolution and the measuring scale, runs DoModal, and after IDOK of the base dialog reads the
// new scale.

#include <cstdint>
#include <string>

#include "platform/ui/Dialog.h"

namespace kelda {

namespace measure {
inline constexpr uint32_t kBase = 967, kResult = 968;
inline constexpr uint32_t kLength = 2136, kPixels = 2137, kSetTo = 2248;
inline constexpr uint32_t kUnitLabel = 2247, kXPixels = 2140, kXUnit = 2141, kYPixels = 2142, kYUnit = 2143;
inline constexpr uint32_t kDistancePixels = 2138, kDistanceUnit = 2139;

// A distance of `pixels` in `unit` (0 pixel .. 5 inch): with a measuring scale (pixels per unit,
// above 0) every unit but pixels is pixels / scale; else the unit's length at `dpi` times the
// drawing scale.
double ToUnit(double pixels, int unit, int dpi, double drawingScale, double measureScale);
// "%d" of the whole part for pixels, "%.2f" for the other units.
std::string Show(double value, int unit);
}  // namespace measure

class CMeasureDialog : public ui::Dialog {
 public:
  explicit CMeasureDialog(ui::Window* parent = nullptr);

  int m_nStartX = 0, m_nStartY = 0;
  int m_nEndX = 0, m_nEndY = 0;
  int m_nResolution = 0;
  double m_dScale = 0.0;  // in and out: pixels per unit, 0 none
  int m_nDistance = 0;    // the distance in whole pixels

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnHelpInfo(uint32_t controlId) override;
};

class CMeasureViewDialog : public ui::Dialog {
 public:
  explicit CMeasureViewDialog(ui::Window* parent = nullptr);

  int m_nStartX = 0, m_nStartY = 0;
  int m_nEndX = 0, m_nEndY = 0;
  int m_nResolution = 0;
  double m_dScale = 0.0;

  bool OnInitDialog() override;
  bool OnHelpInfo(uint32_t controlId) override;
};

}  // namespace kelda
