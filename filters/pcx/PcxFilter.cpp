// imgfilter_pcx.so: PCX images (type 9) and DCX files, several PCX pages behind a directory of page
// offsets (type 32). Numbers are little-endian.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "filters/common/BufferedReader.h"
#include "filters/common/ByteOps.h"
#include "filters/common/FilterCommon.h"
#include "filters/common/OutputFile.h"
#include "filters/pcx/PcxRuns.h"
#include "platform/core/ByteOrder.h"

namespace flt {
namespace {

constexpr uint32_t kDcxMagic = 0x3ADE68B1;
constexpr uint32_t kDcxEntries = 1024;
constexpr uint64_t kDcxDirectory = 4 + 4 * kDcxEntries;
constexpr uint64_t kPageHeader = 128;
constexpr uint64_t kPaletteBytes = 769;  // 12, then red, green, blue of 256 entries
constexpr uint8_t kPaletteMark = 12;
constexpr uint32_t kMaxSide = 65535;
constexpr uint32_t kReadBuffer = 65536;
constexpr uint64_t kBatchBytes = 1 << 20;
constexpr uint64_t kDecodeSlack = 64;

struct PcxInstance;
FLTHANDLE PcxOpenRead(FltFileInfo* info);
FLTHANDLE PcxOpenWrite(FltFileInfo* info);

struct PcxInstance : FltInstance {
  static constexpr uint32_t kKind = 0x50435831;  // "PCX1"
  PcxInstance() : FltInstance(kKind) {}

  static FLTHANDLE OpenRead(FltFileInfo* info) { return PcxOpenRead(info); }
  static FLTHANDLE OpenWrite(FltFileInfo* info) { return PcxOpenWrite(info); }
  bool HasFile() const { return writing ? out.IsOpen() : file.IsOpen(); }
  int Read(uint8_t* rows, unsigned count, unsigned* done);
  int Write(const uint8_t* rows, unsigned count, unsigned* done);
  int Commit();
  int NewPage(FltFileInfo* next);

  bool dcx() const { return openType == FLT_TYPE_DCX; }
  uint64_t packed() const { return (uint64_t{info.bitCount} * info.width + 7) / 8; }
  bool EndPage();

  int16_t openType = 0;
  uint32_t planes = 1;
  // 1-bit pages whose stored 0 is black (the darker header colour comes first): the interface
  // wants 1 for black.
  bool invert = true;

  BottomUpRows bottomUp;
  // Reading: one stored row of every plane, lineBytes (bytes per line) each.
  File file;
  std::unique_ptr<BufferedReader> reader;
  std::vector<uint8_t> stored;

  // Writing: where the current page starts, its data bytes, and the starts of the pages so far.
  OutputFile out;
  uint64_t pageStart = 0;
  uint64_t dataBytes = 0;
  std::vector<uint64_t> pageStarts;
  std::vector<uint8_t> coded;
  std::vector<uint8_t> plane;
};

// How light a red-green-blue entry of the header palette looks.
uint32_t HeaderLightness(const uint8_t* rgb) { return 299u * rgb[0] + 587u * rgb[1] + 114u * rgb[2]; }

bool PcxReadHeader(FltFileInfo* info, PcxInstance& inst) {
  File& f = inst.file;
  uint8_t sig[4];
  if (!f.Seek(0) || !f.ReadExact(sig, 4)) return Fail(info, FLT_ERR_HEADER);
  // Page offsets; a plain PCX is one page at 0.
  std::vector<uint32_t> pages;
  if (plat::ReadLE32(sig) == kDcxMagic) {
    uint8_t dir[4 * kDcxEntries];
    const int64_t got = f.Read(dir, sizeof dir);
    if (got < 0) return Fail(info, FLT_ERR_HEADER);
    for (int64_t i = 0; i + 4 <= got; i += 4) {
      const uint32_t offset = plat::ReadLE32(dir + i);
      if (offset == 0) break;
      pages.push_back(offset);
    }
    if (pages.empty()) return Fail(info, FLT_ERR_HEADER);
  } else {
    pages.push_back(0);
  }
  if (info->page < 1 || static_cast<size_t>(info->page) > pages.size()) return Fail(info, FLT_ERR_PARAM);
  info->pageCount = static_cast<int16_t>(pages.size());
  info->type = pages.size() == 1 ? FLT_TYPE_PCX : FLT_TYPE_DCX;
  const uint64_t start = pages[info->page - 1];

  uint8_t h[kPageHeader];
  if (!f.Seek(start) || !f.ReadExact(h, sizeof h)) return Fail(info, FLT_ERR_READ);
  const uint8_t version = h[1], bits = h[3], planes = h[65];
  if (h[0] != 10 || (version != 0 && version != 2 && version != 3 && version != 5) || h[2] != 1)
    return Fail(info, FLT_ERR_HEADER);
  const uint16_t paletteInfo = plat::ReadLE16(h + 68);
  if ((planes != 1 && planes != 3) || (paletteInfo != 1 && paletteInfo != 2) || (bits != 1 && bits != 8))
    return Fail(info, FLT_ERR_UNSUPPORTED);
  // Three 1-bit planes are eight colours, a depth the interface has no rows for.
  if (bits == 1 && planes == 3) return Fail(info, FLT_ERR_UNSUPPORTED);
  if (bits == 8 && planes == 1 && version != 5) return Fail(info, FLT_ERR_UNSUPPORTED);
  const uint16_t xmin = plat::ReadLE16(h + 4), ymin = plat::ReadLE16(h + 6);
  const uint16_t xmax = plat::ReadLE16(h + 8), ymax = plat::ReadLE16(h + 10);
  if (xmax < xmin || ymax < ymin) return Fail(info, FLT_ERR_HEADER);
  info->width = uint32_t{xmax} - xmin + 1;
  info->height = uint32_t{ymax} - ymin + 1;
  info->bitCount = static_cast<uint16_t>(bits * planes);
  info->dpi = static_cast<int16_t>(plat::ReadLE16(h + 12));
  inst.planes = planes;
  inst.lineBytes = plat::ReadLE16(h + 66);
  // Each plane's stored row must hold its pixels.
  const uint64_t planeBytes = bits == 1 ? (uint64_t{info->width} + 7) / 8 : info->width;
  if (inst.lineBytes < planeBytes) return Fail(info, FLT_ERR_HEADER);
  // Writers disagree on which of the two header colours a 1-bit page's bits name: most put black
  // first, some the paper. The darker one is black; two equal colours say nothing, so 0 is black.
  inst.invert = !(HeaderLightness(h + 16 + 3) < HeaderLightness(h + 16));

  if (info->bitCount == 8) {
    // The palette closes the page: it ends where the next page starts, or with the file.
    int64_t end = f.Size();
    if (end < 0) return Fail(info, FLT_ERR_READ);
    for (uint32_t p : pages)
      if (p > start && p < end) end = p;
    uint8_t pal[kPaletteBytes];
    if (static_cast<uint64_t>(end) < start + kPageHeader + kPaletteBytes) return Fail(info, FLT_ERR_HEADER);
    if (f.ReadAt(pal, sizeof pal, static_cast<uint64_t>(end) - kPaletteBytes) != static_cast<int64_t>(sizeof pal))
      return Fail(info, FLT_ERR_READ);
    if (pal[0] != kPaletteMark) return Fail(info, FLT_ERR_HEADER);
    for (int i = 0; i < 256; ++i) info->palette[i] = FltRgbQuad{pal[1 + 3 * i + 2], pal[1 + 3 * i + 1], pal[1 + 3 * i], 0};
  }
  if (!f.Seek(start + kPageHeader)) return Fail(info, FLT_ERR_READ);
  return true;
}

// Buffers for reading the page the record describes.
void StartReadingPage(PcxInstance& inst, const FltFileInfo* info) {
  inst.info = LoadRecord(info);
  inst.rows = 0;
  inst.reader->Discard();
  // Room after the row for the decoder's block stores.
  inst.stored.assign(inst.lineBytes * inst.planes + kDecodeSlack, 0);
}

FLTHANDLE PcxOpenRead(FltFileInfo* info) {
  auto inst = std::make_unique<PcxInstance>();
  if (!inst->file.OpenRead(info->path)) return Refuse(info, FLT_ERR_OPEN);
  ResetForReading(info);  // a DCX file opens at its first page
  if (!PcxReadHeader(info, *inst)) return nullptr;
  inst->reader = std::make_unique<BufferedReader>(&inst->file, kReadBuffer);
  inst->openType = info->type;
  StartReadingPage(*inst, info);
  info->error = FLT_OK;
  return inst.release();
}

// 0, or the code that refuses a record for a page to write.
int CheckPageRecord(const FltFileInfo* info) {
  if ((info->type != FLT_TYPE_PCX && info->type != FLT_TYPE_DCX) || info->width == 0 || info->height == 0)
    return FLT_ERR_PARAM;
  if (info->width > kMaxSide || info->height > kMaxSide) return FLT_ERR_SIZE_PCX;
  if (info->bitCount != 1 && info->bitCount != 8 && info->bitCount != 24) return FLT_ERR_PARAM;
  return FLT_OK;
}

void StartWritingPage(PcxInstance& inst, const FltFileInfo* info) {
  inst.info = LoadRecord(info);
  inst.lineBytes = inst.packed();
  inst.planes = info->bitCount == 24 ? 3 : 1;
  inst.rows = 0;
  inst.dataBytes = 0;
}

FLTHANDLE PcxOpenWrite(FltFileInfo* info) {
  if (int r = CheckPageRecord(info)) return Refuse(info, r);
  auto inst = std::make_unique<PcxInstance>();
  inst->writing = true;
  if (!inst->out.Create(info->path)) return Refuse(info, FLT_ERR_OPEN);
  info->page = 1;
  info->pageCount = 0;
  inst->openType = info->type;
  inst->pageStart = inst->dcx() ? kDcxDirectory : 0;
  inst->pageStarts.push_back(inst->pageStart);
  if (!inst->out.Out().Seek(inst->pageStart + kPageHeader)) return Refuse(info, FLT_ERR_WRITE);
  StartWritingPage(*inst, info);
  info->error = FLT_OK;
  return inst.release();
}

int PcxInstance::Read(uint8_t* rows, unsigned count, unsigned* done) {
  count = static_cast<unsigned>(std::min<uint64_t>(count, info.height - this->rows));
  const uint64_t packedBytes = packed(), width = info.width;
  const uint64_t storedBytes = lineBytes * planes;
  // Decoding may run ahead into the rows still to come in the caller's buffer.
  const uint8_t* const callEnd = rows + uint64_t{count} * packedBytes;
  const uint8_t* const storedEnd = stored.data() + stored.size();
  for (; *done < count; ++*done, ++this->rows) {
    uint8_t* row = rows + *done * packedBytes;
    // A row stored as the interface wants it is decoded in place.
    if (planes == 1 && lineBytes == packedBytes) {
      if (int r = PcxDecode(*reader, row, packedBytes, callEnd)) return r;
      if (info.bitCount == 1) {
        if (invert) InvertBytes(row, row, packedBytes);
        ClearPadding(row, width);
      }
      continue;
    }
    // The planes of a row are decoded as one stretch: runs that cross from one plane into the next
    // are read as they were meant, and none reaches past the row.
    if (int r = PcxDecode(*reader, stored.data(), storedBytes, storedEnd)) return r;
    if (info.bitCount == 1) {
      if (invert) InvertBytes(stored.data(), row, packedBytes);
      else std::memcpy(row, stored.data(), packedBytes);
      ClearPadding(row, width);
    } else if (info.bitCount == 8) {
      std::memcpy(row, stored.data(), packedBytes);
    } else {
      const uint8_t* red = stored.data();
      const uint8_t* green = red + lineBytes;
      const uint8_t* blue = green + lineBytes;
      InterleavePlanes(blue, green, red, row, width);
    }
  }
  return FLT_OK;
}

int PcxInstance::Write(const uint8_t* rows, unsigned count, unsigned* done) {
  const uint64_t packedBytes = lineBytes, width = info.width;
  coded.clear();
  unsigned batched = 0;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* row = rows + i * packedBytes;
    if (info.bitCount == 1) {
      // PCX stores 1 for white.
      plane.resize(packedBytes);
      InvertBytes(row, plane.data(), packedBytes);
      PcxEncode(plane.data(), packedBytes, &coded);
    } else if (info.bitCount == 8) {
      PcxEncode(row, packedBytes, &coded);
    } else {
      plane.resize(width);
      for (int c = 2; c >= 0; --c) {  // red, green, blue planes
        for (uint64_t x = 0; x < width; ++x) plane[x] = row[3 * x + c];
        PcxEncode(plane.data(), width, &coded);
      }
    }
    ++batched;
    if (coded.size() >= kBatchBytes || i + 1 == count) {
      if (!out.Out().Write(coded.data(), coded.size())) {
        this->rows += *done;
        return FLT_ERR_DATA_WRITE;
      }
      dataBytes += coded.size();
      coded.clear();
      *done += batched;
      batched = 0;
    }
  }
  this->rows += count;
  return FLT_OK;
}

// Writes the page header at the page's start and, for 8 bits, the palette after the data, where
// a reader of the page finds it; the next page starts after both.
bool PcxInstance::EndPage() {
  uint8_t h[kPageHeader] = {10, 5, 1};
  h[3] = info.bitCount == 1 ? 1 : 8;
  plat::WriteLE16(h + 8, info.width - 1);
  plat::WriteLE16(h + 10, static_cast<uint32_t>(rows - 1));
  plat::WriteLE16(h + 12, static_cast<uint16_t>(info.dpi));
  plat::WriteLE16(h + 14, static_cast<uint16_t>(info.dpi));
  std::memset(h + 19, 0xFF, 3);  // 16-colour palette: entry 0 black, entry 1 white
  h[65] = static_cast<uint8_t>(planes);
  plat::WriteLE16(h + 66, static_cast<uint32_t>(info.bitCount == 1 ? lineBytes : info.width));
  plat::WriteLE16(h + 68, 1);
  File& f = out.Out();
  const uint64_t dataEnd = pageStart + kPageHeader + dataBytes;
  if (!f.Seek(pageStart) || !f.Write(h, sizeof h)) return false;
  uint64_t end = dataEnd;
  if (info.bitCount == 8) {
    uint8_t pal[kPaletteBytes] = {kPaletteMark};
    for (int i = 0; i < 256; ++i) {
      pal[1 + 3 * i] = info.palette[i].red;
      pal[2 + 3 * i] = info.palette[i].green;
      pal[3 + 3 * i] = info.palette[i].blue;
    }
    if (!f.Seek(dataEnd) || !f.Write(pal, sizeof pal)) return false;
    end += kPaletteBytes;
  }
  return f.Seek(end);
}

int PcxInstance::Commit() {
  if (!EndPage()) return FLT_ERR_HEADER;
  if (dcx()) {
    std::vector<uint8_t> dir(kDcxDirectory, 0);
    plat::WriteLE32(dir.data(), kDcxMagic);
    for (size_t i = 0; i < pageStarts.size(); ++i) plat::WriteLE32(&dir[4 + 4 * i], static_cast<uint32_t>(pageStarts[i]));
    if (!out.Out().Seek(0) || !out.Out().Write(dir.data(), dir.size())) return FLT_ERR_WRITE;
  }
  return out.Commit() ? FLT_OK : FLT_ERR_OPEN;
}

int PcxInstance::NewPage(FltFileInfo* next) {
  if (!RecordSizeOk(next) || next->flags != info.flags) return FLT_ERR_PARAM;
  if (!writing) {
    const int16_t page = static_cast<int16_t>(next->page + 1);
    ResetForReading(next);
    next->page = page;
    // A page that cannot be read leaves nothing to read until another page can.
    this->rows = info.height;
    stored.clear();
    bottomUp.Reset();
    if (!PcxReadHeader(next, *this)) return next->error;
    StartReadingPage(*this, next);
    MarkFullSize(next);
    return FLT_OK;
  }
  // A PCX file holds one page.
  if (!dcx()) return FLT_ERR_PARAM;
  if (int r = CheckPageRecord(next)) return r;
  // The directory has room for so many pages; another could not be found again.
  if (pageStarts.size() >= kDcxEntries) return FLT_ERR_4GB;
  if (int r = bottomUp.Finish(*this)) return r;
  if (!EndPage()) return FLT_ERR_HEADER;
  const int64_t end = out.Out().Size();
  pageStart = end < 0 ? 0 : static_cast<uint64_t>(end);
  if (end < 0 || pageStart > UINT32_MAX || !out.Out().Seek(pageStart + kPageHeader)) return FLT_ERR_HEADER;
  pageStarts.push_back(pageStart);
  next->page = static_cast<int16_t>(pageStarts.size());
  StartWritingPage(*this, next);
  return FLT_OK;
}

}  // namespace
}  // namespace flt

extern "C" {
FLT_EXPORT int FltGetFileInfo(FltFileInfo* info) { return flt::CommonGetFileInfo<flt::PcxInstance>(info, flt::PcxReadHeader); }
FLT_EXPORT FLTHANDLE FltOpenFile(FltFileInfo* info) { return flt::FilterExports<flt::PcxInstance>::Open(info); }
FLT_EXPORT int FltReadFile(FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done) {
  return flt::FilterExports<flt::PcxInstance>::Read(handle, rows, count, done);
}
FLT_EXPORT int FltWriteFile(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done) {
  return flt::FilterExports<flt::PcxInstance>::Write(handle, rows, count, done);
}
FLT_EXPORT int FltNewPage(FLTHANDLE handle, FltFileInfo* next) {
  if (!handle || !next) return FLT_ERR_PARAM;
  auto* inst = flt::InstanceOf<flt::PcxInstance>(handle, flt::PcxInstance::kKind);
  int r = !inst ? FLT_ERR_PARAM : !inst->HasFile() ? FLT_ERR_OPEN : flt::Guarded([&] { return inst->NewPage(next); });
  next->error = r;
  return r;
}
FLT_EXPORT int FltCloseFile(FLTHANDLE handle, int commit) { return flt::FilterExports<flt::PcxInstance>::Close(handle, commit); }
}
