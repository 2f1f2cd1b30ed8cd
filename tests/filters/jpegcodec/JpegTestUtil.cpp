/*
 * Builds test images, runs them through the JPEG encoder and decoder in memory, and turns the
 * results into a common RGB form for comparison with djpeg and cjpeg. ImageInfo makes the record
 * that sizes everything else: TestRows and NoisyRows fill rows for it, Encode turns record and
 * rows into a file, and Decode gives back a record and rows. RowsAsRgb then puts rows in the form
 * PeerDecode produces, and MaxDifference measures the gap. Rows are packed with no padding between
 * them, and the helpers share no state.
 */
#include "tests/filters/jpegcodec/JpegTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "filters/jpegcodec/JpegDecoder.h"
#include "filters/jpegcodec/JpegEncoder.h"

namespace jpeg::test {

using flt::test::RgbImage;

FltFileInfo ImageInfo(uint32_t width, uint32_t height, uint16_t bitCount) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = FLT_WRITE;
  info.type = FLT_TYPE_JPEG;
  info.width = width;
  info.height = height;
  info.bitCount = bitCount;
  info.dpi = 300;
  info.jpegQuality = 75;
  if (bitCount == 8) SetPalette(info);
  return info;
}

void SetPalette(FltFileInfo& info, int colouredEntry) {
  for (int i = 0; i < 256; ++i) {
    uint8_t v = static_cast<uint8_t>(i);
    info.palette[i] = {v, v, v, 0};
  }
  if (colouredEntry >= 0) info.palette[colouredEntry] = {0, 0, 255, 0};
}

Bytes TestRows(const FltFileInfo& info) {
  // A row is rounded up to whole bytes and no further: 24 bits at width 5 give 15 bytes, not 16.
  uint64_t lineBytes = (uint64_t{info.bitCount} * info.width + 7) / 8;
  Bytes rows(lineBytes * info.height);
  for (uint32_t y = 0; y < info.height; ++y) {
    for (uint32_t x = 0; x < info.width; ++x) {
      double fx = x / 7.0, fy = y / 5.0;
      // The wave stays between 38 and 218, so the cast to a byte never wraps.
      int base = static_cast<int>(128 + 90 * std::sin(fx) * std::cos(fy));
      uint8_t* p = &rows[y * lineBytes + x * (info.bitCount / 8)];
      if (info.bitCount == 8) {
        p[0] = static_cast<uint8_t>(base);
      } else {
        p[0] = static_cast<uint8_t>(base);
        // Green climbs from 0 to 255 across the width and red down the height; a side of one pixel
        // divides by 1 instead of 0.
        p[1] = static_cast<uint8_t>((x * 255) / (info.width > 1 ? info.width - 1 : 1));
        p[2] = static_cast<uint8_t>((y * 255) / (info.height > 1 ? info.height - 1 : 1));
      }
    }
  }
  return rows;
}

uint32_t NextRandom(uint32_t& seed) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed;
}

Bytes NoisyRows(const FltFileInfo& info) {
  Bytes rows = TestRows(info);
  uint32_t seed = 2463534242u;
  for (size_t i = 0; i < rows.size(); ++i) {
    NextRandom(seed);
    // The generator steps on every byte, but only 97 bytes in each 291 take its value: 0 to 96 are
    // noise, 97 to 290 stay smooth, 291 starts noise again. The fixed seed gives the same rows on
    // each run.
    if ((i / 97) % 3 == 0) rows[i] = static_cast<uint8_t>(seed);
  }
  return rows;
}

Encoded Encode(const FltFileInfo& info, const Bytes& rows, int quality) {
  Encoded e;
  JpegEncoder enc;
  plat::VectorSink data;
  e.setup = JpegSetupEncoder(enc, info, data, quality);
  // After a refused set-up, rows and finish keep their -1, which shows that neither step ran.
  if (e.setup != 0) return e;
  unsigned done = 0;
  e.rows = JpegEncodeRows(enc, rows.data(), info.height, &done);
  e.finish = JpegEncodeRows(enc, nullptr, 0, &done);
  plat::VectorSink header;
  // The coded data already sit in their own sink, so the header goes to a second one and the two
  // are joined in file order below.
  enc.sink = &header;
  EXPECT_TRUE(WriteJpegHeader(enc));
  EXPECT_EQ(header.bytes.size(), static_cast<size_t>(enc.headerSize));
  e.file = header.bytes;
  e.file.insert(e.file.end(), data.bytes.begin(), data.bytes.end());
  JpegFreeEncoder(enc);
  return e;
}

Decoded Decode(const Bytes& file, bool checkedBits) {
  Decoded d;
  JpegDecoder dec;
  dec.checkedBitsOnly = checkedBits;
  plat::MemorySource source(file.data(), file.size());
  d.info.size = FLT_INFO_SIZE;
  d.header = JpegReadHeader(&d.info, dec, source);
  if (!d.header) {
    d.error = d.info.error;
    return d;
  }
  d.error = JpegSetupDecoder(dec);
  if (d.error) return d;
  d.rows.assign(dec.lineBytes * d.info.height, 0);
  // The break skips the increment, so rowsDecoded counts only the rows that succeeded.
  for (uint32_t y = 0; y < d.info.height; ++y, ++d.rowsDecoded) {
    d.error = JpegDecodeRow(dec, &d.rows[y * dec.lineBytes]);
    if (d.error) break;
  }
  JpegFreeDecoder(dec);
  return d;
}

RgbImage RowsAsRgb(uint32_t width, uint32_t height, uint16_t bitCount, const Bytes& rows) {
  RgbImage image{width, height, Bytes(3 * uint64_t{width} * height)};
  int bpp = bitCount / 8;
  for (uint64_t i = 0; i < uint64_t{width} * height; ++i) {
    const uint8_t* p = &rows[i * bpp];
    uint8_t* q = &image.rgb[3 * i];
    if (bpp == 1) {
      q[0] = q[1] = q[2] = p[0];
    } else {
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  return image;
}

int MaxDifference(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) worst = std::max(worst, std::abs(a.rgb[i] - b.rgb[i]));
  return worst;
}

bool PeerDecode(const Bytes& file, RgbImage* image) {
  flt::test::ScratchDir dir;
  std::string path = dir.File("in.jpg");
  flt::test::WriteAll(path, file);
  std::string out;
  if (!flt::test::RunTool({"djpeg", "-nosmooth", "-pnm", path}, &out)) return false;
  return flt::test::ParsePnm(out, image);
}

bool PeerEncode(const RgbImage& image, bool grey, const std::vector<std::string>& args, Bytes* file) {
  flt::test::ScratchDir dir;
  std::string in = dir.File("in.pnm"), out = dir.File("out.jpg");
  std::string pnm = flt::test::MakePnm(image, grey);
  flt::test::WriteAll(in, Bytes(pnm.begin(), pnm.end()));
  std::vector<std::string> argv = {"cjpeg"};
  argv.insert(argv.end(), args.begin(), args.end());
  // cjpeg wants its switches first and the input file last.
  argv.insert(argv.end(), {"-outfile", out, in});
  if (!flt::test::RunTool(argv)) return false;
  *file = flt::test::ReadAll(out);
  return true;
}

}  // namespace jpeg::test
