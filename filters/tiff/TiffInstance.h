#pragma once
// What the TIFF filter keeps per open file, reading or writing.

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/FltInstance.h"
#include "filters/ccitt/G4Decoder.h"
#include "filters/ccitt/G4Encoder.h"
#include "filters/ccitt/MhDecoder.h"
#include "filters/ccitt/MhEncoder.h"
#include "filters/common/BufferedReader.h"
#include "filters/common/File.h"
#include "filters/common/FileSource.h"
#include "filters/common/FilterCommon.h"
#include "filters/common/OutputFile.h"
#include "filters/jpegcodec/JpegDecoder.h"
#include "filters/jpegcodec/JpegEncoder.h"
#include "filters/tiff/StripReader.h"
#include "filters/tiff/StripSink.h"
#include "filters/tiff/StripTable.h"
#include "filters/tiff/TiffCodes.h"

namespace flt {

constexpr uint32_t kKindTiff = 0x54494631;

struct TiffInstance;
FLTHANDLE TiffOpenRead(FltFileInfo* info);
FLTHANDLE TiffOpenWrite(FltFileInfo* info);
int TiffRead(TiffInstance& inst, uint8_t* rows, unsigned count, unsigned* done);
int TiffWrite(TiffInstance& inst, const uint8_t* rows, unsigned count, unsigned* done);
int TiffCommit(TiffInstance& inst);
int TiffNewReadPage(TiffInstance& inst, FltFileInfo* next);
int TiffNewWritePage(TiffInstance& inst, FltFileInfo* next);
int TiffGetFileInfo(FltFileInfo* info);

// How a page is stored, decided by the writer from the record.
enum class TiffKind { kBilevel, kGrey, kPalette, kColour };

// Where an old-style JPEG page keeps its stream and the tables the stream may lack.
struct TiffJpegTags {
  bool proc = false;  // JPEGProc 1
  uint64_t interchange = 0;
  int32_t restartInterval = -1;
  std::vector<uint32_t> qTables, dcTables, acTables;  // offsets
};

// The reading side: where the page's strips are and how they are coded.
struct TiffReadState {
  bool msb = false;
  tiff::Compression compression = tiff::kNone;
  bool invert = false;       // Photometric 1 on 1-bit rows
  bool fillBits = false;     // T4Options bit 2: rows start on a byte
  bool reverseBits = false;  // FillOrder 2
  uint16_t stripType = 0;    // field type of StripOffsets
  uint32_t stripCount = 0;
  uint32_t stripValue = 0;   // the offset itself when there is one strip
  uint64_t stripArray = 0;   // file position of the StripOffsets values
  uint16_t countType = 0;    // StripByteCounts alike; countCount 0 when the file gives none
  uint32_t countCount = 0;
  uint32_t countValue = 0;
  uint64_t countArray = 0;
  uint32_t nextStrip = 0;    // index of the next strip to locate
  uint64_t rowsPerStrip = 0;
  uint64_t stripRowsLeft = 0;
  bool stripActive = false;
  TiffJpegTags jpeg;
};

// The writing side: the page being written and where the next one goes.
struct TiffWriteState {
  bool msb = false;
  bool multi = false;  // the file was opened with a multi-page code
  tiff::Compression compression = tiff::kNone;
  TiffKind kind = TiffKind::kBilevel;
  uint64_t reserved = 0;   // bytes of header, directory and values before the strip
  uint64_t ifdOffset = 8;  // the page's directory
  uint64_t nextIfd = 0;    // what the last directory written points to
  int pagesWritten = 0;
  bool started = false;    // the page's encoder has started
  bool dataEnded = false;  // the page's end of data is written
  int failed = 0;          // a page end that failed: the file is lost
  uint64_t DataStart() const { return ifdOffset + reserved - 8; }
};

struct TiffInstance : FltInstance {
  static constexpr uint32_t kKind = kKindTiff;
  TiffInstance() : FltInstance(kKind) {}

  static FLTHANDLE OpenRead(FltFileInfo* info) { return TiffOpenRead(info); }
  static FLTHANDLE OpenWrite(FltFileInfo* info) { return TiffOpenWrite(info); }
  bool HasFile() const { return writing ? out.IsOpen() : file.IsOpen(); }
  int Read(uint8_t* rows, unsigned count, unsigned* done) { return TiffRead(*this, rows, count, done); }
  int Write(const uint8_t* rows, unsigned count, unsigned* done) { return TiffWrite(*this, rows, count, done); }
  int Commit() { return TiffCommit(*this); }

  // Reading.
  File file;
  TiffReadState rd;
  std::unique_ptr<StripReader> reader;
  StripTable stripOffsets, stripByteCounts;
  std::unique_ptr<G4Decoder> g4Decoder;
  std::unique_ptr<MhDecoder> mhDecoder;
  std::unique_ptr<FileSource> jpegSource;
  std::unique_ptr<jpeg::JpegDecoder> jpegDecoder;

  // Writing.
  OutputFile out;
  TiffWriteState wr;
  std::unique_ptr<StripSink> sink;
  std::unique_ptr<G4Encoder> g4Encoder;
  std::unique_ptr<MhEncoder> mhEncoder;
  std::unique_ptr<jpeg::JpegEncoder> jpegEncoder;
  std::unique_ptr<uint8_t[]> rowBuffer;  // a row mapped or coded before it is written
};

// Finds the IFD of info->page, counts the pages and fills the record from that IFD; leaves the
// instance ready to locate the page's first strip. False with the code in info->error.
bool TiffReadDirectory(FltFileInfo* info, TiffInstance& inst);

// Old-style JPEG pages. Reading: the stream from JPEGInterchangeFormat up to its scan header, with
// the tables it lacks taken from the tags; fills bitCount, width, height and dpi. 0 or a code.
int TiffReadJpegStream(FltFileInfo* info, TiffInstance& inst);
// The next strip of a page after the first: the scan data start afresh there. 0 or a code.
int TiffJpegNextStrip(TiffInstance& inst, uint64_t offset);
// Decodes n rows (8-bit, or blue, green, red). 0, 101 or 106.
int TiffJpegDecodeRows(TiffInstance& inst, uint8_t* rows, uint32_t n);

}  // namespace flt
