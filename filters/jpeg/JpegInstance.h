#pragma once
// What the JPEG filter keeps per open file: the decoder over the file being read, or the encoder
// over the file being written.

#include <cstdint>

#include "filters/FltInstance.h"
#include "filters/common/File.h"
#include "filters/common/FileSink.h"
#include "filters/common/FileSource.h"
#include "filters/common/FilterCommon.h"
#include "filters/common/OutputFile.h"
#include "filters/jpegcodec/JpegDecoder.h"
#include "filters/jpegcodec/JpegEncoder.h"

namespace flt {

struct JpegInstance;
FLTHANDLE JpegOpenRead(FltFileInfo* info);
FLTHANDLE JpegOpenWrite(FltFileInfo* info);
int JpegRead(JpegInstance& inst, uint8_t* rows, unsigned count, unsigned* done);
int JpegWrite(JpegInstance& inst, const uint8_t* rows, unsigned count, unsigned* done);
int JpegCommit(JpegInstance& inst);

struct JpegInstance : FltInstance {
  static constexpr uint32_t kKind = 0x4A504731;  // "JPG1"
  JpegInstance() : FltInstance(kKind) {}

  static FLTHANDLE OpenRead(FltFileInfo* info) { return JpegOpenRead(info); }
  static FLTHANDLE OpenWrite(FltFileInfo* info) { return JpegOpenWrite(info); }
  bool HasFile() const { return writing ? out.IsOpen() : file.IsOpen(); }
  int Read(uint8_t* rows, unsigned count, unsigned* done) { return JpegRead(*this, rows, count, done); }
  int Write(const uint8_t* rows, unsigned count, unsigned* done) { return JpegWrite(*this, rows, count, done); }
  int Commit() { return JpegCommit(*this); }

  File file;  // the file being read
  FileSource source{&file};
  jpeg::JpegDecoder decoder;

  OutputFile out;  // the file being written; its header goes to offset 0 at commit
  FileSink sink{&out.Out()};
  jpeg::JpegEncoder encoder;
};

// The marker reader as the filter's header reader: fills the record and leaves the decoder at the
// scan data.
bool JpegFilterReadHeader(FltFileInfo* info, JpegInstance& inst);

}  // namespace flt
