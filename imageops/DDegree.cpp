/*
 * Stateless angle helpers for lines and points in pixel coordinates. Inputs are widened to double
 * before the trigonometry, and pixel results come back as integers.
 */
#include "imageops/DDegree.h"

#include <cmath>
#include <cstdlib>

namespace imgops {

namespace {

// The cast drops the fraction, so the half is added away from zero: -2.6 becomes -3, not -2.
int32_t Nearest(double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); }

}  // namespace

double CDDegree::RadToDeg(double r) const { return r * 180 / kPi; }

double CDDegree::DegToRad(double d) const { return d * kPi / 180; }

double CDDegree::AngleBetween(int x1, int y1, int x2, int y2) const {
  return std::atan2(static_cast<double>(y2), static_cast<double>(x2)) -
         std::atan2(static_cast<double>(y1), static_cast<double>(x1));
}

void CDDegree::TurnIfSteep(int& x, int& y) const {
  // Widened to 64 bits because the absolute value of the smallest int does not fit an int.
  if (std::abs(static_cast<int64_t>(x)) >= std::abs(static_cast<int64_t>(y))) return;
  const int oldX = x;
  x = y;
  y = -oldX;
}

double CDDegree::LineSkewAngle(int dx, int dy) const {
  TurnIfSteep(dx, dy);
  double theta = std::atan2(-static_cast<double>(dy), static_cast<double>(dx));
  // Folds the angle to within an eighth turn, so both directions of one line agree: (10, 1) and
  // (-10, -1) each give about 5.71 degrees.
  if (theta > 0) {
    if (theta > kQuarterTurn) theta -= kQuarterTurn;
    if (theta > kEighthTurn) theta -= kQuarterTurn;
  } else {
    if (theta < -kQuarterTurn) theta += kQuarterTurn;
    if (theta < -kEighthTurn) theta += kQuarterTurn;
  }
  return -theta * 180 / kPi;
}

int32_t CDDegree::ShiftForAngle(double degrees, int length) const {
  return static_cast<int32_t>(std::tan(DegToRad(degrees)) * length + 0.5);
}

POINT& CDDegree::RotatePoint(POINT& out, int cx, int cy, int px, int py, double angle) const {
  return RotatePointInset(out, cx, cy, px, py, angle, 0.0);
}

// The angle is in radians here, while ShiftForAngle takes degrees.
POINT& CDDegree::RotatePointInset(POINT& out, int cx, int cy, int px, int py, double angle, double inset) const {
  const double dx = static_cast<double>(px) - cx;
  const double dy = static_cast<double>(py) - cy;
  const double r = std::sqrt(dx * dx + dy * dy) - inset;
  const double phi = std::atan2(dy, dx);
  out.x = cx + Nearest(r * std::cos(phi + angle));
  out.y = cy + Nearest(r * std::sin(phi + angle));
  return out;
}

}  // namespace imgops
