#pragma once
// The characterisation data of the colour scanner models: the polynomials and matrices that take
// device RGB to XYZ or to corrected RGB, and the Lab tables of models 16 and 17. Which table a
// model uses is decided here; the arithmetic lives in ColorConversion.

#include <array>
#include <cstdint>

namespace nk {

// Three rows (X, Y, Z) of ten coefficients, multiplying in order R, G, B, R², G², B², R·G, R·B,
// G·B and 1, with R, G, B the device bytes 0-255; the result is XYZ with white at Y = 100.
template <typename T>
using PolynomialTable = std::array<T, 30>;

using DeviceMatrix = std::array<float, 9>;  // row-major: output R, G, B from input R, G, B

// The single-precision tables of the device-colour path.
enum class SinglePrecisionTable { kOlder1823, kNewer1823, k424445, k464758, k57, k5965, kDefault };
// The double-precision tables of the polynomial path.
enum class DoublePrecisionTable { kA, kB, kC, kD };

const PolynomialTable<float>& SinglePrecisionCoefficients(SinglePrecisionTable table);
const PolynomialTable<double>& DoublePrecisionCoefficients(DoublePrecisionTable table);

// The table of the device-colour path for a model code and firmware version (major, minor).
SinglePrecisionTable SelectSinglePrecisionTable(int modelCode, int firmwareMajor, int firmwareMinor);
// The table of the polynomial path; `alternate` matters to codes 64 and 65 only.
DoublePrecisionTable SelectDoublePrecisionTable(int modelCode, bool alternate);
const DeviceMatrix& DeviceMatrixFor(int modelCode);
// Codes whose device-colour path adapts the white with CIE 1994 rather than the fixed matrix.
bool UsesCie1994Adaptation(int modelCode);

// A Lab table: three input curves, a 17 x 17 x 17 grid (R slowest, B fastest) of three 16-bit
// values, three output curves giving L, a and b in 16-bit Lab encoding.
struct LabTable {
  static constexpr int kCurveSize = 512;
  static constexpr int kGridSize = 17;
  std::array<std::array<uint16_t, kCurveSize>, 3> inputCurves;
  std::array<uint16_t, kGridSize * kGridSize * kGridSize * 3> grid;
  std::array<std::array<uint16_t, kCurveSize>, 3> outputCurves;
};

// Variant 0 or 1 (any other value is taken as 0).
const LabTable& LabTableFor(int variant);

}  // namespace nk
