/*
 * Turns a raster document, fed page by page and row by row, into a PDF written front to back.
 * CPDFFile passes its building steps to CPDFBody through Run, which turns exceptions into codes
 * and refuses further steps after a failure. A page goes through StartPage, row intake and
 * EndPage; its image dictionary goes out before the data length and row count are known, so it
 * refers to two holder objects written after the stream. The body keeps its objects in number
 * order, because the cross-reference table is made from the positions they recorded. The page tree
 * and the trailer come last.
 */
#include "filters/pdf/PdfFile.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "filters/common/FilterCommon.h"

namespace flt {
namespace {

template <class... A>
std::string Format(const char* format, A... args) {
  // Text beyond 95 characters is cut, so this serves only short numeric lines.
  char text[96];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Bridges the two error styles: the writing calls return codes, while the building steps leave
// through an exception that CPDFFile::Run turns back into a code.
void Check(int code) {
  if (code) throw CPDFException{code};
}

// 8-bit pages are grey when the palette is the whole identity ramp or the whole reversed one.
bool IsGreyRamp(const FltRgbQuad* palette) {
  bool identity = true, reversed = true;
  for (int i = 0; i < 256; ++i) {
    const FltRgbQuad& p = palette[i];
    if (p.red != p.green || p.green != p.blue) return false;
    identity = identity && p.red == i;
    reversed = reversed && p.red == 255 - i;
  }
  return identity || reversed;
}

}  // namespace

// --- Header, cross-reference table, trailer ---------------------------------------------------

void CPDFHeader::SetVersion(int major, int minor) {
  // The doubled percent sign gives one in the output, so version 1.3 starts the file with
  // %PDF-1.3.
  text_ = Format("%%PDF-%d.%d", major, minor);
  // A comment of bytes above 127 marks the file as binary for transfer programs.
  text_ += "\r%\xE2\xE3\xCF\xD3\r\n";
}

int CPDFHeader::Write(PdfOutput& out) const { return out.Write(text_) ? FLT_OK : FLT_ERR_WRITE; }

CPDFXRefItem::CPDFXRefItem() { std::memcpy(entry, "0000000000 00000 n\r\n", sizeof entry); }

// An entry is 20 bytes: ten digits, a space, five digits, a space, the letter, CR and LF. Position
// 1234 gives "0000001234 00000 n" and the line end. The text is formatted aside because entry has
// no room for the terminator that snprintf adds.
void CPDFXRefItem::Set(uint64_t position, int generation, char use) {
  char text[32];
  std::snprintf(text, sizeof text, "%010" PRIu64 " %05d %c\r\n", position, generation, use);
  std::memcpy(entry, text, sizeof entry);
}

// Must run after the objects are written, since their positions are recorded only then. With 10
// objects the table has 11 entries and the subsection line reads "0 11".
int CPDFXRef::Write(PdfOutput& out, const std::vector<std::unique_ptr<CPDFObj>>& objects) {
  items_.assign(objects.size() + 1, CPDFXRefItem());
  // Entry 0 is the head of the free list, which the format requires with generation 65535.
  items_[0].Set(0, 65535, 'f');
  for (size_t i = 0; i < objects.size(); ++i) {
    const CPDFObj& o = *objects[i];
    items_[i + 1].Set(o.Number() == static_cast<int>(i + 1) ? o.Position() : 0, 0, 'n');
  }
  subsection_ = Format("%d %d\r", 0, static_cast<int>(objects.size() + 1));
  // Taken before the keyword goes out, because startxref has to point at the word xref itself.
  position_ = out.Position();
  if (!out.Write("xref\r") || !out.Write(subsection_)) return FLT_ERR_WRITE;
  for (const auto& item : items_)
    if (!out.Write(reinterpret_cast<const uint8_t*>(item.entry), sizeof item.entry)) return FLT_ERR_WRITE;
  return FLT_OK;
}

// The dictionary is a direct one without a number, so it lives on the stack and is written with no
// obj and endobj around it. The size counts entry 0 as well: 10 objects give 11.
int CPDFTrailer::Write(PdfOutput& out, size_t size, const CPDFObj& root, const CPDFObj& info, uint64_t xrefPosition) {
  CPDFDic dictionary;
  dictionary.Add("Size", new CPDFNumber(static_cast<int64_t>(size)));
  dictionary.Add("Root", new CPDFRefObj(root));
  dictionary.Add("Info", new CPDFRefObj(info));
  if (!out.Write("trailer\r")) return FLT_ERR_WRITE;
  if (int r = dictionary.Write(out, nullptr)) return r;
  return out.Write("startxref\r") && out.Write(Format("%" PRIu64 "\r", xrefPosition)) ? FLT_OK : FLT_ERR_WRITE;
}

// --- Body ---------------------------------------------------------------------------------------

CPDFBody::CPDFBody() { objects_.reserve(kPdfMaxObjects); }

// A body dropped in the middle of a page, as Run does after a failure, still has an open encoder
// to close.
CPDFBody::~CPDFBody() { CloseEncoder(); }

// May be called repeatedly: after the first call the pointer is null and nothing more happens.
void CPDFBody::CloseEncoder() {
  if (encoder_) encoder_->Close();
  encoder_.reset();
}

// Takes ownership before the capacity test, so a refused object is deleted. The number is the
// index plus one, which is the rule CPDFXRef::Write relies on; objects must therefore not be
// removed or reordered. The returned pointer stays owned by the table.
CPDFObj* CPDFBody::NewObject(CPDFObj* object) {
  std::unique_ptr<CPDFObj> owned(object);
  if (objects_.size() >= kPdfMaxObjects) return nullptr;
  owned->SetNumber(static_cast<int>(objects_.size() + 1));
  objects_.push_back(std::move(owned));
  return objects_.back().get();
}

CPDFObj* CPDFBody::NewObjectOr(int code) {
  CPDFObj* o = NewObject(new CPDFObj);
  if (!o) throw CPDFException{code};
  return o;
}

// Runs for page 1 only, so these objects get the numbers 1 to 4. They are not written here: the
// page tree still lacks its kids and the catalog its link to the tree, which EndDocument adds.
void CPDFBody::CreateDocumentObjects(const FltFileInfo& rec) {
  outlines_ = NewObjectOr(FLT_ERR_MEMORY);
  outlines_->AddItem("Type", new CPDFName("Outlines"));
  outlines_->AddItem("Count", new CPDFNumber(0));
  catalog_ = NewObjectOr(FLT_ERR_MEMORY);
  catalog_->AddItem("Type", new CPDFName("Catalog"));
  catalog_->AddItem("Outlines", new CPDFRefObj(*outlines_));
  pages_ = NewObjectOr(FLT_ERR_MEMORY);
  pages_->AddItem("Type", new CPDFName("Pages"));
  // Every page of the document goes into the one page-tree node.
  kids_ = std::make_unique<CPDFArray>(kPdfMaxPages);
  info_ = NewObjectOr(FLT_ERR_MEMORY);
  info_->AddItem("Author", new CPDFString(rec.maker, sizeof rec.maker));
  info_->AddItem("Producer", new CPDFString(rec.software, sizeof rec.software));
}

// The lookup table is 256 entries of red, green and blue, 768 bytes in all; pixel value 2 finds
// its colour at bytes 6 to 8.
void CPDFBody::CreatePaletteObject(const FltFileInfo& rec) {
  uint8_t rgb[768];
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = rec.palette[i].red;
    rgb[3 * i + 1] = rec.palette[i].green;
    rgb[3 * i + 2] = rec.palette[i].blue;
  }
  palette_ = NewObjectOr(FLT_ERR_4GB);
  if (!SetStreamData(*palette_, rgb, sizeof rgb, kPdfFilterFlate)) throw CPDFException{FLT_ERR_MEMORY};
}

// Chooses colour space, coder and row size from the bit depth, then builds the image object
// without writing it. Only the palette object is written here; the image head waits for Intake.
// Numbers are given in creation order: a first page without palette has its length holder at 5,
// its height holder at 6 and its image at 7.
void CPDFBody::StartPage(PdfOutput& out, FltFileInfo* record, int pageNumber) {
  CloseEncoder();
  row_.clear();
  image_ = lengthHolder_ = heightHolder_ = palette_ = nullptr;
  headWritten_ = false;

  const FltFileInfo rec = LoadRecord(record);
  bitCount_ = rec.bitCount;
  bool grey = false;
  switch (rec.bitCount) {
    case 1:
      colorSpace_ = "DeviceGray";
      procSet_ = "ImageB";
      kind_ = kPdfEncoderCcitt;
      // Rows are packed to whole bytes with no further padding: 10 pixels take (10 + 7) / 8 = 2
      // bytes. The 64-bit sum keeps a width near the 32-bit limit from wrapping.
      bytesPerRow_ = (uint64_t{rec.width} + 7) / 8;
      break;
    case 8:
      grey = IsGreyRamp(rec.palette);
      colorSpace_ = grey ? "DeviceGray" : "Indexed";
      procSet_ = grey ? "ImageC" : "ImageI";
      kind_ = grey ? kPdfEncoderDct : kPdfEncoderFlate;
      bytesPerRow_ = rec.width;
      break;
    case 24:
      colorSpace_ = "DeviceRGB";
      procSet_ = "ImageC";
      kind_ = kPdfEncoderDct;
      bytesPerRow_ = 3 * uint64_t{rec.width};
      break;
    default: throw CPDFException{FLT_ERR_MEMORY};
  }
  // An image without columns cannot be drawn.
  if (rec.width == 0) throw CPDFException{FLT_ERR_PARAM};
  width_ = rec.width;
  whiteIsZero_ = rec.whiteIsZero;
  dpi_ = rec.dpi;
  std::memcpy(paletteEntries_, rec.palette, sizeof paletteEntries_);
  rowsReceived_ = 0;
  streamBytes_ = 0;
  // Kept for every later page: the pages of one document come in one order.
  if (rec.flags & FLT_BOTTOM_UP) bottomUp_ = true;

  row_.assign(bytesPerRow_, 0);
  encoder_ = MakePdfEncoder(kind_);
  Check(encoder_->Begin(out, bytesPerRow_, record));

  if (pageNumber == 1) CreateDocumentObjects(rec);
  const bool indexed = rec.bitCount == 8 && !grey;
  if (indexed) CreatePaletteObject(rec);
  // Both holders must exist before the image, whose dictionary needs their numbers. Their values
  // are set in EndPage.
  lengthHolder_ = NewObjectOr(FLT_ERR_MEMORY);
  heightHolder_ = NewObjectOr(FLT_ERR_MEMORY);
  imageName_ = Format("Im%d", pageNumber);

  image_ = NewObjectOr(FLT_ERR_MEMORY);
  image_->AddItem("Type", new CPDFName("XObject"));
  image_->AddItem("Subtype", new CPDFName("Image"));
  image_->AddItem("Width", new CPDFNumber(rec.width));
  image_->AddItem("Height", new CPDFRefObj(*heightHolder_));
  image_->AddItem("BitsPerComponent", new CPDFNumber(rec.bitCount == 1 ? 1 : 8));
  if (indexed) {
    // The array is handed to the dictionary before it is filled, so that it has an owner if a
    // later allocation throws. The raw pointer stays valid because the dictionary is far below its
    // 63 items.
    auto* space = new CPDFArray;
    image_->AddItem("ColorSpace", space);
    space->Add(new CPDFName("Indexed"));
    space->Add(new CPDFName("DeviceRGB"));
    space->Add(new CPDFNumber(255));
    space->Add(new CPDFRefObj(*palette_));
  } else {
    image_->AddItem("ColorSpace", new CPDFName(colorSpace_.c_str()));
  }
  if (kind_ == kPdfEncoderCcitt) {
    image_->AddItem("Filter", new CPDFName("CCITTFaxDecode"));
    auto* parms = new CPDFDic;
    image_->AddItem("DecodeParms", parms);
    // A negative K selects pure two-dimensional coding, known as Group 4.
    parms->Add("K", new CPDFNumber(-1));
    parms->Add("Columns", new CPDFNumber(rec.width));
    parms->Add("BlackIs1", new CPDFLogic(rec.whiteIsZero == 0 ? 1 : 0));
  } else {
    image_->AddItem("Filter", new CPDFName(kind_ == kPdfEncoderFlate ? "FlateDecode" : "DCTDecode"));
  }
  image_->SetLengthRef(*lengthHolder_);

  // Not null only if this page made a palette, as the pointer was cleared above. After writing,
  // the reference needs just the number, so the table data can be dropped.
  if (palette_) {
    Check(palette_->Write(out, nullptr));
    palette_->DropContent();
  }
}

// Feeds rows to the encoder and keeps the two totals EndPage writes as length and height. The DCT
// coder takes the whole block in one call, the others one row at a time. The bytes of a call are
// added before its result is checked.
void CPDFBody::Intake(PdfOutput& out, const uint8_t* rows, unsigned count, unsigned* done) {
  *done = 0;
  // The head goes out once per page, ahead of the first encoded byte. A call with a count of 0
  // also sends it, and the flag keeps a later call from repeating it.
  if (!headWritten_) {
    Check(image_->WriteHead(out, nullptr));
    headWritten_ = true;
  }
  uint64_t bytes = 0;
  unsigned taken = 0;
  if (kind_ == kPdfEncoderDct) {
    const int r = encoder_->Encode(out, rows, count, &bytes, &taken);
    streamBytes_ += bytes;
    Check(r);
  } else {
    // A 1-bit page stored with 0 as black keeps the picture of the rows, in which 1 is black.
    const bool turn = kind_ == kPdfEncoderCcitt && whiteIsZero_ == 0;
    for (unsigned i = 0; i < count; ++i) {
      // The coders only read the row: it is copied only when it must be turned.
      const uint8_t* row = rows + i * bytesPerRow_;
      if (turn) {
        // row_ is scratch space of exactly one row, so the caller's const data stay unchanged.
        for (uint64_t b = 0; b < bytesPerRow_; ++b) row_[b] = static_cast<uint8_t>(~row[b]);
        row = row_.data();
      }
      unsigned one = 0;
      const int r = encoder_->Encode(out, row, 1, &bytes, &one);
      streamBytes_ += bytes;
      taken += one;
      if (r) {
        *done = taken;
        rowsReceived_ += taken;
        throw CPDFException{r};
      }
    }
  }
  *done = taken;
  rowsReceived_ += taken;
}

void CPDFBody::WriteRows(PdfOutput& out, const uint8_t* rows, unsigned count, unsigned* done) {
  Intake(out, rows, count, done);
}

// The row a page gets when it received none: white in the page's own colours.
void CPDFBody::FillWhiteRow() {
  if (bitCount_ == 1) {
    std::fill(row_.begin(), row_.end(), uint8_t{0});
  } else if (bitCount_ == 24) {
    std::fill(row_.begin(), row_.end(), uint8_t{0xFF});
  } else {
    // Picks the palette entry with the largest sum of red, green and blue. The strict comparison
    // keeps the lowest index among equals, and the start at -1 lets even an all-black palette
    // choose entry 0.
    int best = 0, bestSum = -1;
    for (int i = 0; i < 256; ++i) {
      const FltRgbQuad& p = paletteEntries_[i];
      const int sum = p.red + p.green + p.blue;
      if (sum > bestSum) bestSum = sum, best = i;
    }
    std::fill(row_.begin(), row_.end(), static_cast<uint8_t>(best));
  }
}

// The order is fixed: the encoder's last bytes must be counted before the length holder is
// written, and the row count must be final before the height holder and page size are made from
// it.
void CPDFBody::EndPage(PdfOutput& out) {
  if (rowsReceived_ == 0) {
    // An image needs at least one row: a page that got none shows one white row.
    FillWhiteRow();
    const std::vector<uint8_t> white = row_;
    unsigned done = 0;
    Intake(out, white.data(), 1, &done);
  }
  uint64_t bytes = 0;
  const int finished = encoder_->Finish(out, &bytes);
  streamBytes_ += bytes;
  Check(finished);
  CloseEncoder();
  Check(image_->WriteTail(out, nullptr));
  // The number survives this call, so the resources below can still refer to the image.
  image_->DropContent();

  lengthHolder_->SetValue(Format("%" PRIu64 "\r", streamBytes_));
  Check(lengthHolder_->Write(out, nullptr));
  heightHolder_->SetValue(Format("%" PRIu64 "\r", rowsReceived_));
  Check(heightHolder_->Write(out, nullptr));

  // Points; a side of a narrow or short page is never below 1.
  int64_t w = width_, h = static_cast<int64_t>(rowsReceived_);
  const unsigned dpi = static_cast<uint16_t>(dpi_);
  if (dpi != 0) {
    // Pixels become points at 72 to the inch. At 300 dpi, 2480 columns give 595.2, stored as 595,
    // and 3507 rows give 841.68 + 0.5, stored as 842. A dpi of 0 skips this and makes one pixel
    // one point.
    w = static_cast<int64_t>(static_cast<double>(width_) * 72.0 / dpi);
    h = static_cast<int64_t>(static_cast<double>(rowsReceived_) * 72.0 / dpi + 0.5);
  }
  w = std::max<int64_t>(w, 1);
  h = std::max<int64_t>(h, 1);

  CPDFObj* content = NewObjectOr(FLT_ERR_MEMORY);
  std::string text = "q\r";
  // An image fills the unit square with its first row at the top. Scaling by w and h gives the
  // page its size; the negative height with an offset of h turns it over, so that the first row of
  // a bottom-up image lands at the bottom.
  text += bottomUp_ ? Format("%" PRId64 " 0 0 -%" PRId64 " 0 %" PRId64 " cm\r", w, h, h)
                    : Format("%" PRId64 " 0 0 %" PRId64 " 0 0 cm\r", w, h);
  text += "/" + imageName_ + " Do\rQ";
  if (!SetStreamData(*content, reinterpret_cast<const uint8_t*>(text.data()), text.size(), kPdfFilterNone))
    throw CPDFException{FLT_ERR_MEMORY};

  CPDFObj* resources = NewObjectOr(FLT_ERR_MEMORY);
  auto* procSet = new CPDFArray;
  resources->AddItem("ProcSet", procSet);
  procSet->Add(new CPDFName("PDF"));
  procSet->Add(new CPDFName(procSet_.c_str()));
  if (procSet_ == "ImageI") procSet->Add(new CPDFName("ImageC"));
  auto* xobjects = new CPDFDic;
  resources->AddItem("XObject", xobjects);
  xobjects->Add(imageName_.c_str(), new CPDFRefObj(*image_));

  CPDFObj* page = NewObjectOr(FLT_ERR_MEMORY);
  page->AddItem("Type", new CPDFName("Page"));
  page->AddItem("Parent", new CPDFRefObj(*pages_));
  auto* box = new CPDFArray;
  page->AddItem("MediaBox", box);
  box->Add(new CPDFNumber(0));
  box->Add(new CPDFNumber(0));
  box->Add(new CPDFNumber(w));
  box->Add(new CPDFNumber(h));
  page->AddItem("Contents", new CPDFRefObj(*content));
  page->AddItem("Resources", new CPDFRefObj(*resources));

  // The references inside were made from numbers given at creation, so the write order does not
  // matter to them. Dropping the content keeps memory from growing with the page count.
  for (CPDFObj* o : {content, resources, page}) {
    Check(o->Write(out, nullptr));
    o->DropContent();
  }
  kids_->Add(new CPDFRefObj(*page));
  image_ = lengthHolder_ = heightHolder_ = palette_ = nullptr;
  row_ = {};
}

// Can run once only: kids_ passes to the page tree, so its count is read first.
void CPDFBody::EndDocument(PdfOutput& out) {
  const auto pageCount = static_cast<int64_t>(kids_->Count());
  pages_->AddItem("Kids", kids_.release());
  pages_->AddItem("Count", new CPDFNumber(pageCount));
  catalog_->AddItem("Pages", new CPDFRefObj(*pages_));
  const std::time_t now = std::time(nullptr);
  info_->AddItem("CreationDate", new CPDFDate(now));
  info_->AddItem("ModDate", new CPDFDate(now));
  for (CPDFObj* o : {catalog_, outlines_, pages_, info_}) Check(o->Write(out, nullptr));
}

// --- Document -----------------------------------------------------------------------------------

template <class F>
int CPDFFile::Run(F&& step) {
  // The first failure is final: the body is gone, and later steps return the same code without
  // running.
  if (failed_) return failed_;
  int code = FLT_OK;
  try {
    step();
    return FLT_OK;
  } catch (const CPDFException& e) {
    code = e.code;
  } catch (const std::bad_alloc&) {
    code = FLT_ERR_MEMORY;
  }
  body_.reset();
  failed_ = code;
  return code;
}

int CPDFFile::Open(FltFileInfo* record) {
  auto backend = std::make_unique<PdfFileBackend>();
  if (!backend->Create(record->path)) return FLT_ERR_OPEN;
  return Open(record, std::move(backend));
}

// On failure the output is abandoned and out_ cleared, so a later Close returns FLT_ERR_OPEN.
int CPDFFile::Open(FltFileInfo* record, std::unique_ptr<PdfBackend> backend) {
  header_.SetVersion(1, 3);
  page_ = 1;
  path_ = record->path;
  flags_ = record->flags;
  out_ = std::make_unique<PdfOutput>(std::move(backend));
  body_ = std::make_unique<CPDFBody>();
  int r = header_.Write(*out_);
  if (r == FLT_OK) r = Run([&] { body_->StartPage(*out_, record, page_); });
  if (r) {
    body_.reset();
    out_->Backend().Abandon();
    out_.reset();
  }
  return r;
}

// The page limit is returned without entering Run, so failed_ stays 0 and Close(1) can still
// complete the document.
int CPDFFile::NewPage(FltFileInfo* record) {
  if (failed_) return failed_;
  // Refused before the current page ends, so that the pages written so far can still be saved.
  if (page_ >= kPdfMaxPages) return FLT_ERR_4GB;
  return Run([&] {
    body_->EndPage(*out_);
    ++page_;
    body_->StartPage(*out_, record, page_);
  });
}

int CPDFFile::WriteRows(const uint8_t* rows, unsigned count, unsigned* done) {
  return Run([&] { body_->WriteRows(*out_, rows, count, done); });
}

int CPDFFile::Close(int commit) {
  if (!out_) return FLT_ERR_OPEN;
  if (commit != 1 || failed_) {
    // Abandoned, or broken by an earlier failure: nothing of it is kept.
    if (body_) body_->CloseEncoder();
    body_.reset();
    out_->Backend().Abandon();
    out_.reset();
    return commit == 1 ? failed_ : FLT_OK;
  }
  // The cross-reference table follows the objects because it needs their positions, and the
  // trailer follows the table because it needs the table's. The flush belongs to the step, so that
  // its failure prevents the commit.
  int r = Run([&] {
    body_->EndPage(*out_);
    body_->EndDocument(*out_);
    Check(xref_.Write(*out_, body_->Objects()));
    Check(trailer_.Write(*out_, body_->Objects().size() + 1, body_->Catalog(), body_->Info(), xref_.Position()));
    if (!out_->Write("%%EOF\r") || !out_->Flush()) throw CPDFException{FLT_ERR_WRITE};
  });
  // Whatever went wrong on the way, the file is not complete.
  if (r) r = FLT_ERR_WRITE;
  if (r == FLT_OK && !out_->Backend().Commit()) r = FLT_ERR_WRITE;
  if (r) out_->Backend().Abandon();
  body_.reset();
  out_.reset();
  return r;
}

}  // namespace flt
