/*
 * Converts single pixels, stored as B, G, R bytes, in place. The polynomial paths go from device
 * RGB to XYZ, adapt the white, scale to 0-1 and encode as sRGB or Adobe RGB; the matrix path stays
 * in RGB, and the Lab path interpolates in a grid before encoding as sRGB. Model, firmware, table
 * and encoder choices sit in one shared state, so they must be set before the pixels they are
 * meant for. The alternate flag must be set before SelectPolynomialConversion, which reads it when
 * choosing the table.
 */
#include "scanner/color/ColorConversion.h"

#include <algorithm>
#include <cmath>

namespace nk {
namespace {

using Matrix3 = double[3][3];

constexpr Matrix3 kSrgbFromXyz = {{3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};
constexpr Matrix3 kAdobeFromXyz = {
    {2.04159, -0.56501, -0.34473}, {-0.96924, 1.87597, 0.04156}, {0.01344, -0.11836, 1.01517}};
constexpr Matrix3 kConeFromXyz = {{0.40024, 0.7076, -0.08081}, {-0.2263, 1.16532, 0.0457}, {0, 0, 0.91822}};
constexpr Matrix3 kXyzFromCone = {{1.85995, -1.12939, 0.2199}, {0.36119, 0.63881, 0}, {0, 0, 1.08906}};
constexpr Matrix3 kFixedAdaptation = {
    {0.955493, -0.023086, 0.06328}, {-0.028348, 1.009972, 0.021047}, {0.01232, -0.020519, 1.330513}};

constexpr double kTestWhite[3] = {0.964172, 1.0, 0.824875};  // D50 XYZ
constexpr double kReferenceX = 0.3127, kReferenceY = 0.329;   // D65 chromaticity
constexpr double kLabWhite[3] = {0.950455, 1.0, 1.08905};
constexpr double kPi = 3.14159265358979;

Xyz Multiply(const Matrix3& m, const Xyz& v) {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Also maps NaN to 0, so that no undefined value reaches the byte conversion.
double Clamp01(double v) {
  if (!(v > 0.0)) return 0.0;
  return v > 1.0 ? 1.0 : v;
}

// Rounds to the nearest byte: 0.5 gives floor(127.5 + 0.5) = 128. The value must already lie in
// 0-1, or the cast could leave the byte range.
BYTE UnitToByte(double v) { return static_cast<BYTE>(std::floor(v * 255.0 + 0.5)); }

void WriteRgb(BYTE* pixel, BYTE r, BYTE g, BYTE b) {
  pixel[2] = r;
  pixel[1] = g;
  pixel[0] = b;
}

double SrgbCompand(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

struct Chromaticity {
  double xi, eta, zeta;
};

// The coefficients are those of kConeFromXyz with z replaced by 1 - x - y, for example 0.40024 +
// 0.08081 = 0.48105. Dividing by y sets the luminance to 1, so y must not be 0.
Chromaticity ConeChromaticity(double x, double y) {
  return {(0.48105 * x + 0.78841 * y - 0.08081) / y, (-0.27200 * x + 1.11962 * y + 0.04570) / y,
          0.91822 * (1.0 - x - y) / y};
}

double Beta1(double r) { return (6.469 + 6.362 * std::pow(r, 0.4495)) / (6.469 + std::pow(r, 0.4495)); }
double Beta2(double r) { return (8.414 + 8.091 * std::pow(r, 0.5128)) / (8.414 + std::pow(r, 0.5128)); }

// Uses nothing but constants, so one run serves every model and a model change needs no new one.
// Beta1 serves the first two cone channels, Beta2 the third.
void ComputeAdaptation(ColorConversionState& state) {
  const double sum = kTestWhite[0] + kTestWhite[1] + kTestWhite[2];
  const Chromaticity test = ConeChromaticity(kTestWhite[0] / sum, kTestWhite[1] / sum);
  const Chromaticity reference = ConeChromaticity(kReferenceX, kReferenceY);
  state.exponent[0] = Beta1(70.0 * test.xi / kPi) / Beta1(40.0 * reference.xi / kPi);
  state.exponent[1] = Beta1(70.0 * test.eta / kPi) / Beta1(40.0 * reference.eta / kPi);
  state.exponent[2] = Beta2(70.0 * test.zeta / kPi) / Beta2(40.0 * reference.zeta / kPi);
  state.testWhite[0] = 20.0 * test.xi + 1.0;
  state.testWhite[1] = 20.0 * test.eta + 1.0;
  state.testWhite[2] = 20.0 * test.zeta + 1.0;
  state.referenceWhite[0] = 20.0 * reference.xi + 1.0;
  state.referenceWhite[1] = 20.0 * reference.eta + 1.0;
  state.referenceWhite[2] = 20.0 * reference.zeta + 1.0;
  state.adaptationDone = true;
}

// A cone response below -1 (possible for odd XYZ) would put a negative number under a fractional
// power; it is taken as the darkest response instead.
double AdaptCone(double value, double exponent, double testWhite, double referenceWhite) {
  // A response of testWhite - 1 gives a base of 1 and so becomes referenceWhite - 1, whatever the
  // exponent.
  const double base = std::max((value + 1.0) / testWhite, 0.0);
  return referenceWhite * std::pow(base, exponent) - 1.0;
}

int ClampToByteRange(double v) {
  const double rounded = std::floor(v + 0.5);
  // Written as a negated comparison so that NaN also ends up as 0 instead of reaching the integer
  // cast.
  if (!(rounded > 0.0)) return 0;
  return rounded > 255.0 ? 255 : static_cast<int>(rounded);
}

// Each row of the device matrices sums to about 1, so greys pass through unchanged while colours
// are pushed apart. The input is copied out first because the result overwrites the pixel.
void ApplyDeviceMatrix(const DeviceMatrix& m, BYTE* pixel) {
  const double r = pixel[2], g = pixel[1], b = pixel[0];
  const int outR = ClampToByteRange(m[0] * r + m[1] * g + m[2] * b);
  const int outG = ClampToByteRange(m[3] * r + m[4] * g + m[5] * b);
  const int outB = ClampToByteRange(m[6] * r + m[7] * g + m[8] * b);
  WriteRgb(pixel, static_cast<BYTE>(outR), static_cast<BYTE>(outG), static_cast<BYTE>(outB));
}

// The polynomials put white at Y = 100, while the encoders expect it at 1.
Xyz ScaledToUnit(const Xyz& xyz) { return {xyz.x * 0.01, xyz.y * 0.01, xyz.z * 0.01}; }

// Inverse of the Lab companding: t³ above the knee, the linear segment below it.
double LabInverse(double t) {
  return t > 0.2068927064827586 ? t * t * t : (t - 0.13793103448275862) / 7.787;
}

}  // namespace

ColorConversionState& ConversionState() {
  static ColorConversionState state;
  return state;
}

// The major number is in the low byte: 0x1E01 is version 1.30.
void SetConversionModel(int modelCode, int firmwareVersion) {
  ColorConversionState& state = ConversionState();
  state.modelCode = modelCode;
  state.firmwareMajor = firmwareVersion & 0xFF;
  state.firmwareMinor = (firmwareVersion >> 8) & 0xFF;
}

void EncodeSrgb(const Xyz& xyz, BYTE* pixel) {
  const Xyz linear = Multiply(kSrgbFromXyz, xyz);
  WriteRgb(pixel, UnitToByte(SrgbCompand(Clamp01(linear.x))), UnitToByte(SrgbCompand(Clamp01(linear.y))),
           UnitToByte(SrgbCompand(Clamp01(linear.z))));
}

void EncodeAdobeRgb(const Xyz& xyz, BYTE* pixel) {
  // Equal to 1 / 2.19921875, applied as a plain power without the linear segment that sRGB has
  // near black.
  constexpr double kExponent = 256.0 / 563.0;
  const Xyz linear = Multiply(kAdobeFromXyz, xyz);
  WriteRgb(pixel, UnitToByte(std::pow(Clamp01(linear.x), kExponent)),
           UnitToByte(std::pow(Clamp01(linear.y), kExponent)), UnitToByte(std::pow(Clamp01(linear.z), kExponent)));
}

void AdaptCie1994(Xyz& xyz) {
  ColorConversionState& state = ConversionState();
  // The white constants are worked out on the first call and reused after that.
  if (!state.adaptationDone) ComputeAdaptation(state);
  const Xyz cone = Multiply(kConeFromXyz, xyz);
  const Xyz adapted = {AdaptCone(cone.x, state.exponent[0], state.testWhite[0], state.referenceWhite[0]),
                       AdaptCone(cone.y, state.exponent[1], state.testWhite[1], state.referenceWhite[1]),
                       AdaptCone(cone.z, state.exponent[2], state.testWhite[2], state.referenceWhite[2])};
  xyz = Multiply(kXyzFromCone, adapted);
}

void AdaptFixedMatrix(Xyz& xyz) { xyz = Multiply(kFixedAdaptation, xyz); }

template <typename T>
Xyz EvaluatePolynomial(const PolynomialTable<T>& table, const BYTE* pixel) {
  const double r = pixel[2], g = pixel[1], b = pixel[0];
  const double terms[10] = {r, g, b, r * r, g * g, b * b, r * g, r * b, g * b, 1.0};
  double out[3];
  for (int row = 0; row < 3; ++row) {
    double sum = 0.0;
    // Row 0 uses coefficients 0-9, row 1 10-19 and row 2 20-29; float tables are widened so that
    // the sum runs in double.
    for (int i = 0; i < 10; ++i) sum += static_cast<double>(table[row * 10 + i]) * terms[i];
    out[row] = sum;
  }
  // Only Y has an upper limit here; too large an X or Z is caught later by the clamp in the
  // encoder.
  return {std::max(out[0], 0.0), std::clamp(out[1], 0.0, 100.0), std::max(out[2], 0.0)};
}

// The template body is in this source file, so both coefficient types are instantiated here for
// callers elsewhere.
template Xyz EvaluatePolynomial<float>(const PolynomialTable<float>&, const BYTE*);
template Xyz EvaluatePolynomial<double>(const PolynomialTable<double>&, const BYTE*);

void ConvertPixelByModel(BYTE* pixel, int mode) {
  const ColorConversionState& state = ConversionState();
  if (mode == 1) {
    ApplyDeviceMatrix(DeviceMatrixFor(state.modelCode), pixel);
    return;
  }
  const SinglePrecisionTable table =
      SelectSinglePrecisionTable(state.modelCode, state.firmwareMajor, state.firmwareMinor);
  Xyz xyz = EvaluatePolynomial(SinglePrecisionCoefficients(table), pixel);
  // Adaptation must come before the scaling to 0-1: the CIE 1994 step adds 1 to each response and
  // raises it to a power, so its result depends on the scale.
  if (UsesCie1994Adaptation(state.modelCode)) AdaptCie1994(xyz);
  else AdaptFixedMatrix(xyz);
  EncodeSrgb(ScaledToUnit(xyz), pixel);
}

// Until a conversion has been selected the encoder may be null, and sRGB is used then.
void ConvertPixelPolynomial(BYTE* pixel) {
  const ColorConversionState& state = ConversionState();
  Xyz xyz = EvaluatePolynomial(DoublePrecisionCoefficients(state.polynomialTable), pixel);
  AdaptFixedMatrix(xyz);
  (state.encoder ? state.encoder : EncodeSrgb)(ScaledToUnit(xyz), pixel);
}

void SelectPolynomialConversion(int modelCode, int firmwareVersion, int colorSpace) {
  SetConversionModel(modelCode, firmwareVersion);
  ColorConversionState& state = ConversionState();
  state.polynomialTable = SelectDoublePrecisionTable(modelCode, state.alternate);
  state.encoder = colorSpace == 1 ? EncodeAdobeRgb : EncodeSrgb;
}

// Takes effect at the next SelectPolynomialConversion; a table already chosen stays.
void SetAlternatePolynomialFlag(bool flag) { ConversionState().alternate = flag; }

void ConvertPixelByLabTable(BYTE* pixel) {
  constexpr int kLast = LabTable::kGridSize - 1;
  const LabTable& table = LabTableFor(ConversionState().labVariant);
  const BYTE input[3] = {pixel[2], pixel[1], pixel[0]};
  int lower[3], upper[3];
  double fraction[3];
  for (int k = 0; k < 3; ++k) {
    // Spreads the byte over the 512 curve entries: 128 gives 65408 / 255 = 256, and 255 gives the
    // last entry, 511.
    const int curveValue = table.inputCurves[k][input[k] * 511 / 255];
    const double coordinate = curveValue * static_cast<double>(kLast) / 65535.0;
    lower[k] = std::min(static_cast<int>(coordinate), kLast);
    fraction[k] = coordinate - lower[k];
    // At full scale the coordinate is 16, so lower is 16 with fraction 0, and upper is held at 16
    // to stay inside the grid.
    upper[k] = std::min(lower[k] + 1, kLast);
  }
  auto node = [&](int r, int g, int b, int c) {
    return static_cast<double>(table.grid[((r * LabTable::kGridSize + g) * LabTable::kGridSize + b) * 3 + c]);
  };
  int lab[3];
  for (int c = 0; c < 3; ++c) {
    double v = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
      // The bits of the corner number pick the upper or lower node per axis: corner 5 is upper R,
      // lower G, upper B. The eight weights add up to 1.
      const bool hr = corner & 4, hg = corner & 2, hb = corner & 1;
      const double weight = (hr ? fraction[0] : 1.0 - fraction[0]) * (hg ? fraction[1] : 1.0 - fraction[1]) *
                            (hb ? fraction[2] : 1.0 - fraction[2]);
      if (weight == 0.0) continue;
      v += weight * node(hr ? upper[0] : lower[0], hg ? upper[1] : lower[1], hb ? upper[2] : lower[2], c);
    }
    // Keeps the curve index within 0-511; the product is at most 65535 * 511 = 33488385, which
    // fits an int.
    const int w = std::clamp(static_cast<int>(v), 0, 65535);
    lab[c] = table.outputCurves[c][w * 511 / 65535];
  }
  const double lStar = lab[0] * 100.0 / 65280.0;
  // The stored value is offset by 128 and scaled by 256, so 32768 is neutral: 32768 / 256 - 128 =
  // 0.
  const double aStar = lab[1] / 256.0 - 128.0;
  const double bStar = lab[2] / 256.0 - 128.0;
  const double fy = (lStar + 16.0) / 116.0;
  const double fx = fy + aStar / 500.0;
  const double fz = fy - bStar / 200.0;
  // XYZ already has white at Y = 1 here, so it goes to the encoder without ScaledToUnit.
  EncodeSrgb({kLabWhite[0] * LabInverse(fx), kLabWhite[1] * LabInverse(fy), kLabWhite[2] * LabInverse(fz)}, pixel);
}

}  // namespace nk
