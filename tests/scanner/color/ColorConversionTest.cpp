// The per-pixel colour-space conversions against values worked out by hand from their formulas,
// the choice of tables per model, and how near the stand-in characterisations come to identity.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "scanner/color/CharacterisationTables.h"
#include "scanner/color/ColorConversion.h"

namespace {

using nk::DoublePrecisionTable;
using nk::SinglePrecisionTable;

struct Rgb {
  int r, g, b;
};

Rgb ReadPixel(const BYTE* p) { return {p[2], p[1], p[0]}; }

Rgb ByModel(int model, int version, int mode, Rgb in) {
  nk::SetConversionModel(model, version);
  BYTE p[3] = {static_cast<BYTE>(in.b), static_cast<BYTE>(in.g), static_cast<BYTE>(in.r)};
  nk::ConvertPixelByModel(p, mode);
  return ReadPixel(p);
}

int Difference(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

TEST(Encode, SrgbWhiteAndBlack) {
  BYTE p[3];
  nk::EncodeSrgb({0.9505, 1.0, 1.089}, p);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 255);
  nk::EncodeSrgb({0, 0, 0}, p);
  EXPECT_EQ(p[0] | p[1] | p[2], 0);
  // Y = 0.2 of the D65 white: linear 0.2 per channel (within the matrix's rounding),
  // 1.055·0.2^(1/2.4) − 0.055 = 0.48453, byte floor(123.56 + 0.5) = 124.
  nk::EncodeSrgb({0.2 * 0.9505, 0.2, 0.2 * 1.089}, p);
  EXPECT_EQ(p[1], 124);
  // Below the knee: linear 0.002 gives 12.92·0.002·255 = 6.59 → 7; out of range values clamp.
  nk::EncodeSrgb({0.002 * 0.9505, 0.002, 0.002 * 1.089}, p);
  EXPECT_EQ(p[1], 7);
  nk::EncodeSrgb({NAN, 0.5, 0.5}, p);
  EXPECT_EQ(p[0] | p[1] | p[2], 0);
}

TEST(Encode, AdobeRgbHalf) {
  BYTE p[3];
  // Half the white: each component 0.5 (0.50005 through the rounded matrix):
  // floor(0.5^(256/563)·255 + 0.5) = floor(186.08 + 0.5) = 186.
  nk::EncodeAdobeRgb({0.5 * 0.9505, 0.5, 0.5 * 1.089}, p);
  EXPECT_EQ(p[0], 186);
  EXPECT_EQ(p[1], 186);
  EXPECT_EQ(p[2], 186);
  // Adobe RGB's red primary: x 0.64, y 0.33 at Y 0.297361, where only the first channel is lit.
  nk::EncodeAdobeRgb({0.576669, 0.297345, 0.027031}, p);
  EXPECT_EQ(p[2], 255);
  EXPECT_LE(p[1], 2);
  EXPECT_LE(p[0], 2);
}

TEST(Adaptation, Cie1994ExponentsOnFirstUseOnly) {
  nk::ColorConversionState& state = nk::ConversionState();
  state.adaptationDone = false;
  // At the adapting luminance 20 the test white becomes the reference white.
  nk::Xyz grey = {19.28344, 20.0, 16.4975};
  nk::AdaptCie1994(grey);
  ASSERT_TRUE(state.adaptationDone);
  EXPECT_NEAR(grey.x, 0.3127 / 0.329 * 20, 1e-3);
  EXPECT_NEAR(grey.y, 20.0, 1e-3);
  EXPECT_NEAR(grey.z, 0.3583 / 0.329 * 20, 1e-3);
  // β1(70ξ1/π)/β1(40ξ2/π) with ξ1 = 1.026842, ξ2 = 1.000004; likewise η and, with β2, ζ.
  EXPECT_NEAR(state.exponent[0], 1.1176158, 1e-6);
  EXPECT_NEAR(state.exponent[1], 1.1089527, 1e-6);
  EXPECT_NEAR(state.exponent[2], 1.0705511, 1e-6);
  EXPECT_NEAR(state.testWhite[2], 20 * 0.7574167 + 1, 1e-5);
  // At Y = 100 the cone responses grow by the exponents: worked through the three steps.
  nk::Xyz white = {96.4172, 100.0, 82.4875};
  nk::AdaptCie1994(white);
  EXPECT_NEAR(white.x, 114.49445, 1e-4);
  EXPECT_NEAR(white.y, 119.44247, 1e-4);
  EXPECT_NEAR(white.z, 120.22991, 1e-4);
  // Not computed again: a changed cache is used as it stands.
  const double kept = state.exponent[0];
  state.exponent[0] = 1.0;
  nk::Xyz again = {96.4172, 100.0, 82.4875};
  nk::AdaptCie1994(again);
  EXPECT_EQ(state.exponent[0], 1.0);
  EXPECT_NE(again.x, white.x);
  state.exponent[0] = kept;
  // A cone response below -1 stays defined.
  nk::Xyz odd = {0, 0, 500};
  nk::AdaptCie1994(odd);
  EXPECT_TRUE(std::isfinite(odd.x) && std::isfinite(odd.y) && std::isfinite(odd.z));
}

TEST(Adaptation, FixedMatrix) {
  nk::Xyz xyz = {96.4172, 100.0, 82.4875};
  nk::AdaptFixedMatrix(xyz);
  // 0.955493·96.4172 − 0.023086·100 + 0.06328·82.4875 = 95.0371
  EXPECT_NEAR(xyz.x, 95.0371, 1e-3);
  EXPECT_NEAR(xyz.y, -0.028348 * 96.4172 + 1.009972 * 100 + 0.021047 * 82.4875, 1e-9);
  EXPECT_NEAR(xyz.z, 108.8867, 1e-3);  // 1.18786 − 2.0519 + 109.75070
}

TEST(DeviceMatrix, HandComputedPerGroup) {
  struct Case {
    int model;
    Rgb expected;  // of input 100, 50, 200
  } cases[] = {
      {18, {80, 14, 248}},  // 79.854, 14.291, 247.701
      {23, {80, 14, 248}},
      {44, {89, 32, 250}},  // 89.355, 32.137, 250.435
      {60, {80, 18, 245}},  // 80.475, 17.892, 245.164
      {57, {80, 18, 245}},
      {47, {80, 18, 245}},
      {30, {82, 14, 247}},  // 81.831, 14.396, 246.593
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const Rgb out = ByModel(c.model, 0x1E01, 1, {100, 50, 200});
    EXPECT_EQ(out.r, c.expected.r);
    EXPECT_EQ(out.g, c.expected.g);
    EXPECT_EQ(out.b, c.expected.b);
  }
  // Above 255 and below 0 clamp: 1.170183·255 + 0.020847·255 − 0.19103·255 = 255.02 → 255.
  const Rgb white = ByModel(20, 0x1E01, 1, {255, 255, 255});
  EXPECT_EQ(white.r, 255);
  EXPECT_EQ(white.g, 255);
  EXPECT_EQ(white.b, 255);
  EXPECT_EQ(ByModel(20, 0x1E01, 1, {0, 255, 0}).b, 0);  // −0.31993·255
}

TEST(TableChoice, SinglePrecisionByModelAndFirmware) {
  struct Case {
    int model, major, minor;
    SinglePrecisionTable table;
  } cases[] = {
      {20, 1, 29, SinglePrecisionTable::kOlder1823},  {20, 1, 30, SinglePrecisionTable::kNewer1823},
      {20, 2, 0, SinglePrecisionTable::kNewer1823},   {18, 0, 99, SinglePrecisionTable::kOlder1823},
      {23, 3, 0, SinglePrecisionTable::kNewer1823},   {42, 1, 0, SinglePrecisionTable::k424445},
      {45, 1, 0, SinglePrecisionTable::k424445},      {43, 1, 0, SinglePrecisionTable::kDefault},
      {58, 1, 0, SinglePrecisionTable::k464758},      {57, 1, 0, SinglePrecisionTable::k57},
      {59, 1, 0, SinglePrecisionTable::k5965},        {65, 1, 0, SinglePrecisionTable::k5965},
      {24, 1, 0, SinglePrecisionTable::kDefault},     {16, 1, 0, SinglePrecisionTable::kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model * 10000 + c.major * 100 + c.minor);
    EXPECT_EQ(nk::SelectSinglePrecisionTable(c.model, c.major, c.minor), c.table);
  }
  // The version's low byte is the major number.
  nk::SetConversionModel(20, (29 << 8) | 1);
  EXPECT_EQ(nk::ConversionState().firmwareMajor, 1);
  EXPECT_EQ(nk::ConversionState().firmwareMinor, 29);
  // The newer 18-23 table is the default table.
  EXPECT_EQ(nk::SinglePrecisionCoefficients(SinglePrecisionTable::kNewer1823),
            nk::SinglePrecisionCoefficients(SinglePrecisionTable::kDefault));
}

TEST(TableChoice, DoublePrecisionAndAdaptation) {
  EXPECT_EQ(nk::SelectDoublePrecisionTable(46, false), DoublePrecisionTable::kA);
  EXPECT_EQ(nk::SelectDoublePrecisionTable(58, true), DoublePrecisionTable::kA);
  EXPECT_EQ(nk::SelectDoublePrecisionTable(61, false), DoublePrecisionTable::kC);
  EXPECT_EQ(nk::SelectDoublePrecisionTable(63, true), DoublePrecisionTable::kC);
  EXPECT_EQ(nk::SelectDoublePrecisionTable(64, false), DoublePrecisionTable::kD);
  EXPECT_EQ(nk::SelectDoublePrecisionTable(65, true), DoublePrecisionTable::kC);
  EXPECT_EQ(nk::SelectDoublePrecisionTable(60, false), DoublePrecisionTable::kB);
  for (int m : {18, 31, 35, 37, 38, 40, 42, 44, 48, 50, 52, 54, 56}) EXPECT_TRUE(nk::UsesCie1994Adaptation(m)) << m;
  for (int m : {16, 32, 36, 39, 41, 43, 45, 46, 47, 51, 53, 57, 65}) EXPECT_FALSE(nk::UsesCie1994Adaptation(m)) << m;

  nk::SetAlternatePolynomialFlag(true);
  nk::SelectPolynomialConversion(64, 0x0102, 1);
  EXPECT_EQ(nk::ConversionState().polynomialTable, DoublePrecisionTable::kC);
  EXPECT_EQ(nk::ConversionState().encoder, &nk::EncodeAdobeRgb);
  nk::SetAlternatePolynomialFlag(false);
  nk::SelectPolynomialConversion(64, 0x0102, 2);
  EXPECT_EQ(nk::ConversionState().polynomialTable, DoublePrecisionTable::kD);
  EXPECT_EQ(nk::ConversionState().encoder, &nk::EncodeSrgb);
  EXPECT_EQ(nk::ConversionState().modelCode, 64);
}

// The stand-in characterisations: white stays white, greys neutral, and colours come out near
// themselves, as far as a quadratic polynomial can follow the sRGB curve (with black and white
// held exact, mid-grey comes out 6 levels light on the fixed-matrix models).
TEST(StandIn, DeviceColourPathsNearIdentity) {
  // Model 45 shares its table with 42 and 44 but adapts with the fixed matrix; the stand-in
  // follows the two CIE 1994 models.
  for (int model : {20, 30, 42, 46, 57, 60}) {
    SCOPED_TRACE(model);
    const bool cie = nk::UsesCie1994Adaptation(model);
    EXPECT_LE(Difference(ByModel(model, 0x1E01, 0, {255, 255, 255}), {255, 255, 255}), 2);
    const Rgb grey = ByModel(model, 0x1E01, 0, {128, 128, 128});
    EXPECT_LE(Difference(grey, {128, 128, 128}), cie ? 2 : 7);
    EXPECT_LE(std::abs(grey.r - grey.g) + std::abs(grey.g - grey.b), 2);
    double total = 0;
    int count = 0;
    for (int r = 0; r < 256; r += 15)
      for (int g = 0; g < 256; g += 15)
        for (int b = 0; b < 256; b += 15, ++count) total += Difference(ByModel(model, 0x1E01, 0, {r, g, b}), {r, g, b});
    EXPECT_LT(total / count, cie ? 6.0 : 7.0);
  }
}

TEST(StandIn, PolynomialPathInBothColourSpaces) {
  for (int model : {46, 61, 64}) {
    SCOPED_TRACE(model);
    nk::SelectPolynomialConversion(model, 0x0001, 0);
    BYTE p[3] = {128, 128, 128};
    nk::ConvertPixelPolynomial(p);
    EXPECT_LE(Difference(ReadPixel(p), {128, 128, 128}), 7);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
    // Adobe RGB: white stays white, sRGB's red is less saturated there (about 219, 0, 0).
    nk::SelectPolynomialConversion(model, 0x0001, 1);
    BYTE w[3] = {255, 255, 255};
    nk::ConvertPixelPolynomial(w);
    EXPECT_LE(Difference(ReadPixel(w), {255, 255, 255}), 1);
    BYTE red[3] = {0, 0, 255};
    nk::ConvertPixelPolynomial(red);
    EXPECT_NEAR(red[2], 219, 6);
    EXPECT_LE(red[1], 12);
    EXPECT_LE(red[0], 12);
  }
}

TEST(StandIn, LabTablePathNearIdentity) {
  for (int variant : {0, 1}) {
    nk::ConversionState().labVariant = variant;
    int worst = 0, worstGrey = 0, count = 0;
    double total = 0;
    for (int r = 0; r < 256; r += 17)
      for (int g = 0; g < 256; g += 17)
        for (int b = 0; b < 256; b += 17, ++count) {
          BYTE p[3] = {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r)};
          nk::ConvertPixelByLabTable(p);
          const int d = Difference(ReadPixel(p), {r, g, b});
          total += d;
          worst = std::max(worst, d);
          if (r == g && g == b) worstGrey = std::max(worstGrey, d);
        }
    EXPECT_LE(worstGrey, 1);
    EXPECT_LT(total / count, 1.5);
    // Saturated colours between the grid's nodes: Lab bends where RGB is straight.
    EXPECT_LE(worst, 16);
  }
  BYTE grey[3] = {0, 0, 0};
  nk::ConvertPixelByLabTable(grey);
  EXPECT_LE(grey[0] + grey[1] + grey[2], 3);
  BYTE white[3] = {255, 255, 255};
  nk::ConvertPixelByLabTable(white);
  EXPECT_EQ(Difference(ReadPixel(white), {255, 255, 255}), 0);
}

}  // namespace
