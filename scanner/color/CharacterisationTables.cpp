#include "scanner/color/CharacterisationTables.h"

#include <algorithm>
#include <cmath>

namespace nk {
namespace {

// The measured characterisations of the scanner models are not at hand. Until they are, every
// table holds a stand-in that treats device RGB as sRGB: the sRGB decoding curve fitted by least
// squares over all device colours with the table's ten terms, mapped to XYZ (D50) through the
// inverse of the sRGB matrix and of the white adaptation the table's models use: for the fixed
// matrix one curve for all channels that keeps black and white exact, for CIE 1994 (which does not
// keep black, whatever the input) a free least-squares fit of all ten terms. The conversion is then
// as near to identity as a quadratic polynomial allows. A measured table replaces the initialiser
// of its constant below.
constexpr PolynomialTable<double> kStandInCie1994 = {
    -0.000741796472, 0.00107037253, -0.00380605371, 0.000612138128, 0.000547047356, 0.000207861552, -0.000106938176, -8.11550777e-06, -9.80803743e-07, 0.695815701,
    -0.000264616148, -0.00765751678, 0.000241536531, 0.000317352184, 0.000991240879, 0.000110660158, -6.33836278e-05, -8.90856898e-06, -2.40195589e-05, 0.7983219,
    -0.00023693599, -0.00178663006, -0.0217067211, 2.44728977e-05, 0.000147917195, 0.00109053538, -1.02759414e-06, -4.548039e-06, -2.61322068e-05, 0.640040875
};
constexpr PolynomialTable<double> kStandInFixedMatrix = {
    -0.00817878248, -0.00722362667, -0.00268288353, 0.000702649797, 0.000620591124, 0.000230489999, 0, 0, 0, 0,
    -0.00417282244, -0.0134461227, -0.00113616103, 0.000358492581, 0.00115517382, 9.76090659e-05, 0, 0, 0, 0,
    -0.000261314874, -0.00182106617, -0.013392414, 2.24498993e-05, 0.000156450153, 0.00115055964, 0, 0, 0, 0
};

template <typename T>
constexpr PolynomialTable<T> StandIn(const PolynomialTable<double>& source) {
  PolynomialTable<T> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<T>(source[i]);
  return table;
}

// Single precision, used with the white adaptation of their models: CIE 1994 for codes 18-23, 42,
// 44 and the default table's codes, the fixed matrix for the others.
constexpr PolynomialTable<float> kOlder1823 = StandIn<float>(kStandInCie1994);
constexpr PolynomialTable<float> kDefault = StandIn<float>(kStandInCie1994);
constexpr PolynomialTable<float> kNewer1823 = kDefault;  // the newer firmware's table is the default one
constexpr PolynomialTable<float> k424445 = StandIn<float>(kStandInCie1994);
constexpr PolynomialTable<float> k464758 = StandIn<float>(kStandInFixedMatrix);
constexpr PolynomialTable<float> k57 = StandIn<float>(kStandInFixedMatrix);
constexpr PolynomialTable<float> k5965 = StandIn<float>(kStandInFixedMatrix);

// Double precision, all used with the fixed matrix. A and B carry the coefficients of the
// single-precision 46/47/58 and 59-65 tables.
constexpr PolynomialTable<double> kTableA = kStandInFixedMatrix;
constexpr PolynomialTable<double> kTableB = kStandInFixedMatrix;
constexpr PolynomialTable<double> kTableC = kStandInFixedMatrix;
constexpr PolynomialTable<double> kTableD = kStandInFixedMatrix;

constexpr DeviceMatrix kMatrix1823 = {1.170183f, 0.020847f, -0.19103f,  -0.004567f, 1.241105f,
                                      -0.236538f, 0.002889f, -0.31993f, 1.317041f};
constexpr DeviceMatrix kMatrix424445 = {1.125674f,  -0.012815f, -0.112857f, -0.059603f, 1.158828f,
                                        -0.099223f, -0.014428f, -0.326613f, 1.341044f};
constexpr DeviceMatrix kMatrixLate = {1.116488f,  0.052508f, -0.168996f, -0.008689f, 1.219846f,
                                      -0.211157f, 0.041918f, -0.329037f, 1.287118f};
constexpr DeviceMatrix kMatrixDefault = {1.195513f,  -0.009212f, -0.186301f, -0.020743f, 1.251191f,
                                         -0.230448f, -0.003575f, -0.308233f, 1.311809f};

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

// The Lab tables of models 16 and 17 are not at hand either. The stand-in takes device RGB as
// sRGB: straight input and output curves, and a grid holding the Lab value of each node's colour.
double SrgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

double LabCompand(double t) {
  return t > 0.008856451679035631 ? std::cbrt(t) : 7.787 * t + 0.13793103448275862;
}

uint16_t ToU16(double v) { return static_cast<uint16_t>(std::clamp(std::floor(v + 0.5), 0.0, 65535.0)); }

void InvertMatrix(const double m[3][3], double inverse[3][3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inverse[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  }
}

LabTable BuildStandInLabTable() {
  constexpr double kSrgbFromXyz[3][3] = {
      {3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};
  constexpr double kWhite[3] = {0.950455, 1.0, 1.08905};
  double xyzFromSrgb[3][3];
  InvertMatrix(kSrgbFromXyz, xyzFromSrgb);

  LabTable table{};
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < LabTable::kCurveSize; ++i) {
      table.inputCurves[k][i] = ToU16(i * 65535.0 / 511.0);
      // The middle of the span of values that index i stands for.
      table.outputCurves[k][i] = ToU16((i + 0.5) * 65535.0 / 511.0);
    }
  }
  constexpr int n = LabTable::kGridSize;
  for (int r = 0; r < n; ++r) {
    for (int g = 0; g < n; ++g) {
      for (int b = 0; b < n; ++b) {
        const double linear[3] = {SrgbDecode(r / 16.0), SrgbDecode(g / 16.0), SrgbDecode(b / 16.0)};
        double f[3];
        for (int c = 0; c < 3; ++c) {
          const double v = xyzFromSrgb[c][0] * linear[0] + xyzFromSrgb[c][1] * linear[1] + xyzFromSrgb[c][2] * linear[2];
          f[c] = LabCompand(std::max(v, 0.0) / kWhite[c]);
        }
        const double lStar = 116.0 * f[1] - 16.0;
        const double aStar = 500.0 * (f[0] - f[1]);
        const double bStar = 200.0 * (f[1] - f[2]);
        uint16_t* node = &table.grid[((r * n + g) * n + b) * 3];
        node[0] = ToU16(lStar * 65280.0 / 100.0);
        node[1] = ToU16((aStar + 128.0) * 256.0);
        node[2] = ToU16((bStar + 128.0) * 256.0);
      }
    }
  }
  return table;
}

}  // namespace

const PolynomialTable<float>& SinglePrecisionCoefficients(SinglePrecisionTable table) {
  switch (table) {
    case SinglePrecisionTable::kOlder1823: return kOlder1823;
    case SinglePrecisionTable::kNewer1823: return kNewer1823;
    case SinglePrecisionTable::k424445: return k424445;
    case SinglePrecisionTable::k464758: return k464758;
    case SinglePrecisionTable::k57: return k57;
    case SinglePrecisionTable::k5965: return k5965;
    case SinglePrecisionTable::kDefault: break;
  }
  return kDefault;
}

const PolynomialTable<double>& DoublePrecisionCoefficients(DoublePrecisionTable table) {
  switch (table) {
    case DoublePrecisionTable::kA: return kTableA;
    case DoublePrecisionTable::kC: return kTableC;
    case DoublePrecisionTable::kD: return kTableD;
    case DoublePrecisionTable::kB: break;
  }
  return kTableB;
}

SinglePrecisionTable SelectSinglePrecisionTable(int modelCode, int firmwareMajor, int firmwareMinor) {
  if (InRange(modelCode, 18, 23)) {
    const bool newer = firmwareMajor > 1 || (firmwareMajor == 1 && firmwareMinor >= 30);
    return newer ? SinglePrecisionTable::kNewer1823 : SinglePrecisionTable::kOlder1823;
  }
  if (modelCode == 42 || modelCode == 44 || modelCode == 45) return SinglePrecisionTable::k424445;
  if (modelCode == 46 || modelCode == 47 || modelCode == 58) return SinglePrecisionTable::k464758;
  if (modelCode == 57) return SinglePrecisionTable::k57;
  if (InRange(modelCode, 59, 65)) return SinglePrecisionTable::k5965;
  return SinglePrecisionTable::kDefault;
}

DoublePrecisionTable SelectDoublePrecisionTable(int modelCode, bool alternate) {
  if (modelCode == 46 || modelCode == 47 || modelCode == 58) return DoublePrecisionTable::kA;
  if (InRange(modelCode, 61, 63)) return DoublePrecisionTable::kC;
  if (modelCode == 64 || modelCode == 65) return alternate ? DoublePrecisionTable::kC : DoublePrecisionTable::kD;
  return DoublePrecisionTable::kB;
}

const DeviceMatrix& DeviceMatrixFor(int modelCode) {
  if (InRange(modelCode, 18, 23)) return kMatrix1823;
  if (modelCode == 42 || modelCode == 44 || modelCode == 45) return kMatrix424445;
  if (modelCode == 46 || modelCode == 47 || InRange(modelCode, 57, 65)) return kMatrixLate;
  return kMatrixDefault;
}

bool UsesCie1994Adaptation(int modelCode) {
  return InRange(modelCode, 18, 31) || modelCode == 35 || modelCode == 37 || modelCode == 38 || modelCode == 40 ||
         modelCode == 42 || modelCode == 44 || InRange(modelCode, 48, 50) || modelCode == 52 ||
         InRange(modelCode, 54, 56);
}

const LabTable& LabTableFor(int variant) {
  // Both variants' measured tables are missing; they share the stand-in.
  static const LabTable kStandIn = BuildStandInLabTable();
  static const LabTable* const kVariants[2] = {&kStandIn, &kStandIn};
  return *kVariants[variant == 1 ? 1 : 0];
}

}  // namespace nk
