#pragma once
// The angle arithmetic shared by skew detection, deskew, image join and the view's skew tools.
// The constants are literals on purpose: results elsewhere depend on these exact values.

#include <cstdint>

#include "platform/core/Types.h"

namespace imgops {

class CDDegree {
 public:
  static constexpr double kPi = 3.141592;
  static constexpr double kQuarterTurn = 1.570796;
  static constexpr double kEighthTurn = 0.785398;

  virtual ~CDDegree() = default;

  double RadToDeg(double r) const;
  double DegToRad(double d) const;
  double AngleBetween(int x1, int y1, int x2, int y2) const;
  void TurnIfSteep(int& x, int& y) const;
  double LineSkewAngle(int dx, int dy) const;
  int32_t ShiftForAngle(double degrees, int length) const;
  POINT& RotatePoint(POINT& out, int cx, int cy, int px, int py, double angle) const;
  // The same with the radius shortened by `inset` pixels (the image join's inset corners).
  POINT& RotatePointInset(POINT& out, int cx, int cy, int px, int py, double angle, double inset) const;
};

}  // namespace imgops
