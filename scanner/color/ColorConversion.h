#pragma once
// Conversion of device colours to standard RGB (sRGB or Adobe RGB), run on the nodes of a
// colour-matching table while it is prepared. A pixel is three bytes b0, b1, b2 in memory order
// (blue, green, red): every function reads b2 as R, b1 as G, b0 as B and writes back the same way.

#include <cstdint>

#include "platform/core/Types.h"
#include "scanner/color/CharacterisationTables.h"

namespace nk {

struct Xyz {
  double x, y, z;
};

using PixelEncoder = void (*)(const Xyz& xyz, BYTE* pixel);

// What the preparations choose; one per process. The state is not locked: it is used only while
// a table is prepared, on the thread that calls the library.
struct ColorConversionState {
  int modelCode = 0;
  int firmwareMajor = 0;  // low byte of the firmware version
  int firmwareMinor = 0;  // high byte
  int labVariant = 0;
  bool alternate = false;  // codes 64 and 65: the alternate polynomial table
  DoublePrecisionTable polynomialTable = DoublePrecisionTable::kB;
  PixelEncoder encoder = nullptr;  // null means EncodeSrgb
  // The CIE 1994 adaptation's exponents and white factors, computed once: the whites are constants.
  bool adaptationDone = false;
  double exponent[3] = {0, 0, 0};
  double testWhite[3] = {0, 0, 0};       // 20·ξ1 + 1, 20·η1 + 1, 20·ζ1 + 1
  double referenceWhite[3] = {0, 0, 0};  // the same of the reference white
};

ColorConversionState& ConversionState();

// Stores the model code and the 16-bit firmware version (major in the low byte).
void SetConversionModel(int modelCode, int firmwareVersion);

// XYZ with white at Y = 1.
void EncodeSrgb(const Xyz& xyz, BYTE* pixel);
void EncodeAdobeRgb(const Xyz& xyz, BYTE* pixel);

// XYZ on the 0-100 scale, test white D50 to reference white D65.
void AdaptCie1994(Xyz& xyz);
// A Bradford-type D50 to D65 matrix.
void AdaptFixedMatrix(Xyz& xyz);

// Mode 1: the device matrix of the model's group; any other mode: the model's polynomial, its
// adaptation and sRGB.
void ConvertPixelByModel(BYTE* pixel, int mode);
// Models 16 and 17, through the Lab table of the state's variant.
void ConvertPixelByLabTable(BYTE* pixel);
// The table and encoder chosen by SelectPolynomialConversion.
void ConvertPixelPolynomial(BYTE* pixel);

// Colour space 1 chooses Adobe RGB, any other sRGB.
void SelectPolynomialConversion(int modelCode, int firmwareVersion, int colorSpace);
void SetAlternatePolynomialFlag(bool flag);

// XYZ from a polynomial table, X and Z at least 0, Y within 0-100.
template <typename T>
Xyz EvaluatePolynomial(const PolynomialTable<T>& table, const BYTE* pixel);

}  // namespace nk
