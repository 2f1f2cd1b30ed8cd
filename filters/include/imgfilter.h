#pragma once
// The image file filter interface: the dispatcher libimgfilter.so and every format plug-in export these
// six functions. FltFileInfo crosses separately built libraries, so its byte layout is fixed.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FLT_EXPORT __attribute__((visibility("default")))

/* FltFileInfo.flags */
#define FLT_WRITE 0x1u
#define FLT_BOTTOM_UP 0x2u

#define FLT_INFO_SIZE 1422u
/* A record that ends before jpegQuality; JPEG output then uses quality 75. */
#define FLT_INFO_MIN_SIZE 1418u
#define FLT_PATH_MAX 260
#define FLT_TYPE_LIMIT 40

/* File type codes (FltFileInfo.type). */
enum FltType {
  FLT_TYPE_BMP = 0,
  FLT_TYPE_RLC = 1,
  FLT_TYPE_IMG = 2,
  FLT_TYPE_TIFF_MSB = 3,
  FLT_TYPE_TIFF_LSB = 4,
  FLT_TYPE_TIFF_G4_MSB = 5,
  FLT_TYPE_TIFF_G4_LSB = 6,
  FLT_TYPE_CALS = 7,
  FLT_TYPE_QTX = 8,
  FLT_TYPE_PCX = 9,
  FLT_TYPE_TIFF_MULTI_MSB = 10,
  FLT_TYPE_TIFF_MULTI_LSB = 11,
  FLT_TYPE_TIFF_G4_MULTI_MSB = 12,
  FLT_TYPE_TIFF_G4_MULTI_LSB = 13,
  FLT_TYPE_TIFF_PACKBITS_MSB = 14,
  FLT_TYPE_TIFF_PACKBITS_LSB = 15,
  FLT_TYPE_TIFF_PACKBITS_MULTI_MSB = 16,
  FLT_TYPE_TIFF_PACKBITS_MULTI_LSB = 17,
  FLT_TYPE_TIFF_G3_MSB = 18,
  FLT_TYPE_TIFF_G3_LSB = 19,
  FLT_TYPE_TIFF_G3_MULTI_MSB = 20,
  FLT_TYPE_TIFF_G3_MULTI_LSB = 21,
  FLT_TYPE_TIFF_MH_MSB = 22,
  FLT_TYPE_TIFF_MH_LSB = 23,
  FLT_TYPE_TIFF_MH_MULTI_MSB = 24,
  FLT_TYPE_TIFF_MH_MULTI_LSB = 25,
  FLT_TYPE_SUN = 26,
  FLT_TYPE_SUN_RLE = 27,
  FLT_TYPE_IGR = 28,
  FLT_TYPE_IGR_G4 = 29,
  FLT_TYPE_IGR_RLE = 30,
  FLT_TYPE_IGR_RLE2 = 31,
  FLT_TYPE_DCX = 32,
  FLT_TYPE_JPEG = 33,
  FLT_TYPE_BMP_RLE8 = 34,
  FLT_TYPE_TIFF_JPEG_MSB = 35,
  FLT_TYPE_TIFF_JPEG_LSB = 36,
  FLT_TYPE_TIFF_JPEG_MULTI_MSB = 37,
  FLT_TYPE_TIFF_JPEG_MULTI_LSB = 38,
  FLT_TYPE_PDF = 39
};

/* Result codes: 0 is success. */
enum FltError {
  FLT_OK = 0,
  FLT_ERR_OPEN = 100,
  FLT_ERR_READ = 101,
  FLT_ERR_WRITE = 102,
  FLT_ERR_HEADER = 103,
  FLT_ERR_MEMORY = 104,
  FLT_ERR_DATA = 106,
  FLT_ERR_CODEC = 107,
  FLT_ERR_SIZE_RLC = 109,
  FLT_ERR_SIZE_PCX = 115,
  FLT_ERR_IGR_COLOR = 118,
  FLT_ERR_IGR_GREY = 119,
  FLT_ERR_TILED = 120,
  FLT_ERR_IGR_JPEG = 122,
  FLT_ERR_LZW = 123,
  FLT_ERR_RLE = 124,
  FLT_ERR_CALS2 = 125,
  FLT_ERR_QTX_RLE = 126,
  FLT_ERR_G3 = 127,
  FLT_ERR_CCITT1D = 128,
  FLT_ERR_DATA_WRITE = 129,
  FLT_ERR_PARAM = 130,
  FLT_ERR_LIBRARY = 131,
  FLT_ERR_CCITT2D = 132,
  FLT_ERR_IGR_FLAGS = 133,
  FLT_ERR_UNSUPPORTED = 134,
  FLT_ERR_TOO_LARGE = 135,
  FLT_ERR_4GB = 136
};

#pragma pack(push, 1)
typedef struct FltRgbQuad {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t reserved;
} FltRgbQuad;

/* Little-endian, packed: the offsets are part of the interface.

   Rows cross the interface packed, top row first (bottom row first with FLT_BOTTOM_UP). A 1-bit
   row means the same to every filter, reading or writing: its most significant bit is the
   leftmost pixel, bit 1 is black and bit 0 white, whatever the file stores.
   - whiteIsZero tells how the file stores its samples. A reader sets it (0 for a TIFF
     BlackIsZero page, whatever the compression) and turns the rows it delivers so that 1 is black;
     a TIFF writer given 0 writes a BlackIsZero page and turns the rows it stores. A record read
     and written again therefore shows the same picture.
   - palette of a 1-bit record: a bitmap reader delivers the file's two entries as they are stored
     (the rows are turned when entry 0 is not white); the bitmap writer writes them back and turns
     the rows the same way. Two entries of one colour (a record from a format without a palette)
     mean no palette: the bitmap writer writes white and black. Other formats ignore it.
   - 8-bit rows are palette indices; 24-bit rows are blue, green, red. */
typedef struct FltFileInfo {
  uint32_t size;
  int32_t error;
  uint32_t flags;
  char path[FLT_PATH_MAX];
  char maker[16];
  char software[64];
  char model[16];
  int16_t type;
  int16_t dpi;
  uint32_t whiteIsZero;
  uint32_t width;
  uint32_t height;
  int16_t page;
  int16_t pageCount;
  uint16_t bitCount;
  uint32_t colorCount;
  FltRgbQuad palette[256];
  int32_t jpegQuality;
} FltFileInfo;
#pragma pack(pop)

/* An open file; only the library that made it and the dispatcher look inside. */
typedef struct FltInstance* FLTHANDLE;

FLT_EXPORT int FltGetFileInfo(FltFileInfo* info);
FLT_EXPORT FLTHANDLE FltOpenFile(FltFileInfo* info);
FLT_EXPORT int FltReadFile(FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done);
FLT_EXPORT int FltWriteFile(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done);
FLT_EXPORT int FltNewPage(FLTHANDLE handle, FltFileInfo* next);
FLT_EXPORT int FltCloseFile(FLTHANDLE handle, int commit);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(FltFileInfo) == FLT_INFO_SIZE);
static_assert(offsetof(FltFileInfo, path) == 12);
static_assert(offsetof(FltFileInfo, maker) == 272);
static_assert(offsetof(FltFileInfo, software) == 288);
static_assert(offsetof(FltFileInfo, model) == 352);
static_assert(offsetof(FltFileInfo, type) == 368);
static_assert(offsetof(FltFileInfo, whiteIsZero) == 372);
static_assert(offsetof(FltFileInfo, width) == 376);
static_assert(offsetof(FltFileInfo, page) == 384);
static_assert(offsetof(FltFileInfo, bitCount) == 388);
static_assert(offsetof(FltFileInfo, colorCount) == 390);
static_assert(offsetof(FltFileInfo, palette) == 394);
static_assert(offsetof(FltFileInfo, jpegQuality) == 1418);
#endif
