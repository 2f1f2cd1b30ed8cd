/*
 * Measures page skew from the first foreground row of each column. Init sizes the column table and
 * resets the counters, and AddLines then fills the table block by block from the top of the page.
 * Calculate tries up to nine passes, each refining lines through repeated FitLine calls with a
 * shrinking band, and stores the slope as an integer ratio for GetAngle. Init has to succeed
 * first, because AddLines ignores rows while the table is empty.
 */
#include "imageops/AutoDeg.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "imageops/DDegree.h"

namespace imgops {

CAutoDeg::CAutoDeg() = default;

int CAutoDeg::Init(int width, uint8_t alignment, bool foregroundIsZero, int rowOrder) {
  if (alignment == 0 || width <= 0) return 0;
  // Rows are padded to whole units: width 100 with alignment 4 gives 131 / 32 = 4 units and a
  // stride of 16 bytes, of which 13 hold pixels.
  const int64_t bitsPerUnit = 8 * static_cast<int64_t>(alignment);
  const int64_t units = (width + bitsPerUnit - 1) / bitsPerUnit;
  try {
    firstHit_.assign(static_cast<size_t>((static_cast<int64_t>(width) + 7) / 8 * 8), -1);
  } catch (const std::bad_alloc&) {
    firstHit_.clear();
    return 0;
  }
  width_ = width;
  lineBytes_ = static_cast<int32_t>((static_cast<int64_t>(width) + 7) / 8);
  lineStride_ = static_cast<int32_t>(units * alignment);
  linesFed_ = 0;
  hitCount_ = 0;
  slopeTimes10000_ = 0;
  slopeDenominator_ = 0;
  rowOrder_ = rowOrder;
  backgroundByte_ = foregroundIsZero ? 0xFF : 0x00;
  return 1;
}

int CAutoDeg::AddLines(const uint8_t* rows, int count) {
  if (rows == nullptr || count <= 0 || firstHit_.empty()) return 0;
  for (int i = 0; i < count; ++i) {
    // For a row order other than 1 the block is read from its last buffer row, so a count of 3
    // visits rows 2, 1, 0 while rowNumber still rises.
    const int bufferRow = rowOrder_ == 1 ? i : count - 1 - i;
    const uint8_t* row = rows + static_cast<int64_t>(bufferRow) * lineStride_;
    const int32_t rowNumber = linesFed_ + i;
    for (int j = 0; j < lineBytes_; ++j) {
      if (row[j] == backgroundByte_) continue;
      // The XOR turns foreground into 1 bits for either polarity.
      const unsigned bits = static_cast<unsigned>(row[j] ^ backgroundByte_);
      for (int k = 0; k < 8; ++k) {
        if ((bits & (0x80u >> k)) == 0) continue;
        const int x = 8 * j + k;
        // Padding bits past the width are dropped, and a column keeps its earliest row.
        if (x >= width_ || firstHit_[x] != -1) continue;
        firstHit_[x] = rowNumber;
        ++hitCount_;
      }
    }
  }
  linesFed_ += count;
  return 0;
}

// Takes the line and band in the record as input, selects the columns whose hit lies within the
// band, and replaces the line with the least-squares fit through them. meanResidual is measured
// against the incoming line, not the new one.
int CAutoDeg::FitLine(int first, int n, LineFitRecord& record) const {
  double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0, sumResidual = 0;
  int32_t inliers = 0;
  const int end = std::min<int64_t>(static_cast<int64_t>(first) + n, width_);
  for (int x = std::max(first, 0); x < end; ++x) {
    if (firstHit_[x] == -1) continue;
    const double dx = x;
    const double y = firstHit_[x];
    const double residual = std::fabs(record.slope * dx + record.intercept - y);
    // The negated test also rejects a column when the residual or the band is NaN.
    if (!(residual < record.band)) continue;
    sumResidual += residual;
    sumX += dx;
    sumY += y;
    sumXX += dx * dx;
    sumYY += y * y;
    sumXY += dx * y;
    ++inliers;
  }
  record.sumXY = sumXY;
  // With ten inliers or fewer the slope and intercept stay as they came in, and the mean and
  // deviation fields hold plain sums.
  if (inliers <= 10) {
    record.inliers = 0;
    record.meanResidual = sumResidual;
    record.meanX = sumX;
    record.meanY = sumY;
    record.devX = sumXX;
    record.devY = sumYY;
    return 0;
  }
  const double m = inliers;
  record.inliers = inliers;
  record.meanX = sumX / m;
  record.meanY = sumY / m;
  record.devX = std::sqrt((sumXX - m * record.meanX * record.meanX) / m);
  record.devY = std::sqrt((sumYY - m * record.meanY * record.meanY) / m);
  const double dev = record.devX * record.devY;
  record.correlation = dev == 0 ? 0 : (sumXY / m - record.meanX * record.meanY) / dev;
  record.meanResidual = sumResidual / m;
  record.slope = record.devY * record.correlation / record.devX;
  record.intercept = record.meanY - record.meanX * record.slope;
  return inliers;
}

// One pass of the search with windows of W / pass columns; true when it settled on a slope.
bool CAutoDeg::RunPass(int pass, double& slope) const {
  // Larger than any recorded row, so a fit that starts from the zero line admits each hit in its
  // window.
  const double h2 = static_cast<double>(linesFed_) + 2;
  const int windowLength = width_ / pass;
  int bestInliers = 0;
  double bestSlope = 0, bestIntercept = 0, bestMean = 0, bestBand = 0;
  for (int s = 0; s < pass; ++s) {
    const int start = static_cast<int>(static_cast<int64_t>(s) * width_ / 10);
    LineFitRecord fit;
    fit.band = h2;
    FitLine(start, windowLength, fit);
    fit.band = fit.devY;
    FitLine(start, windowLength, fit);
    // The floor of 4 rows rescues a level edge: its devY of 0 makes the second fit reject every
    // column, and this band lets the third take them back.
    const double bandC = std::max(fit.meanResidual, 4.0);
    fit.band = bandC;
    FitLine(start, windowLength, fit);
    if (fit.inliers > bestInliers) {
      bestInliers = fit.inliers;
      bestSlope = fit.slope;
      bestIntercept = fit.intercept;
      bestMean = fit.meanResidual;
      bestBand = bandC;
    }
  }

  LineFitRecord line;
  if (bestInliers > 0) {
    // Tries the best line shifted by its mean residual. The shift is kept only if the residual
    // falls below bestMean / 1.5, for example below 2 when it was 3.
    LineFitRecord refine;
    refine.slope = bestSlope;
    refine.intercept = bestIntercept + bestMean;
    refine.band = bestBand;
    FitLine(0, width_, refine);
    line.slope = bestSlope;
    line.intercept = refine.meanResidual < bestMean / 1.5 ? bestIntercept + bestMean : bestIntercept;
    line.band = bestMean;
  } else {
    line.band = h2;
  }

  for (int iteration = 0; iteration < 7; ++iteration) {
    FitLine(0, width_, line);
    const double meanE = line.meanResidual;
    // A looser line must hold more hits: with 1998 rows, 1000 hits and a mean residual of 10, (20
    // / 2000) to the power 1 / 2.7 is about 0.18, so 181 inliers are required.
    const double threshold = std::trunc(hitCount_ * std::exp(std::log(2 * meanE / h2) / 2.7));
    if (threshold > line.inliers) return false;
    if (meanE < 1.0) {
      // If meanE is 0 this last fit admits nothing and the slope stays as it was.
      line.band = meanE;
      FitLine(0, width_, line);
      slope = line.slope;
      return true;
    }
    line.band = meanE;
  }
  return false;
}

double CAutoDeg::SearchSlope() const {
  for (int pass = 1; pass <= 9; ++pass) {
    double slope = 0;
    if (RunPass(pass, slope)) return slope;
  }
  return 0;
}

void CAutoDeg::Calculate() {
  // A page without foreground gives 0 / 0, unlike the 0 / 10000 of a level page or of a search
  // that never settled.
  if (hitCount_ == 0) {
    slopeTimes10000_ = 0;
    slopeDenominator_ = 0;
    return;
  }
  // A degenerate fit can give a slope far beyond any skew; keep the conversion defined.
  const double slope = SearchSlope();
  const double scaled = std::isnan(slope) ? 0 : std::clamp(std::trunc(slope * 10000), -2147483647.0, 2147483647.0);
  slopeTimes10000_ = static_cast<int32_t>(scaled);
  slopeDenominator_ = 10000;
}

double CAutoDeg::GetAngle() const {
  return CDDegree().LineSkewAngle(slopeDenominator_, slopeTimes10000_);
}

}  // namespace imgops
