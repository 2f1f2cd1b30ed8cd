/*
 * Translates between the filter interface's type codes and the compression, byte order and page
 * mode behind them, by linear search of one table in both directions. Each single-page row has a
 * multi-page row with the same compression and byte order, and MultiTwin depends on that pairing.
 */
#include "filters/tiff/TiffCodes.h"

#include "filters/include/imgfilter.h"

namespace flt::tiff {
namespace {

struct Row {
  int type;
  TypeCode code;
};

constexpr Row kTypes[] = {
    {FLT_TYPE_TIFF_MSB, {kNone, true, false}},
    {FLT_TYPE_TIFF_LSB, {kNone, false, false}},
    {FLT_TYPE_TIFF_G4_MSB, {kT6, true, false}},
    {FLT_TYPE_TIFF_G4_LSB, {kT6, false, false}},
    {FLT_TYPE_TIFF_MULTI_MSB, {kNone, true, true}},
    {FLT_TYPE_TIFF_MULTI_LSB, {kNone, false, true}},
    {FLT_TYPE_TIFF_G4_MULTI_MSB, {kT6, true, true}},
    {FLT_TYPE_TIFF_G4_MULTI_LSB, {kT6, false, true}},
    {FLT_TYPE_TIFF_PACKBITS_MSB, {kPackBits, true, false}},
    {FLT_TYPE_TIFF_PACKBITS_LSB, {kPackBits, false, false}},
    {FLT_TYPE_TIFF_PACKBITS_MULTI_MSB, {kPackBits, true, true}},
    {FLT_TYPE_TIFF_PACKBITS_MULTI_LSB, {kPackBits, false, true}},
    {FLT_TYPE_TIFF_G3_MSB, {kT4, true, false}},
    {FLT_TYPE_TIFF_G3_LSB, {kT4, false, false}},
    {FLT_TYPE_TIFF_G3_MULTI_MSB, {kT4, true, true}},
    {FLT_TYPE_TIFF_G3_MULTI_LSB, {kT4, false, true}},
    {FLT_TYPE_TIFF_MH_MSB, {kModifiedHuffman, true, false}},
    {FLT_TYPE_TIFF_MH_LSB, {kModifiedHuffman, false, false}},
    {FLT_TYPE_TIFF_MH_MULTI_MSB, {kModifiedHuffman, true, true}},
    {FLT_TYPE_TIFF_MH_MULTI_LSB, {kModifiedHuffman, false, true}},
    {FLT_TYPE_TIFF_JPEG_MSB, {kOldJpeg, true, false}},
    {FLT_TYPE_TIFF_JPEG_LSB, {kOldJpeg, false, false}},
    {FLT_TYPE_TIFF_JPEG_MULTI_MSB, {kOldJpeg, true, true}},
    {FLT_TYPE_TIFF_JPEG_MULTI_LSB, {kOldJpeg, false, true}},
};

}  // namespace

// On false *code is left untouched.
bool DescribeType(int type, TypeCode* code) {
  for (const Row& r : kTypes)
    if (r.type == type) {
      *code = r.code;
      return true;
    }
  return false;
}

// ReadTag also uses the 0 to refuse a compression without a row here, so a new row makes the
// directory reader accept that compression.
int SingleCode(uint16_t compression, bool msb) {
  for (const Row& r : kTypes)
    if (r.code.compression == compression && r.code.msb == msb && !r.code.multi) return r.type;
  return 0;
}

// Goes through DescribeType to get the properties, then looks for the row that differs only in
// `multi`: FLT_TYPE_TIFF_G4_LSB gives FLT_TYPE_TIFF_G4_MULTI_LSB.
int MultiTwin(int type) {
  TypeCode code;
  if (!DescribeType(type, &code) || code.multi) return type;
  for (const Row& r : kTypes)
    if (r.code.compression == code.compression && r.code.msb == code.msb && r.code.multi) return r.type;
  return type;
}

}  // namespace flt::tiff
