#include "image/PngComp.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace img {

// libpng reports errors by longjmp. The jumps land in RunEncode / RunDecode, whose frames, like the
// libpng frames and callbacks they jump over, own nothing that needs a destructor; the structures are
// created and destroyed by the caller around them.

namespace {

struct PngStream {
  BYTE* base = nullptr;        // output during an encode
  const BYTE* input = nullptr; // packed stream during a decode
  int64_t size = 0;            // room of the output or length of the input
  int64_t pos = 0;
};

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void WriteData(png_structp png, png_bytep data, png_size_t length) {
  auto* s = static_cast<PngStream*>(png_get_io_ptr(png));
  if (static_cast<int64_t>(length) > s->size - s->pos) png_error(png, "packed block full");
  std::memcpy(s->base + s->pos, data, length);
  s->pos += static_cast<int64_t>(length);
}
void FlushData(png_structp) {}

void ReadData(png_structp png, png_bytep data, png_size_t length) {
  auto* s = static_cast<PngStream*>(png_get_io_ptr(png));
  if (static_cast<int64_t>(length) > s->size - s->pos) png_error(png, "packed block ends early");
  std::memcpy(data, s->input + s->pos, length);
  s->pos += static_cast<int64_t>(length);
}

struct EncodeJob {
  png_structp png;
  png_infop info;
  const BYTE* src;
  int lines, width, lineBytes, colourType;
  CPngComp::Tuning tuning;
};

bool RunEncode(EncodeJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_set_IHDR(job->png, job->info, static_cast<png_uint_32>(job->width), static_cast<png_uint_32>(job->lines), 8,
               job->colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(job->png, job->tuning.level);
  png_set_compression_strategy(job->png, job->tuning.strategy);
  png_set_filter(job->png, PNG_FILTER_TYPE_BASE, job->tuning.filters);
  png_write_info(job->png, job->info);
  png_set_bgr(job->png);
  for (int y = 0; y < job->lines; ++y)
    png_write_row(job->png, const_cast<png_bytep>(job->src + static_cast<int64_t>(y) * job->lineBytes));
  png_write_end(job->png, job->info);
  return true;
}

struct DecodeJob {
  png_structp png;
  png_infop info;
  BYTE* dst;
  int maxLines, lineBytes, colourType;
  png_uint_32 height = 0;
  png_size_t rowBytes = 0;
};

bool RunDecode(DecodeJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_set_user_limits(job->png, 0x7FFFFFFF, static_cast<png_uint_32>(job->maxLines));
  png_read_info(job->png, job->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(job->png, job->info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (depth != 8 || colour != job->colourType || interlace != PNG_INTERLACE_NONE) return false;
  if (height > static_cast<png_uint_32>(job->maxLines) ||
      png_get_rowbytes(job->png, job->info) > static_cast<png_size_t>(job->lineBytes))
    return false;
  png_set_bgr(job->png);
  png_read_update_info(job->png, job->info);
  job->height = height;
  job->rowBytes = png_get_rowbytes(job->png, job->info);
  for (png_uint_32 y = 0; y < height; ++y)
    png_read_row(job->png, job->dst + static_cast<int64_t>(y) * job->lineBytes, nullptr);
  png_read_end(job->png, nullptr);
  return true;
}

int64_t DeflateBound(int64_t n) {
  // zlib's bound for any window and memory setting, plus its wrapper.
  return n + ((n + 7) >> 3) + ((n + 63) >> 6) + 5 + 6;
}

}  // namespace

// Work-file tiles are written once while a scan runs and read back soon after, so the choice is
// the least time to code and decode a tile (png_tile_bench, 512 x 512 tiles of a 600 dpi page):
// zlib's run-length matching without row filters. Against level 1 with the Up filter it codes a
// grey-looking colour scan and photo-like content 13-22% faster and decodes them 15-20% faster,
// for tiles 1.6 times larger; line art, far quicker than a scan arrives either way, codes 20%
// slower into half the bytes. Levels 2-9 and the adaptive filters cost more time than they save.
const CPngComp::Tuning CPngComp::kWorkFileTuning = {1, Z_RLE, PNG_FILTER_NONE};

CPngComp::CPngComp(int colourType, const Tuning& tuning) : colourType_(colourType), tuning_(tuning) {}

int64_t CPngComp::GetMaxSize(int lines, int lineBytes) {
  if (lines < 1 || lineBytes < 1) return 0;
  const int64_t filtered = static_cast<int64_t>(lines) * (lineBytes + 1);
  const int64_t z = DeflateBound(filtered);
  const int64_t chunks = z / 8192 + 1;          // libpng writes its IDAT data in pieces
  return z + chunks * 12 + 8 + 25 + 12 + 512;   // chunk framing, signature, IHDR, IEND, room
}

int64_t CPngComp::Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) {
  if (!dst || !src || lines < 1 || width < 1 || lineBytes < 1) return 0;
  const int channels = colourType_ == kColourRgb ? 3 : 1;
  if (static_cast<int64_t>(width) * channels > lineBytes) return 0;
  PngStream stream{dst, nullptr, GetMaxSize(lines, lineBytes), 0};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (info) {
    png_set_write_fn(png, &stream, WriteData, FlushData);
    EncodeJob job{png, info, src, lines, width, lineBytes, colourType_, tuning_};
    ok = RunEncode(&job);
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return ok ? stream.pos : 0;
}

int64_t CPngComp::Decompress(BYTE* dst, const BYTE* packed, int lines, int, int lineBytes,
                             int64_t packedLen) {
  if (!dst || !packed || lines < 1 || lineBytes < 1 || packedLen < 8) return 0;
  if (png_sig_cmp(packed, 0, 8) != 0) return 0;
  PngStream stream{nullptr, packed, packedLen, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (info) {
    png_set_read_fn(png, &stream, ReadData);
    DecodeJob job{png, info, dst, lines, lineBytes, colourType_};
    ok = RunDecode(&job);
    // Tile rows keep their padding 0.
    for (png_uint_32 y = 0; ok && job.rowBytes < static_cast<png_size_t>(lineBytes) && y < job.height; ++y)
      std::memset(dst + static_cast<int64_t>(y) * lineBytes + job.rowBytes, 0, lineBytes - job.rowBytes);
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok ? stream.pos : 0;
}

std::unique_ptr<CDataComp> CPngComp::NewSame() const { return std::make_unique<CPngComp>(colourType_, tuning_); }

}  // namespace img
