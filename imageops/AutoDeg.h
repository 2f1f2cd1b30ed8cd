#pragma once
// Skew of a 1-bit document page: the first foreground row of every column, fitted by a robust
// straight-line search. Fed block by block while the page streams past.

#include <cstdint>
#include <vector>

namespace imgops {

// The working record of one line fit; kept in the header so that tests can check single fits.
struct LineFitRecord {
  double slope = 0;
  double intercept = 0;
  double band = 0;
  double meanResidual = 0;
  double meanX = 0;
  double meanY = 0;
  double devX = 0;
  double devY = 0;
  double correlation = 0;
  double sumXY = 0;
  int32_t inliers = 0;
};

class CAutoDeg {
 public:
  CAutoDeg();
  virtual ~CAutoDeg() = default;

  int Init(int width, uint8_t alignment, bool foregroundIsZero, int rowOrder);
  int AddLines(const uint8_t* rows, int count);
  void Calculate();
  double GetAngle() const;

  // One fit over the columns first .. first + n - 1; returns the inlier count, 0 on failure.
  int FitLine(int first, int n, LineFitRecord& record) const;

  int32_t GetHitCount() const { return hitCount_; }
  int32_t GetLinesFed() const { return linesFed_; }
  int32_t GetSlopeTimes10000() const { return slopeTimes10000_; }
  int32_t GetSlopeDenominator() const { return slopeDenominator_; }

 private:
  double SearchSlope() const;
  bool RunPass(int pass, double& slope) const;

  int32_t slopeTimes10000_ = 0;
  int32_t slopeDenominator_ = 0;
  int32_t linesFed_ = 0;
  int32_t hitCount_ = 0;
  int32_t lineStride_ = 0;
  int32_t lineBytes_ = 0;
  int32_t width_ = 0;
  std::vector<int32_t> firstHit_;
  int32_t rowOrder_ = 1;
  uint8_t backgroundByte_ = 0;
};

}  // namespace imgops
