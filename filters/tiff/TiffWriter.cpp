// Writing TIFF files: each page is a reserved area for its IFD and values followed by one strip
// that grows row by row; the IFD is filled in when the page ends, and the page chain at commit.

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "filters/common/ByteOps.h"
#include "filters/tiff/IfdBuilder.h"
#include "filters/tiff/TiffInstance.h"
#include "image/PackBits.h"
#include "platform/core/ByteOrder.h"

namespace flt {
namespace {

using namespace tiff;

// TIFF offsets are 32 bits: no byte of the file may lie beyond this one.
#ifdef KELDA_TIFF_TEST_FILE_LIMIT
constexpr uint64_t kLastOffset = KELDA_TIFF_TEST_FILE_LIMIT;
#else
constexpr uint64_t kLastOffset = UINT32_MAX;
#endif

struct PageSetup {
  TypeCode code;
  TiffKind kind;
  uint64_t reserved;
};

bool IsCcitt(Compression c) { return c == kT6 || c == kT4 || c == kModifiedHuffman; }

// Which way the rows of an 8-bit or 24-bit page are stored; 134 for other depths.
int DecideKind(const FltFileInfo& info, bool jpeg, TiffKind* kind) {
  if (info.bitCount == 1) return *kind = TiffKind::kBilevel, FLT_OK;
  if (info.bitCount == 24) return *kind = TiffKind::kColour, FLT_OK;
  if (info.bitCount != 8) return FLT_ERR_UNSUPPORTED;
  bool grey = true, ramp = true;
  const uint32_t used = info.colorCount == 0 || info.colorCount > 256 ? 256 : info.colorCount;
  for (uint32_t i = 0; i < used; ++i) {
    const FltRgbQuad& q = info.palette[i];
    grey = grey && q.red == q.green && q.green == q.blue;
    ramp = ramp && q.red == i;
  }
  if (jpeg) *kind = grey ? TiffKind::kGrey : TiffKind::kColour;
  else *kind = grey && ramp ? TiffKind::kGrey : TiffKind::kPalette;
  return FLT_OK;
}

uint64_t ReservedBytes(Compression c, TiffKind kind) {
  if (c == kT6 || c == kT4) return 366;
  if (c == kOldJpeg) return kind == TiffKind::kGrey ? 782 : 1119;
  if (kind == TiffKind::kPalette) return 1902;
  return kind == TiffKind::kColour ? 360 : 354;
}

// Checks a record (as LoadRecord gives it) for a page of a file in the given byte order (any order
// when `msb` is null).
int CheckPage(const FltFileInfo& info, const bool* msb, PageSetup* page) {
  if (!DescribeType(info.type, &page->code)) return FLT_ERR_PARAM;
  if (msb && page->code.msb != *msb) return FLT_ERR_PARAM;
  if (info.width == 0 || info.height == 0) return FLT_ERR_PARAM;
  const bool jpeg = page->code.compression == kOldJpeg;
  if (jpeg && (info.width > 65535 || info.height > 65535)) return FLT_ERR_TOO_LARGE;
  if (int r = DecideKind(info, jpeg, &page->kind)) return r;
  // The CCITT codes take bilevel rows only: deeper rows would be coded as garbage.
  if (IsCcitt(page->code.compression) && page->kind != TiffKind::kBilevel) return FLT_ERR_PARAM;
  if (jpeg && (info.jpegQuality < 1 || info.jpegQuality > 100)) return FLT_ERR_PARAM;
  page->reserved = ReservedBytes(page->code.compression, page->kind);
  return FLT_OK;
}

uint64_t LineBytes(const FltFileInfo& info, TiffKind kind) {
  if (kind == TiffKind::kBilevel) return (uint64_t{info.width} + 7) / 8;
  return kind == TiffKind::kColour ? 3 * uint64_t{info.width} : info.width;
}

// Makes the page that `info` describes the current one: its buffers, and the file positioned at
// its strip. 0, 104, 136, or `seekFailure`.
int StartPage(TiffInstance& inst, const FltFileInfo& info, const PageSetup& page, int seekFailure) {
  TiffWriteState& wr = inst.wr;
  wr.compression = page.code.compression;
  wr.kind = page.kind;
  wr.reserved = page.reserved;
  wr.started = wr.dataEnded = false;
  inst.rows = 0;
  inst.lineBytes = LineBytes(info, page.kind);
  if (wr.DataStart() > kLastOffset) return FLT_ERR_4GB;
  inst.g4Encoder.reset();
  inst.mhEncoder.reset();
  inst.jpegEncoder.reset();
  inst.rowBuffer = std::make_unique_for_overwrite<uint8_t[]>(packbits::MaxEncodedSize(inst.lineBytes) + inst.lineBytes);
  inst.sink = std::make_unique<StripSink>(&inst.out.Out(), wr.DataStart(), kLastOffset + 1);
  if (wr.compression == kOldJpeg) {
    inst.jpegEncoder = std::make_unique<jpeg::JpegEncoder>();
    if (int r = jpeg::JpegSetupEncoder(*inst.jpegEncoder, info, *inst.sink, info.jpegQuality)) return r;
  }
  if (!inst.out.Out().Seek(wr.DataStart())) return seekFailure;
  inst.info = info;
  return FLT_OK;
}

// The code of a row that was not written: 136 when it would have passed the offsets a TIFF holds.
int RowFailure(TiffInstance& inst, int code) { return inst.sink->OverLimit() ? FLT_ERR_4GB : code; }

void StartEncoder(TiffInstance& inst) {
  const uint32_t width = inst.info.width;
  if (inst.wr.compression == kT6) inst.g4Encoder = std::make_unique<G4Encoder>(width);
  if (inst.wr.compression == kT4 || inst.wr.compression == kModifiedHuffman)
    inst.mhEncoder = std::make_unique<MhEncoder>(width);
  inst.wr.started = true;
}

EolKind RowEol(Compression c) { return c == kT4 ? EolKind::kEol : EolKind::kNone; }

// A bilevel page of a record with whiteIsZero 0 is stored BlackIsZero: the rows, whose 1 bits are
// black, are turned so that the reader, which turns them back, shows the same picture.
bool InvertsRows(const TiffInstance& inst) { return inst.wr.kind == TiffKind::kBilevel && !inst.info.whiteIsZero; }

// The row as stored: red, green, blue for colour; 0 for black on a BlackIsZero page; everything
// else as it comes.
const uint8_t* StoredRow(TiffInstance& inst, const uint8_t* row) {
  const bool colour = inst.wr.kind == TiffKind::kColour;
  if (!colour && !InvertsRows(inst)) return row;
  uint8_t* out = inst.rowBuffer.get() + packbits::MaxEncodedSize(inst.lineBytes);
  if (colour) {
    for (uint64_t i = 0; i < inst.lineBytes; i += 3) out[i] = row[i + 2], out[i + 1] = row[i + 1], out[i + 2] = row[i];
  } else {
    InvertBytes(row, out, inst.lineBytes);
    ClearPadding(out, inst.info.width);  // not the turned padding: past the width the file holds 0
  }
  return out;
}

int WriteRow(TiffInstance& inst, const uint8_t* coming) {
  StripSink& sink = *inst.sink;
  const uint8_t* row = StoredRow(inst, coming);
  switch (inst.wr.compression) {
    case kT6: return inst.g4Encoder->EncodeRow(row, sink);
    case kT4:
    case kModifiedHuffman: return inst.mhEncoder->EncodeRow(row, RowEol(inst.wr.compression), sink);
    case kPackBits: {
      const size_t n = packbits::EncodeRow(inst.rowBuffer.get(), row, inst.lineBytes);
      return sink.Write(inst.rowBuffer.get(), n) ? FLT_OK : FLT_ERR_DATA_WRITE;
    }
    default: return sink.Write(row, inst.lineBytes) ? FLT_OK : FLT_ERR_DATA_WRITE;
  }
}

// Ends the page's coded data once: after its last row, or with the last row written whole.
int EndData(TiffInstance& inst, bool afterFailedRow) {
  TiffWriteState& wr = inst.wr;
  if (!wr.started || wr.dataEnded) return FLT_OK;
  wr.dataEnded = true;
  switch (wr.compression) {
    case kT6: return RowFailure(inst, inst.g4Encoder->End(*inst.sink, afterFailedRow));
    case kT4:
    case kModifiedHuffman: return RowFailure(inst, inst.mhEncoder->End(RowEol(wr.compression), *inst.sink));
    case kOldJpeg: return RowFailure(inst, jpeg::JpegEncodeRows(*inst.jpegEncoder, nullptr, 0, nullptr));
    default: return FLT_OK;
  }
}

uint16_t CompressionTag(Compression c) { return static_cast<uint16_t>(c); }

uint16_t Photometric(const FltFileInfo& info, TiffKind kind) {
  switch (kind) {
    case TiffKind::kBilevel: return info.whiteIsZero ? 0 : 1;
    case TiffKind::kGrey: return 1;
    case TiffKind::kPalette: return 3;
    default: return 2;
  }
}

// Room for a text field of the record, its 16 or 64 bytes, always zero-terminated. The entry
// counts only the text and its zero; the rest of the room stays zero, so the layout is the same
// whatever the text.
template <size_t N>
uint32_t AddText(IfdBuilder& ifd, const char (&field)[N]) {
  char text[N]{};
  std::memcpy(text, field, strnlen(field, N - 1));
  return ifd.AddValues(text, N);
}

// The entries every page has, whatever its compression. The rationals are placed by the caller,
// which decides the order of the value area.
void AddCommonEntries(IfdBuilder& ifd, const TiffInstance& inst, bool colour, uint16_t bits, uint16_t photometric,
                      uint32_t xres, uint32_t yres) {
  const TiffWriteState& wr = inst.wr;
  const FltFileInfo& info = inst.info;
  const uint32_t rows = static_cast<uint32_t>(inst.rows);
  ifd.Long(kNewSubfileType, wr.multi ? 2 : 0);
  if (wr.multi) ifd.Shorts2(kPageNumber, static_cast<uint16_t>(info.page - 1), 0);
  else ifd.Short(kSubfileType, 1);
  ifd.Long(kImageWidth, info.width);
  ifd.Long(kImageLength, rows);
  if (colour) {
    const uint16_t triple[3] = {8, 8, 8};
    ifd.InArea(kBitsPerSample, kShort, 3, ifd.AddShorts(triple, 3));
  } else {
    ifd.Short(kBitsPerSample, bits);
  }
  ifd.Short(kCompression, CompressionTag(wr.compression));
  ifd.Short(kPhotometric, photometric);
  ifd.Short(kFillOrder, 1);
  ifd.Short(kOrientation, 1);
  ifd.Short(kSamplesPerPixel, colour ? 3 : 1);
  ifd.Long(kRowsPerStrip, rows);
  ifd.InArea(kXResolution, kRational, 1, xres);
  ifd.InArea(kYResolution, kRational, 1, yres);
  ifd.Short(kResolutionUnit, 2);
}

uint32_t Dpi(const FltFileInfo& info) { return static_cast<uint32_t>(std::max<int16_t>(info.dpi, 0)); }

std::vector<uint8_t> BuildIfd(const TiffInstance& inst, uint32_t next) {
  const TiffWriteState& wr = inst.wr;
  const FltFileInfo& info = inst.info;
  const bool first = wr.ifdOffset == 8;
  IfdBuilder ifd(wr.msb, wr.ifdOffset, first);
  const uint32_t make = AddText(ifd, info.maker);
  const uint32_t model = AddText(ifd, info.model);
  const uint32_t software = AddText(ifd, info.software);
  const uint32_t xres = ifd.AddRational(Dpi(info), 1);
  const uint32_t yres = ifd.AddRational(Dpi(info), 1);
  const bool colour = wr.kind == TiffKind::kColour;
  AddCommonEntries(ifd, inst, colour, wr.kind == TiffKind::kBilevel ? 1 : 8, Photometric(info, wr.kind), xres, yres);
  ifd.Ascii(kMake, info.maker, sizeof info.maker - 1, make, true);
  ifd.Ascii(kModel, info.model, sizeof info.model - 1, model, true);
  ifd.Ascii(kSoftware, info.software, sizeof info.software - 1, software, true);
  ifd.Long(kStripOffsets, static_cast<uint32_t>(wr.DataStart()));
  ifd.Long(kStripByteCounts, static_cast<uint32_t>(inst.sink->Bytes()));
  if (wr.compression == kT4) ifd.Long(kT4Options, 0);
  if (wr.compression == kT6) ifd.Long(kT6Options, 0);
  if (wr.kind == TiffKind::kPalette) {
    std::vector<uint16_t> map(768);
    for (int i = 0; i < 256; ++i) {
      map[i] = static_cast<uint16_t>(info.palette[i].red * 257);
      map[256 + i] = static_cast<uint16_t>(info.palette[i].green * 257);
      map[512 + i] = static_cast<uint16_t>(info.palette[i].blue * 257);
    }
    ifd.InArea(kColorMap, kShort, 768, ifd.AddShorts(map.data(), map.size()));
  }
  return ifd.Build(next);
}

// The IFD of an old-style JPEG page and, right after its values, the JPEG stream header it points into.
std::vector<uint8_t> BuildJpegIfd(const TiffInstance& inst, uint32_t next) {
  const TiffWriteState& wr = inst.wr;
  const FltFileInfo& info = inst.info;
  const jpeg::JpegEncoder& enc = *inst.jpegEncoder;
  const bool colour = enc.components == 3;
  IfdBuilder ifd(wr.msb, wr.ifdOffset, wr.ifdOffset == 8);
  constexpr uint64_t kEntries = 27;
  const uint64_t areaBytes = colour ? 16 + 6 + 36 : 16;
  const uint32_t header = static_cast<uint32_t>(wr.ifdOffset + 2 + 12 * kEntries + 4 + areaBytes);
  const jpeg::JpegHeaderOffsets at = jpeg::JpegHeaderLayout(enc.components);
  const uint32_t scanBytes = static_cast<uint32_t>(enc.headerSize - at.scan);
  const uint32_t xres = ifd.AddRational(Dpi(info), 1);
  const uint32_t yres = ifd.AddRational(Dpi(info), 1);
  const uint32_t strip = static_cast<uint32_t>(inst.sink->Bytes());
  AddCommonEntries(ifd, inst, colour, 8, colour ? 2 : 1, xres, yres);
  ifd.Long(kStripOffsets, header + at.scan);
  ifd.Long(kStripByteCounts, strip + scanBytes);
  ifd.Short(kPlanarConfiguration, 1);
  ifd.Short(kJpegProc, 1);
  ifd.Long(kJpegInterchangeFormat, header);
  ifd.Long(kJpegInterchangeFormatLength, static_cast<uint32_t>(enc.headerSize) + strip);
  ifd.Short(kJpegRestartInterval, 0);
  // The texts are those of the stream's comment; the tables those of its DQT and DHT segments.
  ifd.Ascii(kMake, info.maker, sizeof info.maker - 1, header + at.maker, false);
  ifd.Ascii(kModel, info.model, sizeof info.model - 1, header + at.model, false);
  ifd.Ascii(kSoftware, info.software, sizeof info.software - 1, header + at.software, false);
  const auto tables = [&](uint16_t t, const int (&offsets)[2]) {
    if (!colour) return ifd.Long(t, header + offsets[0]);
    const uint32_t v[3] = {header + offsets[0], header + offsets[1], header + offsets[1]};
    ifd.InArea(t, kLong, 3, ifd.AddLongs(v, 3));
  };
  tables(kJpegQTables, at.quantTable);
  tables(kJpegDcTables, at.dcTable);
  tables(kJpegAcTables, at.acTable);
  std::vector<uint8_t> out = ifd.Build(next);
  const std::vector<uint8_t> stream = jpeg::BuildJpegHeader(enc);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// Ends the current page: its data, the byte that keeps the next IFD on an even offset, its IFD.
// An empty page after the first is not counted and leaves its place to the next one.
int EndPage(TiffInstance& inst) {
  TiffWriteState& wr = inst.wr;
  if (int r = EndData(inst, false)) return r;
  if (!inst.sink->Flush()) return FLT_ERR_DATA_WRITE;
  File& out = inst.out.Out();
  const uint64_t end = inst.sink->End();
  if (wr.ifdOffset != 8 && inst.rows == 0 && inst.sink->Bytes() == 0) {
    --inst.info.page;
    return FLT_OK;
  }
  uint64_t next = 0;
  if (wr.multi) {
    next = end;
    if (next & 1) {
      const uint8_t pad = 0;
      if (next + 1 > kLastOffset) return FLT_ERR_4GB;
      if (!out.Seek(next) || !out.Write(&pad, 1)) return FLT_ERR_HEADER;
      ++next;
    }
  }
  const std::vector<uint8_t> ifd = wr.compression == kOldJpeg ? BuildJpegIfd(inst, static_cast<uint32_t>(next))
                                                               : BuildIfd(inst, static_cast<uint32_t>(next));
  if (!out.Seek(wr.ifdOffset == 8 ? 0 : wr.ifdOffset) || !out.Write(ifd.data(), ifd.size())) return FLT_ERR_HEADER;
  if (next && !out.Seek(next)) return FLT_ERR_HEADER;
  ++wr.pagesWritten;
  wr.nextIfd = next;
  wr.ifdOffset = next;
  return FLT_OK;
}

// Puts the page count into every PageNumber, ends the chain at the last page and cuts the file
// after that page's strip.
int CompleteChain(TiffInstance& inst) {
  File& f = inst.out.Out();
  const bool msb = inst.wr.msb;
  uint8_t b[12];
  if (!f.Seek(4) || !f.ReadExact(b, 4)) return FLT_ERR_WRITE;
  uint64_t offset = plat::Read32(b, msb);
  for (int page = 1; page <= inst.wr.pagesWritten; ++page) {
    if (!f.Seek(offset) || !f.ReadExact(b, 2)) return FLT_ERR_WRITE;
    const uint16_t entries = plat::Read16(b, msb);
    for (uint16_t i = 0; i < entries; ++i) {
      const uint64_t at = offset + 2 + 12 * uint64_t{i};
      if (!f.Seek(at) || !f.ReadExact(b, 12)) return FLT_ERR_WRITE;
      if (plat::Read16(b, msb) != kPageNumber) continue;
      plat::Write16(b, static_cast<uint16_t>(inst.wr.pagesWritten), msb);
      if (!f.Seek(at + 10) || !f.Write(b, 2)) return FLT_ERR_WRITE;
      break;
    }
    const uint64_t nextField = offset + 2 + 12 * uint64_t{entries};
    if (!f.Seek(nextField) || !f.ReadExact(b, 4)) return FLT_ERR_WRITE;
    const uint64_t next = plat::Read32(b, msb);
    if (page < inst.wr.pagesWritten) {
      offset = next;
      continue;
    }
    std::memset(b, 0, 4);
    if (!f.Seek(nextField) || !f.Write(b, 4)) return FLT_ERR_WRITE;
    if (::ftruncate(f.Fd(), static_cast<off_t>(next)) != 0) return FLT_ERR_WRITE;
  }
  return FLT_OK;
}

}  // namespace

FLTHANDLE TiffOpenWrite(FltFileInfo* info) {
  const FltFileInfo rec = LoadRecord(info);
  PageSetup page;
  if (int r = CheckPage(rec, nullptr, &page)) return Refuse(info, r);
  auto inst = std::make_unique<TiffInstance>();
  inst->writing = true;
  if (!inst->out.Create(info->path)) return Refuse(info, FLT_ERR_OPEN);
  info->page = 1;
  info->pageCount = 0;
  inst->wr.msb = page.code.msb;
  inst->wr.multi = page.code.multi;
  if (int r = StartPage(*inst, rec, page, FLT_ERR_WRITE)) return Refuse(info, r);
  info->error = FLT_OK;
  return inst.release();
}

int TiffWrite(TiffInstance& inst, const uint8_t* rows, unsigned count, unsigned* done) {
  TiffWriteState& wr = inst.wr;
  if (wr.failed) return wr.failed;
  // Rows after the end of the coded data would follow its end code.
  if (wr.dataEnded) return FLT_ERR_WRITE;
  if (!wr.started) StartEncoder(inst);
  if (wr.compression == kOldJpeg) {
    const int r = jpeg::JpegEncodeRows(*inst.jpegEncoder, rows, count, done);
    inst.rows += *done;
    return RowFailure(inst, r);
  }
  const uint64_t packed = (uint64_t{inst.info.bitCount} * inst.info.width + 7) / 8;
  for (unsigned i = 0; i < count; ++i) {
    if (int r = WriteRow(inst, rows + i * packed)) {
      inst.rows += *done;
      if (wr.compression == kT6) EndData(inst, true);
      return RowFailure(inst, r);
    }
    ++*done;
  }
  inst.rows += *done;
  return inst.rows >= inst.info.height && wr.compression == kT6 ? EndData(inst, false) : FLT_OK;
}

int TiffNewWritePage(TiffInstance& inst, FltFileInfo* next) {
  TiffWriteState& wr = inst.wr;
  if (wr.failed) return wr.failed;
  // Single-page codes write no link to a further IFD.
  if (!wr.multi) return FLT_ERR_PARAM;
  FltFileInfo rec = LoadRecord(next);
  PageSetup page;
  if (int r = CheckPage(rec, &wr.msb, &page)) return r;
  if (int r = EndPage(inst)) return wr.failed = r;
  rec.page = static_cast<int16_t>(inst.info.page + 1);
  next->page = rec.page;
  if (int r = StartPage(inst, rec, page, FLT_ERR_HEADER)) return wr.failed = r;
  return FLT_OK;
}

int TiffCommit(TiffInstance& inst) {
  TiffWriteState& wr = inst.wr;
  if (wr.failed) return wr.failed;
  if (int r = EndPage(inst)) return r;
  if (wr.multi)
    if (int r = CompleteChain(inst)) return r;
  return inst.out.Commit() ? FLT_OK : FLT_ERR_OPEN;
}

}  // namespace flt
