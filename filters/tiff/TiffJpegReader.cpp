// Old-style JPEG pages (compression 6): the JPEG stream that JPEGInterchangeFormat points to, with
// the tables the stream leaves to the JPEGQTables, JPEGDCTables and JPEGACTables tags.

#include <algorithm>

#include "filters/tiff/TiffInstance.h"
#include "platform/core/ByteOrder.h"

namespace flt {

namespace {

// The next marker code where a marker must stand: 0xFF (fill bytes allowed) and a code of at
// least 0xC0; -1 otherwise.
int NextMarker(jpeg::JpegDecoder& dec) {
  if (dec.input.ReadByte() != 0xFF) return -1;
  int code;
  do code = dec.input.ReadByte();
  while (code == 0xFF);
  return code >= 0xC0 ? code : -1;
}

// One marker segment before the scan: its segment code (>= 0) or minus an error code.
int HandleSegment(jpeg::JpegDecoder& dec, int code) {
  switch (code) {
    case 0xC0: return jpeg::JpegReadFrame(dec);
    case 0xC4: return jpeg::JpegReadHuffmanTables(dec);
    case 0xDB: return jpeg::JpegReadQuantTables(dec);
    case 0xDD: return jpeg::JpegReadRestartInterval(dec);
    case 0xDA: return jpeg::JpegReadScanHeader(dec);
    case 0xE0: return jpeg::JpegReadApp0(dec);
    case 0xDC:  // DNL: the frame already gave the height
    case 0xFE: return jpeg::JpegSkipSegment(dec);
    case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
    case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
    case 0xCC: case 0xDE: case 0xDF: case 0xE1:
      return -FLT_ERR_UNSUPPORTED;
    default:
      if (code >= 0xE2 && code <= 0xEF) return jpeg::JpegSkipSegment(dec);
      return -FLT_ERR_HEADER;  // EOI, JPG, RSTn, SOI, JPGn
  }
}

// The first three distinct offsets of a table tag, in order: tables 0, 1, 2.
std::vector<uint32_t> Distinct(const std::vector<uint32_t>& offsets) {
  std::vector<uint32_t> out;
  for (uint32_t o : offsets)
    if (out.size() < 3 && std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  return out;
}

// Reads the tables through a source of its own, so that the decoder's stays where it is.
int LoadMissingTables(jpeg::JpegDecoder& dec, File& file, const TiffJpegTags& tags) {
  FileSource source(&file);
  const auto q = Distinct(tags.qTables);
  for (size_t id = 0; id < q.size(); ++id) {
    if (dec.quantDefined[id]) continue;
    uint8_t raw[64];
    if (!source.Seek(q[id]) || source.Read(raw, 64) != 64) return FLT_ERR_HEADER;
    uint32_t values[64];
    std::copy(raw, raw + 64, values);
    if (int r = jpeg::JpegDefineQuantTable(dec, static_cast<int>(id), values)) return r;
  }
  for (int tableClass = 0; tableClass < 2; ++tableClass) {
    const auto offsets = Distinct(tableClass == 0 ? tags.dcTables : tags.acTables);
    for (size_t id = 0; id < offsets.size(); ++id) {
      if ((tableClass == 0 ? dec.dcTables : dec.acTables)[id].defined) continue;
      uint8_t counts[16], symbols[256];
      if (!source.Seek(offsets[id]) || source.Read(counts, 16) != 16) return FLT_ERR_HEADER;
      int total = 0;
      for (uint8_t c : counts) total += c;
      if (total > 256 || source.Read(symbols, total) != total) return FLT_ERR_HEADER;
      if (int r = jpeg::JpegDefineHuffmanTable(dec, tableClass, static_cast<int>(id), counts, symbols, total)) return r;
    }
  }
  return FLT_OK;
}

bool StartsWithScan(File& file, uint64_t offset) {
  FileSource source(&file);
  uint8_t b[2];
  return source.Seek(offset) && source.Read(b, 2) == 2 && b[0] == 0xFF && b[1] == 0xDA;
}

// The offset of the page's first strip, from the StripOffsets array.
uint64_t FirstStrip(TiffInstance& inst) {
  const TiffReadState& rd = inst.rd;
  if (rd.stripCount <= 1) return rd.stripValue;
  FileSource source(&inst.file);
  uint8_t b[4]{};
  const int size = rd.stripType == tiff::kShort ? 2 : 4;
  source.Seek(rd.stripArray);
  if (source.Read(b, size) != size) return UINT64_MAX;
  return size == 2 ? plat::Read16(b, rd.msb) : plat::Read32(b, rd.msb);
}

}  // namespace

int TiffReadJpegStream(FltFileInfo* info, TiffInstance& inst) {
  const TiffJpegTags& tags = inst.rd.jpeg;
  if (!tags.proc) return FLT_ERR_HEADER;
  inst.jpegSource = std::make_unique<FileSource>(&inst.file);
  inst.jpegDecoder = std::make_unique<jpeg::JpegDecoder>();
  jpeg::JpegDecoder& dec = *inst.jpegDecoder;
  FileSource& source = *inst.jpegSource;
  jpeg::JpegResetDecoder(dec);
  source.Seek(tags.interchange);
  dec.input.Attach(source, tags.interchange);
  for (int code = 0; code != 0xD8;)
    if ((code = jpeg::JpegReadMarker(dec)) < 0) return FLT_ERR_HEADER;
  bool restartSeen = false;
  for (;;) {
    const int code = NextMarker(dec);
    if (code < 0) return FLT_ERR_HEADER;
    const int r = HandleSegment(dec, code);
    if (r < 0) return -r;
    restartSeen = restartSeen || code == 0xDD;
    if (code == 0xDA) break;
  }
  if (dec.hMax == 0) return FLT_ERR_HEADER;
  if (int r = LoadMissingTables(dec, inst.file, tags)) return r;
  if (!restartSeen && tags.restartInterval > 0) dec.restartInterval = static_cast<uint32_t>(tags.restartInterval);
  if (inst.rd.stripCount > 1 && !StartsWithScan(inst.file, FirstStrip(inst))) return FLT_ERR_HEADER;
  if (dec.scanComponents != dec.components) return FLT_ERR_UNSUPPORTED;
  if (int r = jpeg::JpegSetupDecoder(dec)) return r;

  info->bitCount = dec.components == 3 ? 24 : 8;
  info->width = dec.width;
  info->height = dec.height;
  if (dec.jfifKind == 1 && dec.xDensity > 0 && (dec.unit == 1 || dec.unit == 2))
    info->dpi = dec.dpi;
  if (info->bitCount == 8)
    for (int i = 0; i < 256; ++i) info->palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  return FLT_OK;
}

int TiffJpegNextStrip(TiffInstance& inst, uint64_t offset) {
  jpeg::JpegDecoder& dec = *inst.jpegDecoder;
  if (!jpeg::JpegRestartAt(dec, offset)) return FLT_ERR_READ;
  // A strip that begins with its own scan header.
  if (StartsWithScan(inst.file, offset)) {
    if (!dec.input.Skip(2)) return FLT_ERR_READ;
    if (int r = jpeg::JpegReadScanHeader(dec); r < 0) return -r;
  }
  return FLT_OK;
}

int TiffJpegDecodeRows(TiffInstance& inst, uint8_t* rows, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (int r = jpeg::JpegDecodeRow(*inst.jpegDecoder, rows + i * inst.lineBytes)) return r;
  return FLT_OK;
}

}  // namespace flt
