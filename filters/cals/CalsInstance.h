#pragma once
// What the CALS type 1 filter keeps per open file.

#include <cstdint>
#include <memory>

#include "filters/FltInstance.h"
#include "filters/ccitt/G4Decoder.h"
#include "filters/ccitt/G4Encoder.h"
#include "filters/common/BufferedReader.h"
#include "filters/common/File.h"
#include "filters/common/FileSink.h"
#include "filters/common/FilterCommon.h"
#include "filters/common/OutputFile.h"

namespace flt {

constexpr uint64_t kCalsHeaderSize = 2048;
// Dots per inch written for a record that gives none: what the programs give an image whose file
// holds no resolution.
constexpr long kCalsDefaultDensity = 400;
constexpr uint64_t kCalsRecordSize = 128;

struct CalsInstance;
FLTHANDLE CalsOpenRead(FltFileInfo* info);
FLTHANDLE CalsOpenWrite(FltFileInfo* info);
int CalsRead(CalsInstance& inst, uint8_t* rows, unsigned count, unsigned* done);
int CalsWrite(CalsInstance& inst, const uint8_t* rows, unsigned count, unsigned* done);
int CalsCommit(CalsInstance& inst);

struct CalsInstance : FltInstance {
  static constexpr uint32_t kKind = kKindCals;
  CalsInstance() : FltInstance(kKind) {}

  static FLTHANDLE OpenRead(FltFileInfo* info) { return CalsOpenRead(info); }
  static FLTHANDLE OpenWrite(FltFileInfo* info) { return CalsOpenWrite(info); }
  bool HasFile() const { return writing ? out.IsOpen() : file.IsOpen(); }
  int Read(uint8_t* rows, unsigned count, unsigned* done) { return CalsRead(*this, rows, count, done); }
  int Write(const uint8_t* rows, unsigned count, unsigned* done) { return CalsWrite(*this, rows, count, done); }
  int Commit() { return CalsCommit(*this); }

  File file;  // the file being read
  std::unique_ptr<BufferedReader> reader;
  std::unique_ptr<G4Decoder> decoder;

  OutputFile out;  // the file being written
  std::unique_ptr<FileSink> sink;
  std::unique_ptr<G4Encoder> encoder;
  bool dataEnded = false;  // the end-of-facsimile block is written
};

// Parses the 2048-byte header and leaves the file at the image data.
bool CalsReadHeader(FltFileInfo* info, CalsInstance& inst);
// Writes the header at the start of the output, with the rows written so far.
bool CalsWriteHeader(CalsInstance& inst);

}  // namespace flt
