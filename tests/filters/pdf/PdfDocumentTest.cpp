// The PDF document writer over memory: the order and numbering of the objects, page sizes, the
// page tree of long documents, the three image codings, empty and narrow pages, and failures.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filters/ccitt/G4Decoder.h"
#include "filters/pdf/PdfFile.h"
#include "tests/filters/pdf/PdfTestUtil.h"

namespace flt::test {
namespace {

// A document written into memory.
struct MemoryDoc {
  // The backend is given pointers to bytes and committed, so a document must stay where it is once
  // opened. Both are declared before the file, so they are destroyed after it.
  std::vector<uint8_t> bytes;
  bool committed = false;
  CPDFFile file;

  // The record is a copy, so nothing that Open writes into it reaches the caller. The default
  // limit is one that no test document reaches.
  int Open(FltFileInfo info, uint64_t failAt = UINT64_MAX) {
    return file.Open(&info, std::make_unique<PdfMemoryBackend>(&bytes, failAt, &committed));
  }
  int Rows(const Bytes& rows, unsigned count) {
    unsigned done = 0;
    const int r = file.WriteRows(rows.data(), count, &done);
    // Success must mean that every row was taken; after an error the count is left unchecked.
    EXPECT_TRUE(r != 0 || done == count);
    return r;
  }
  std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

// Writes a whole one-page document and parses it.
PdfFileView OnePage(const FltFileInfo& info, const Bytes& rows, unsigned count) {
  MemoryDoc doc;
  EXPECT_EQ(doc.Open(info), 0);
  // A count of 0 skips the write altogether, which is how a page without rows is made.
  if (count) {
    EXPECT_EQ(doc.Rows(rows, count), 0);
  }
  EXPECT_EQ(doc.file.Close(1), 0);
  EXPECT_TRUE(doc.committed);
  PdfFileView view;
  EXPECT_TRUE(ParsePdf(doc.Text(), &view));
  return view;
}

std::string MediaBox(const PdfFileView& view, int pageObject) {
  const std::string page = PdfObject(view, pageObject);
  const size_t at = page.find("/MediaBox [");
  // The key with its bracket is 11 characters long, so the result is just the four numbers. A page
  // without the key gives an empty string.
  return at == std::string::npos ? "" : page.substr(at + 11, page.find(']', at) - at - 11);
}

TEST(PdfDocument, GreyPageObjectsInFileOrder) {
  FltFileInfo info = PdfInfo("-", 40, 30, 8);
  const PdfFileView view = OnePage(info, PdfTestRows(info), 30);
  const std::string& f = view.bytes;
  EXPECT_EQ(f.substr(0, 16), std::string("%PDF-1.3\r%\xE2\xE3\xCF\xD3\r\n", 16));
  EXPECT_EQ(f.substr(f.size() - 6), "%%EOF\r");
  // Ten objects plus the free entry 0 of the cross-reference table.
  ASSERT_EQ(view.size, 11);
  // Image, its holders, content, resources, page, then catalog, outlines, pages, info.
  const int order[] = {7, 5, 6, 8, 9, 10, 2, 1, 3, 4};
  // The file header is 16 bytes long and the image follows it directly.
  EXPECT_EQ(view.offsets.at(7), 16u);
  for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(view.offsets.at(order[i - 1]), view.offsets.at(order[i]));
  EXPECT_LT(view.offsets.at(4), view.xref);

  EXPECT_EQ(PdfObject(view, 1), "1 0 obj\r<<\r/Type /Outlines\r/Count 0\r>>\r");
  EXPECT_EQ(PdfObject(view, 2), "2 0 obj\r<<\r/Type /Catalog\r/Outlines 1 0 R\r/Pages 3 0 R\r>>\r");
  EXPECT_EQ(PdfObject(view, 3), "3 0 obj\r<<\r/Type /Pages\r/Kids [10 0 R]\r\r/Count 1\r>>\r");
  const std::string imageHead =
      "7 0 obj\r<<\r/Type /XObject\r/Subtype /Image\r/Width 40\r/Height 6 0 R\r/BitsPerComponent 8\r"
      "/ColorSpace /DeviceGray\r/Filter /DCTDecode\r/Length 5 0 R\r>>\rstream\r\n\xFF\xD8";
  EXPECT_EQ(PdfObject(view, 7).substr(0, imageHead.size()), imageHead);
  // Height and length are objects of their own, referred to by the image dictionary. They come
  // after the stream, when the rows and bytes have been counted.
  EXPECT_EQ(PdfObject(view, 6), "6 0 obj\r30\r");
  // The 28 counts from the first q to the last Q; the line end before endstream is left out.
  EXPECT_EQ(PdfObject(view, 8), "8 0 obj\r<<\r/Length 28\r>>\rstream\r\nq\r40 0 0 30 0 0 cm\r/Im1 Do\rQ\rendstream\r");
  EXPECT_EQ(PdfObject(view, 9), "9 0 obj\r<<\r/ProcSet [/PDF /ImageC]\r\r/XObject <<\r/Im1 7 0 R\r>>\r\r>>\r");
  EXPECT_EQ(PdfObject(view, 10), "10 0 obj\r<<\r/Type /Page\r/Parent 3 0 R\r/MediaBox [0 0 40 30]\r\r"
                                 "/Contents 8 0 R\r/Resources 9 0 R\r>>\r");
  const std::string infoObj = PdfObject(view, 4);
  const std::string texts = "4 0 obj\r<<\r/Author (Veltrane)\r/Producer (Scan \\(2.1\\))\r";
  EXPECT_EQ(infoObj.substr(0, texts.size()), texts);
  // The dates depend on when the test runs, so only their presence is checked.
  EXPECT_NE(infoObj.find("/CreationDate (D:"), std::string::npos);
  EXPECT_NE(infoObj.find("/ModDate (D:"), std::string::npos);
  EXPECT_NE(f.find("trailer\r<<\r/Size 11\r/Root 2 0 R\r/Info 4 0 R\r>>\rstartxref\r" + std::to_string(view.xref) + "\r%%EOF\r"),
            std::string::npos);

  // The DCT stream is a whole JFIF file whose /Length counts it all.
  const Bytes jpeg = PdfStream(view, 7);
  ASSERT_GT(jpeg.size(), 428u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg.back(), 0xD9);
  EXPECT_EQ(PdfObject(view, 5), "5 0 obj\r" + std::to_string(jpeg.size()) + "\r");
}

TEST(PdfDocument, PalettePageIsFlateOverAnIndexedSpace) {
  FltFileInfo info = PdfInfo("-", 33, 9, 8);
  SetColourPalette(&info);
  const Bytes rows = PdfTestRows(info);
  const PdfFileView view = OnePage(info, rows, 9);
  // The palette is one more object than a grey page has. It takes number 5 and moves the later
  // ones up: length 6, height 7, image 8, content 9, resources 10, page 11.
  EXPECT_EQ(view.size, 12);
  EXPECT_EQ(view.offsets.at(5), 16u);  // the palette right after the header
  Bytes palette;
  ASSERT_TRUE(Inflate(PdfStream(view, 5), &palette));
  ASSERT_EQ(palette.size(), 768u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(palette[3 * i], info.palette[i].red);
    EXPECT_EQ(palette[3 * i + 2], info.palette[i].blue);
  }
  const std::string image = PdfObject(view, 8);
  EXPECT_NE(image.find("/ColorSpace [/Indexed /DeviceRGB 255 5 0 R]\r\r/Filter /FlateDecode\r/Length 6 0 R\r"),
            std::string::npos);
  Bytes pixels;
  ASSERT_TRUE(Inflate(PdfStream(view, 8), &pixels));
  // The inflated data equal the rows exactly, so there is neither padding nor a filter byte before
  // each row.
  EXPECT_EQ(pixels, rows);
  EXPECT_NE(PdfObject(view, 10).find("/ProcSet [/PDF /ImageI /ImageC]"), std::string::npos);
}

TEST(PdfDocument, OneBitPagesAreOneGroup4Stream) {
  for (uint32_t whiteIsZero : {1u, 0u}) {
    FltFileInfo info = PdfInfo("-", 77, 40, 1);
    info.whiteIsZero = whiteIsZero;
    const Bytes rows = PdfTestRows(info);
    const PdfFileView view = OnePage(info, rows, 40);
    const std::string image = PdfObject(view, 7);
    EXPECT_NE(image.find("/ColorSpace /DeviceGray\r/Filter /CCITTFaxDecode\r/DecodeParms <<\r/K -1\r/Columns 77\r/BlackIs1 " +
                         std::string(whiteIsZero ? "false" : "true") + "\r>>\r\r/Length 5 0 R\r"),
              std::string::npos);
    // Decoded, the stream gives the rows; a page stored with 0 as black holds them turned.
    const Bytes coded = PdfStream(view, 7);
    MemorySource src(coded.data(), coded.size());
    // Width 77 takes 10 bytes a row, and the last byte uses only its top five bits. That is why
    // the turned copy below is masked with 0xF8 at every tenth byte.
    G4Decoder decoder(77, &src);
    Bytes back(rows.size());
    ASSERT_EQ(decoder.DecodeRows(back.data(), 40), 0);
    Bytes expected = rows;
    if (!whiteIsZero)
      for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t(~expected[i] & (i % 10 == 9 ? 0xF8 : 0xFF));
    EXPECT_EQ(back, expected) << whiteIsZero;
    EXPECT_NE(PdfObject(view, 9).find("/ProcSet [/PDF /ImageB]"), std::string::npos);
  }
}

// A side is pixels * 72 / dpi, rounded to the nearest point: 1001 at 300 dpi is 240.24 and gives
// 240, 1003 is 240.72 and gives 241. A resolution of 0 makes each pixel a point. At 400 dpi, 2
// rows come to 0.36, which is raised to 1 so that no side vanishes.
TEST(PdfDocument, PageSizesInPoints) {
  struct Case {
    uint32_t width, rows;
    int16_t dpi;
    const char* box;
  } cases[] = {
      {2000, 3000, 200, "0 0 720 1080"}, {2000, 3000, 300, "0 0 480 720"}, {1000, 1001, 300, "0 0 240 240"},
      {1001, 1003, 300, "0 0 240 241"},  {123, 45, 0, "0 0 123 45"},       {3, 2, 400, "0 0 1 1"},
  };
  for (const auto& c : cases) {
    FltFileInfo info = PdfInfo("-", c.width, c.rows, 1, c.dpi);
    const PdfFileView view = OnePage(info, Bytes(size_t{(c.width + 7) / 8} * c.rows, 0), c.rows);
    EXPECT_EQ(MediaBox(view, 10), c.box) << c.width << "x" << c.rows << " at " << c.dpi;
  }
}

TEST(PdfDocument, BottomUpPagesFlipAndStayFlipped) {
  FltFileInfo info = PdfInfo("-", 100, 50, 1);
  info.flags |= FLT_BOTTOM_UP;
  MemoryDoc doc;
  ASSERT_EQ(doc.Open(info), 0);
  EXPECT_EQ(doc.Rows(Bytes(13 * 50, 0), 50), 0);
  // This record lacks the bottom-up flag, yet the page is still flipped: the first record decides
  // for the whole document.
  FltFileInfo next = PdfInfo("-", 100, 20, 1);
  ASSERT_EQ(doc.file.NewPage(&next), 0);
  EXPECT_EQ(doc.Rows(Bytes(13 * 20, 0), 20), 0);
  ASSERT_EQ(doc.file.Close(1), 0);
  PdfFileView view;
  ASSERT_TRUE(ParsePdf(doc.Text(), &view));
  EXPECT_NE(PdfObject(view, 8).find("q\r100 0 0 -50 0 50 cm\r/Im1 Do\rQ"), std::string::npos);
  // A page takes six objects, so the second one starts at 11 and its content is 14. The negative
  // height draws the image downwards and the offset of 20 brings it back onto the page.
  EXPECT_NE(PdfObject(view, 14).find("q\r100 0 0 -20 0 20 cm\r/Im2 Do\rQ"), std::string::npos);
}

TEST(PdfDocument, PageWithoutRowsShowsOneWhiteRow) {
  for (uint16_t bits : {1, 8, 24}) {
    FltFileInfo info = PdfInfo("-", 10, 10, bits, 300);
    const PdfFileView view = OnePage(info, {}, 0);
    EXPECT_EQ(PdfObject(view, 6), "6 0 obj\r1\r") << bits;
    // Ten pixels at 300 dpi are 2.4 points, hence 2; the single row is 0.24 and is raised to 1.
    EXPECT_EQ(MediaBox(view, 10), "0 0 2 1") << bits;
  }
  FltFileInfo info = PdfInfo("-", 10, 10, 8);
  SetColourPalette(&info);
  // Entry 200 is made white, so the filler row must look white up in the palette and use index 200
  // rather than a fixed value.
  info.palette[200] = {255, 255, 255, 0};
  const PdfFileView view = OnePage(info, {}, 0);
  Bytes pixels;
  ASSERT_TRUE(Inflate(PdfStream(view, 8), &pixels));
  EXPECT_EQ(pixels, Bytes(10, 200));
}

// Tiny one-row pages, each in the page tree.
TEST(PdfDocument, ThousandPagesAllInThePageTreeAndNoMore) {
  MemoryDoc doc;
  FltFileInfo info = PdfInfo("-", 8, 1, 1);
  ASSERT_EQ(doc.Open(info), 0);
  const Bytes row(1, 0x81);
  for (int page = 1; page <= kPdfMaxPages; ++page) {
    if (page > 1) {
      ASSERT_EQ(doc.file.NewPage(&info), 0) << page;
    }
    ASSERT_EQ(doc.Rows(row, 1), 0);
  }
  EXPECT_EQ(doc.file.NewPage(&info), FLT_ERR_4GB);
  // The refusal leaves the document whole.
  ASSERT_EQ(doc.file.Close(1), 0);
  PdfFileView view;
  ASSERT_TRUE(ParsePdf(doc.Text(), &view));
  // Four objects shared by the document, six for each page, and entry 0 of the table.
  EXPECT_EQ(view.size, 4 + 6 * kPdfMaxPages + 1);
  const std::string pages = PdfObject(view, 3);
  EXPECT_NE(pages.find("/Count 1024\r"), std::string::npos);
  size_t refs = 0;
  // Each step reads the number at the start of a reference and then jumps past its " R". After the
  // last reference the position is at or beyond the bracket and the loop ends.
  for (size_t at = pages.find("[") + 1; at < pages.find("]"); at = pages.find(" R", at) + 2) {
    const int number = std::atoi(pages.c_str() + at);
    EXPECT_NE(PdfObject(view, number).find("/Type /Page\r"), std::string::npos) << number;
    ++refs;
  }
  EXPECT_EQ(refs, 1024u);
}

TEST(PdfDocument, DepthsOtherThan1_8_24AreRefused) {
  MemoryDoc doc;
  EXPECT_EQ(doc.Open(PdfInfo("-", 8, 8, 4)), FLT_ERR_MEMORY);
  // The refusal comes before even the file header is written.
  EXPECT_TRUE(doc.bytes.empty());
}

TEST(PdfDocument, DctPageReachingRow65536Is135) {
  MemoryDoc doc;
  FltFileInfo info = PdfInfo("-", 1, 10, 8);
  ASSERT_EQ(doc.Open(info), 0);
  // The record says 10 rows, but the rows written decide the height. A JPEG stores its height in
  // 16 bits, so 65535 is the last count that fits.
  EXPECT_EQ(doc.Rows(Bytes(65535, 7), 65535), 0);
  EXPECT_EQ(doc.Rows(Bytes(1, 7), 1), FLT_ERR_TOO_LARGE);
  // The document is broken from then on; only abandoning it is left.
  EXPECT_EQ(doc.Rows(Bytes(1, 7), 1), FLT_ERR_TOO_LARGE);
  // Even a close that asks to keep the document has to report failure and leave it uncommitted.
  EXPECT_NE(doc.file.Close(1), 0);
  EXPECT_FALSE(doc.committed);
}

TEST(PdfDocument, WriteFailuresLeaveNothingCommitted) {
  FltFileInfo info = PdfInfo("-", 600, 400, 24);
  const Bytes rows = PdfTestRows(info);
  // At the header, among the image data, at the end of the page and in the table.
  MemoryDoc full;
  // A complete run first, to learn the size from which the failure points are worked out.
  ASSERT_EQ(full.Open(info), 0);
  ASSERT_EQ(full.Rows(rows, 400), 0);
  ASSERT_EQ(full.file.Close(1), 0);
  for (uint64_t limit : {uint64_t{10}, full.bytes.size() / 2, full.bytes.size() - 100}) {
    MemoryDoc doc;
    int r = doc.Open(info, limit);
    if (r == 0) r = doc.Rows(rows, 400);
    const int close = doc.file.Close(1);
    // A failure may appear in Open or Rows, or only when Close writes what is left. The limit of
    // 10 falls inside the 16-byte file header.
    EXPECT_TRUE(r != 0 || close == FLT_ERR_WRITE) << limit;
    EXPECT_FALSE(doc.committed) << limit;
  }
}

TEST(PdfDocument, AbandonedDocumentIsDropped) {
  MemoryDoc doc;
  ASSERT_EQ(doc.Open(PdfInfo("-", 16, 4, 1)), 0);
  EXPECT_EQ(doc.Rows(Bytes(8, 0xF0), 4), 0);
  // Abandoning is a success in itself: it returns 0 and also clears what had been written.
  EXPECT_EQ(doc.file.Close(0), 0);
  EXPECT_FALSE(doc.committed);
  EXPECT_TRUE(doc.bytes.empty());
}

}  // namespace
}  // namespace flt::test
