// Reading TIFF directories: the header, the page walk along the IFD chain, and the tags of the
// chosen page's IFD.

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "filters/common/Resolution.h"
#include "filters/tiff/TiffInstance.h"
#include "platform/core/ByteOrder.h"

namespace flt {
namespace {

using namespace tiff;

// Pages are counted in a 16-bit field.
constexpr int kMaxPages = 32767;
// A chain longer than this is refused even when most of its IFDs are reduced-resolution images.
constexpr int kMaxChain = 65534;

struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint8_t raw[4]{};     // the value field as stored
  uint64_t valuePos = 0;  // its file position
};

// `offset` is where the entry count really was found, which is one more than the chain's offset
// when ReadDirectory had to skip a byte.
struct Directory {
  uint64_t offset = 0;
  std::vector<Entry> entries;
  uint32_t next = 0;
};

bool ReadAt(File& file, uint64_t offset, void* buf, size_t n) { return file.Seek(offset) && file.ReadExact(buf, n); }

// Reads the IFD at `offset`. 0, or 103 for one that cannot be read whole.
int ReadDirectory(File& file, uint64_t offset, bool msb, Directory* dir) {
  uint8_t b[12];
  if (!ReadAt(file, offset, b, 2)) return FLT_ERR_HEADER;
  uint16_t count = plat::Read16(b, msb);
  // Some writers leave IFDs at odd offsets; the IFD proper then starts one byte later.
  if (count == 0 && (offset & 1)) {
    ++offset;
    if (!ReadAt(file, offset, b, 2)) return FLT_ERR_HEADER;
    count = plat::Read16(b, msb);
  }
  dir->offset = offset;
  // Entries and the next-IFD field come in one read; the 16-bit count bounds it to 65535 * 12 + 4
  // = 786424 bytes.
  std::vector<uint8_t> raw(size_t{count} * 12 + 4);
  if (!file.ReadExact(raw.data(), raw.size())) return FLT_ERR_HEADER;
  dir->entries.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = &raw[i * 12];
    Entry& entry = dir->entries[i];
    entry.tag = plat::Read16(e, msb);
    entry.type = plat::Read16(e + 2, msb);
    entry.count = plat::Read32(e + 4, msb);
    std::memcpy(entry.raw, e + 8, 4);
    // Two bytes of count, 12 for each earlier entry, 8 into this one: entry 2 of an IFD at 100 has
    // its value field at 134. With this position, values inside the entry can be read from the
    // file just like those outside.
    entry.valuePos = offset + 2 + 12 * uint64_t{i} + 8;
  }
  dir->next = plat::Read32(&raw[size_t{count} * 12], msb);
  return FLT_OK;
}

// A SHORT occupies the first two bytes of the value field in both byte orders, so reading four
// bytes instead would give a wrong number in an "MM" file.
uint32_t Short(const Entry& e, bool msb) { return plat::Read16(e.raw, msb); }
uint32_t Long(const Entry& e, bool msb) { return plat::Read32(e.raw, msb); }
// A SHORT or LONG held in the entry.
uint32_t Value(const Entry& e, bool msb) { return e.type == kShort ? Short(e, msb) : Long(e, msb); }

int FieldSize(uint16_t type) {
  switch (type) {
    case kByte:
    case kAscii: return 1;
    case kShort: return 2;
    case kLong: return 4;
    case kRational: return 8;
    default: return 4;
  }
}

// Where the entry's values are: inside the entry when they fit in four bytes, else at its offset.
uint64_t ValuesAt(const Entry& e, bool msb) {
  // Two SHORTs make 4 bytes and stay in the entry, three make 6 and do not. The product is taken
  // in 64 bits so that a huge count cannot wrap round to a small size.
  return uint64_t{e.count} * FieldSize(e.type) <= 4 ? e.valuePos : Long(e, msb);
}

// The first entry with the tag wins. The pointer goes into dir.entries and is good only until that
// directory is read again, which WalkChain does for each IFD.
const Entry* Find(const Directory& dir, uint16_t tag) {
  for (const Entry& e : dir.entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

// In both positions 0 means not found; no IFD can have that offset, since 0 ends the chain.
struct Walk {
  int counted = 0;
  uint64_t byPosition = 0;    // the page-th counted IFD
  uint64_t byPageNumber = 0;  // the IFD whose PageNumber names the page
  bool pageNumbers = false;
};

// One pass along the chain from `first`. With `all` reduced-resolution images count too.
int WalkChain(File& file, uint64_t first, bool msb, int page, bool all, Walk* walk) {
  const int64_t size = file.Size();
  std::unordered_set<uint64_t> seen;
  Directory dir;
  // An offset at or past the end of the file ends the chain like a 0, so the pages before it still
  // count. An IFD that starts inside the file but cannot be read fails the whole walk, even when
  // it comes after the wanted page.
  for (uint64_t offset = first; offset != 0 && static_cast<int64_t>(offset) < size;) {
    // A chain that comes back to an IFD it has passed would never end.
    if (!seen.insert(offset).second || seen.size() > kMaxChain) return FLT_ERR_HEADER;
    if (int r = ReadDirectory(file, offset, msb, &dir)) return r;
    const Entry* subfile = Find(dir, kNewSubfileType);
    // Bit 0 of NewSubfileType marks a reduced-resolution version of another image.
    const bool reduced = subfile && (Value(*subfile, msb) & 1);
    if (all || !reduced) {
      if (++walk->counted > kMaxPages) return FLT_ERR_HEADER;
      if (walk->counted == page) walk->byPosition = dir.offset;
      const Entry* number = Find(dir, kPageNumber);
      if (number && number->type == kShort && number->count == 2) {
        const uint32_t n = Short(*number, msb);
        // PageNumber counts from 0. The first one met must agree with the IFD's place, so the
        // third counted IFD must say 2; later ones may be out of order.
        if (!walk->pageNumbers && n + 1 != static_cast<uint32_t>(walk->counted)) return FLT_ERR_HEADER;
        walk->pageNumbers = true;
        // With PageNumbers 0, 2, 1, page 2 is the third IFD here, while byPosition names the
        // second. Of several IFDs with the same number the first is kept.
        if (n + 1 == static_cast<uint32_t>(page) && !walk->byPageNumber) walk->byPageNumber = dir.offset;
      }
    }
    offset = dir.next;
  }
  return FLT_OK;
}

// Text of an ASCII field, at most `max` characters.
void ReadText(File& file, const Entry& e, bool msb, char* dst, size_t max) {
  // dst needs room for max + 1 bytes. Clearing them all first guarantees the terminating zero and
  // leaves an empty string when the read fails, which is not reported as an error.
  std::memset(dst, 0, max + 1);
  std::vector<char> text(std::min<uint64_t>(e.count, max));
  if (text.empty() || !ReadAt(file, ValuesAt(e, msb), text.data(), text.size())) return;
  std::memcpy(dst, text.data(), strnlen(text.data(), text.size()));
}

// Larger values stop at 32767 instead of turning negative in the 16-bit field.
int16_t ClampDpi(uint64_t dpi) { return static_cast<int16_t>(std::min<uint64_t>(dpi, INT16_MAX)); }

// Values that can be judged only when all tags have been seen; the initial values stand for absent
// tags. The two pointers refer to entries of the Directory being read, which must outlive them.
struct Tags {
  uint16_t compression = kNone;
  uint32_t samples = 1;
  const Entry* colorMap = nullptr;
  const Entry* strips = nullptr;
  uint64_t rowsPerStrip = 0xFFFFFFFF;
  uint32_t xNumerator = 0, xDenominator = 0;  // XResolution
  bool centimetres = false;
  uint32_t photometric = 0;
};

int ReadBitsPerSample(File& file, const Entry& e, bool msb, FltFileInfo* info) {
  if (e.count == 1) {
    const uint32_t bits = Short(e, msb);
    if (bits != 1 && bits != 8) return FLT_ERR_UNSUPPORTED;
    info->bitCount = static_cast<uint16_t>(bits);
    return FLT_OK;
  }
  if (e.count != 3 && e.count != 4) return FLT_ERR_UNSUPPORTED;
  uint8_t b[8];
  // At most four SHORTs, so the 8 bytes of b suffice.
  if (!ReadAt(file, ValuesAt(e, msb), b, 2 * e.count)) return FLT_ERR_HEADER;
  for (uint32_t i = 0; i < e.count; ++i)
    if (plat::Read16(b + 2 * i, msb) != 8) return FLT_ERR_UNSUPPORTED;
  // Three samples give 24; four give 32, which ReadPageTags then refuses.
  info->bitCount = static_cast<uint16_t>(8 * e.count);
  return FLT_OK;
}

// The offsets of a JPEG table tag; a few more than the three tables that are used.
int ReadOffsets(File& file, const Entry& e, bool msb, std::vector<uint32_t>* out) {
  const uint32_t n = std::min<uint32_t>(e.count, 16);
  std::vector<uint8_t> b(4 * size_t{n});
  if (n && !ReadAt(file, ValuesAt(e, msb), b.data(), b.size())) return FLT_ERR_HEADER;
  out->clear();
  for (uint32_t i = 0; i < n; ++i) out->push_back(plat::Read32(&b[4 * i], msb));
  return FLT_OK;
}

// Handles one tag without relying on which tags came before it. Checks that combine tags belong in
// ReadPageTags, after the loop. A result other than FLT_OK ends the reading of the page.
int ReadTag(File& file, const Entry& e, bool msb, FltFileInfo* info, TiffReadState& rd, Tags& t) {
  switch (e.tag) {
    case kImageWidth: info->width = Value(e, msb); break;
    case kImageLength: info->height = Value(e, msb); break;
    case kBitsPerSample: return ReadBitsPerSample(file, e, msb, info);
    case kCompression:
      t.compression = static_cast<uint16_t>(Short(e, msb));
      if (t.compression == kLzw) return FLT_ERR_LZW;
      if (!SingleCode(t.compression, msb)) return FLT_ERR_HEADER;
      break;
    case kPhotometric:
      t.photometric = Short(e, msb);
      switch (t.photometric) {
        case 0: info->whiteIsZero = 1; break;
        case 1: info->whiteIsZero = 0, rd.invert = true; break;
        case 2:
        case 3:
        case 6: info->whiteIsZero = 0; break;
        default: return FLT_ERR_UNSUPPORTED;
      }
      break;
    case kFillOrder:
      if (Short(e, msb) != 1 && Short(e, msb) != 2) return FLT_ERR_HEADER;
      rd.reverseBits = Short(e, msb) == 2;
      break;
    case kMake: ReadText(file, e, msb, info->maker, sizeof info->maker - 1); break;
    case kModel: ReadText(file, e, msb, info->model, sizeof info->model - 1); break;
    case kSoftware: ReadText(file, e, msb, info->software, sizeof info->software - 1); break;
    case kStripOffsets: t.strips = &e; break;
    case kSamplesPerPixel: t.samples = Short(e, msb); break;
    case kRowsPerStrip: t.rowsPerStrip = Value(e, msb); break;
    case kXResolution: {
      uint8_t b[8];
      // A RATIONAL takes 8 bytes and cannot fit in the entry, so the value field is used as an
      // offset directly.
      if (!ReadAt(file, Long(e, msb), b, 8)) return FLT_ERR_HEADER;
      t.xNumerator = plat::Read32(b, msb);
      t.xDenominator = plat::Read32(b + 4, msb);
      break;
    }
    case kPlanarConfiguration:
      if (Short(e, msb) != 1) return FLT_ERR_UNSUPPORTED;
      break;
    case kT4Options:
      // Bit 0 of T4Options means two-dimensional coding, which is refused; bit 2 means fill bits
      // before the end-of-line codes.
      if (Long(e, msb) & 1) return FLT_ERR_CCITT2D;
      rd.fillBits = (Long(e, msb) & 4) != 0;
      break;
    case kResolutionUnit: t.centimetres = Short(e, msb) == 3; break;
    case kColorMap: t.colorMap = &e; break;
    case kJpegProc:
      if (Short(e, msb) != 1) return FLT_ERR_UNSUPPORTED;
      rd.jpeg.proc = true;
      break;
    case kJpegInterchangeFormat: rd.jpeg.interchange = Long(e, msb); break;
    case kJpegRestartInterval: rd.jpeg.restartInterval = static_cast<int32_t>(Value(e, msb)); break;
    case kJpegQTables: return ReadOffsets(file, e, msb, &rd.jpeg.qTables);
    case kJpegDcTables: return ReadOffsets(file, e, msb, &rd.jpeg.dcTables);
    case kJpegAcTables: return ReadOffsets(file, e, msb, &rd.jpeg.acTables);
    default:
      if (e.tag >= kTileWidth && e.tag <= kTileByteCounts) return FLT_ERR_TILED;
      break;
  }
  return FLT_OK;
}

// Needs whiteIsZero and colorMap in their final state, so it runs after all tags. Without a colour
// map it builds a grey ramp: index 0 becomes 255 when white is zero, else 0.
int ReadPalette(File& file, const Tags& t, bool msb, FltFileInfo* info) {
  if (!t.colorMap) {
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = static_cast<uint8_t>(info->whiteIsZero ? 255 - i : i);
      info->palette[i] = {v, v, v, 0};
    }
    return FLT_OK;
  }
  const uint32_t count = t.colorMap->count;
  // 768 values, three for each of 256 colours, are the most that are taken.
  if (count >= 769) return FLT_ERR_UNSUPPORTED;
  if (count % 3) return FLT_ERR_HEADER;
  const uint32_t n = count / 3;
  std::vector<uint8_t> map(2 * size_t{count});
  if (count && !ReadAt(file, ValuesAt(*t.colorMap, msb), map.data(), map.size())) return FLT_ERR_HEADER;
  std::memset(info->palette, 0, sizeof info->palette);
  for (uint32_t i = 0; i < n; ++i) {
    // Colour map values have 16 bits; the palette keeps the upper eight, so 0xFF00 becomes 0xFF.
    auto high = [&](uint32_t k) { return static_cast<uint8_t>(plat::Read16(&map[2 * k], msb) >> 8); };
    // The map holds all reds, then all greens, then all blues, and the palette wants blue first:
    // with n = 256, entry 5 takes values 517, 261 and 5.
    info->palette[i] = {high(2 * n + i), high(n + i), high(i), 0};
  }
  return FLT_OK;
}

int ReadPageTags(const Directory& dir, bool msb, FltFileInfo* info, TiffInstance& inst) {
  File& file = inst.file;
  TiffReadState& rd = inst.rd;
  Tags t;
  for (const Entry& e : dir.entries)
    if (int r = ReadTag(file, e, msb, info, rd, t)) return r;
  if (info->width == 0 || info->height == 0) return FLT_ERR_HEADER;
  if (info->bitCount != 1 && info->bitCount != 8 && info->bitCount != 24) return FLT_ERR_UNSUPPORTED;
  // Only bilevel images are CCITT coded; deeper rows would not fit what the decoders deliver.
  const bool bytesOnly = t.compression == kNone || t.compression == kPackBits || t.compression == kOldJpeg;
  if (info->bitCount != 1 && !bytesOnly) return FLT_ERR_HEADER;
  if (info->bitCount == 8)
    if (int r = ReadPalette(file, t, msb, info)) return r;
  info->dpi = ClampDpi(DotsPerInch(t.xNumerator, t.xDenominator, t.centimetres));
  info->type = static_cast<int16_t>(SingleCode(t.compression, msb));
  rd.compression = static_cast<Compression>(t.compression);
  // Type, count, value and array position are the terms in which StripTable::Reset takes a field.
  // Without StripOffsets the count is 0.
  rd.stripType = t.strips ? t.strips->type : 0;
  rd.stripCount = t.strips ? t.strips->count : 0;
  rd.stripValue = t.strips ? Value(*t.strips, msb) : 0;
  rd.stripArray = t.strips ? ValuesAt(*t.strips, msb) : 0;
  if (t.compression == kOldJpeg) {
    if (!rd.jpeg.proc) return FLT_ERR_HEADER;
    if (t.samples != 1 && t.samples != 3) return FLT_ERR_UNSUPPORTED;
    if (info->bitCount != 8 && info->bitCount != 24) return FLT_ERR_UNSUPPORTED;
    if (t.samples == 3 && t.photometric != 2 && t.photometric != 6) return FLT_ERR_UNSUPPORTED;
    // Runs once the strip fields and the JPEG table offsets are in inst.rd and the sample layout
    // has been checked.
    if (int r = TiffReadJpegStream(info, inst)) return r;
  }
  // Zero and 0xFFFFFFFF, which is also the value for an absent tag, both mean that one strip holds
  // the whole image.
  rd.rowsPerStrip = t.rowsPerStrip == 0 || t.rowsPerStrip == 0xFFFFFFFF ? info->height : t.rowsPerStrip;
  return FLT_OK;
}

}  // namespace

// Works in two passes: WalkChain counts the pages and finds the wanted one, then that IFD is read
// again and its tags go into info and inst.rd. The counting has to finish first, because a
// PageNumber further down the chain can decide which IFD is chosen.
bool TiffReadDirectory(FltFileInfo* info, TiffInstance& inst) {
  File& file = inst.file;
  uint8_t header[8];
  if (!ReadAt(file, 0, header, 8)) return Fail(info, FLT_ERR_HEADER);
  if ((header[0] != 'I' && header[0] != 'M') || header[1] != header[0]) return Fail(info, FLT_ERR_HEADER);
  const bool msb = header[0] == 'M';
  if (plat::Read16(header + 2, msb) != 42) return Fail(info, FLT_ERR_HEADER);
  const uint64_t first = plat::Read32(header + 4, msb);
  const int page = info->page;
  Walk walk;
  if (int r = WalkChain(file, first, msb, page, false, &walk)) return Fail(info, r);
  // A file with nothing but reduced-resolution images is walked again with those counted as pages.
  if (walk.counted == 0) {
    walk = {};
    if (int r = WalkChain(file, first, msb, page, true, &walk)) return Fail(info, r);
  }
  if (walk.counted == 0) return Fail(info, FLT_ERR_HEADER);
  if (page < 1 || page > walk.counted) return Fail(info, FLT_ERR_PARAM);
  // A matching PageNumber goes before the place in the chain.
  const uint64_t chosen = walk.byPageNumber ? walk.byPageNumber : walk.byPosition;
  if (!chosen) return Fail(info, FLT_ERR_PARAM);
  info->pageCount = static_cast<int16_t>(walk.counted);

  Directory dir;
  if (int r = ReadDirectory(file, chosen, msb, &dir)) return Fail(info, r);
  // ReadTag sets only what the page's tags mention, so without this reset a page would inherit
  // settings such as reverseBits from the one read before.
  inst.rd = {};
  inst.rd.msb = msb;
  if (int r = ReadPageTags(dir, msb, info, inst)) return Fail(info, r);
  // ReadPageTags knows one IFD only and sets the single-page code; the page count turns it into
  // the multi-page one.
  if (walk.counted > 1) info->type = static_cast<int16_t>(MultiTwin(info->type));
  // Rows are rounded up to whole bytes: 10 pixels take 2 bytes at 1 bit and 30 at 24 bits. The
  // 64-bit product keeps large widths from overflowing.
  inst.lineBytes = (uint64_t{info->bitCount} * info->width + 7) / 8;
  return true;
}

}  // namespace flt
