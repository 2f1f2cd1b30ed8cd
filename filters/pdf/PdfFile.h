#pragma once
// The PDF document writer: every page of a raster document becomes one page showing one image
// XObject. The header goes out at open, each page's image as its rows arrive and the rest of the
// page when it ends, and the document objects, the cross-reference table and the trailer at close.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filters/include/imgfilter.h"
#include "filters/pdf/PdfEncoders.h"
#include "filters/pdf/PdfObjects.h"
#include "filters/pdf/PdfOutput.h"

namespace flt {

// A document holds at most this many pages; the object table and the page tree are sized for them
// (seven objects a page with a palette, four for the document).
constexpr int kPdfMaxPages = 1024;
constexpr size_t kPdfObjectsPerPage = 7;
constexpr size_t kPdfDocumentObjects = 4;
constexpr size_t kPdfMaxObjects = kPdfDocumentObjects + kPdfObjectsPerPage * kPdfMaxPages;

class CPDFHeader {
 public:
  void SetVersion(int major, int minor);
  // 0 or 102.
  int Write(PdfOutput& out) const;

 private:
  std::string text_;
};

struct PDFXRefItem {
  char entry[20];
};

class CPDFXRefItem : public PDFXRefItem {
 public:
  CPDFXRefItem();
  void Set(uint64_t position, int generation, char use);
};

class CPDFXRef {
 public:
  // Entry 0 and one entry per object of the table, positions as the objects recorded them.
  int Write(PdfOutput& out, const std::vector<std::unique_ptr<CPDFObj>>& objects);
  uint64_t Position() const { return position_; }

 private:
  uint64_t position_ = 0;
  std::string subsection_;
  std::vector<CPDFXRefItem> items_;
};

class CPDFTrailer {
 public:
  int Write(PdfOutput& out, size_t size, const CPDFObj& root, const CPDFObj& info, uint64_t xrefPosition);
};

class CPDFBody {
 public:
  CPDFBody();
  ~CPDFBody();

  // Each throws CPDFException with the filter code of a failure.
  void StartPage(PdfOutput& out, FltFileInfo* record, int pageNumber);
  void WriteRows(PdfOutput& out, const uint8_t* rows, unsigned count, unsigned* done);
  void EndPage(PdfOutput& out);
  void EndDocument(PdfOutput& out);
  // Lets the page's encoder end its use of its buffers.
  void CloseEncoder();

  const std::vector<std::unique_ptr<CPDFObj>>& Objects() const { return objects_; }
  const CPDFObj& Catalog() const { return *catalog_; }
  const CPDFObj& Info() const { return *info_; }

 private:
  // The object with the next number, or null when the table is full.
  CPDFObj* NewObject(CPDFObj* object);
  CPDFObj* NewObjectOr(int code);
  void CreateDocumentObjects(const FltFileInfo& rec);
  void CreatePaletteObject(const FltFileInfo& rec);
  void FillWhiteRow();
  void Intake(PdfOutput& out, const uint8_t* rows, unsigned count, unsigned* done);

  std::vector<std::unique_ptr<CPDFObj>> objects_;
  CPDFObj* outlines_ = nullptr;
  CPDFObj* catalog_ = nullptr;
  CPDFObj* pages_ = nullptr;
  std::unique_ptr<CPDFArray> kids_;
  CPDFObj* info_ = nullptr;

  // The page being written.
  CPDFObj* image_ = nullptr;
  CPDFObj* lengthHolder_ = nullptr;
  CPDFObj* heightHolder_ = nullptr;
  CPDFObj* palette_ = nullptr;
  std::unique_ptr<CPDFEncoder> encoder_;
  std::vector<uint8_t> row_;
  std::string colorSpace_;
  std::string procSet_;
  std::string imageName_;
  int kind_ = 0;
  uint16_t bitCount_ = 0;
  uint32_t width_ = 0;
  uint64_t bytesPerRow_ = 0;
  int16_t dpi_ = 0;
  uint32_t whiteIsZero_ = 1;
  bool bottomUp_ = false;
  bool headWritten_ = false;
  uint64_t rowsReceived_ = 0;
  uint64_t streamBytes_ = 0;
  FltRgbQuad paletteEntries_[256]{};
};

class CPDFFile {
 public:
  // Creates the output beside record->path (100), writes the header (102) and starts page 1.
  int Open(FltFileInfo* record);
  // The same over a backend of the caller's.
  int Open(FltFileInfo* record, std::unique_ptr<PdfBackend> backend);
  int NewPage(FltFileInfo* record);
  int WriteRows(const uint8_t* rows, unsigned count, unsigned* done);
  // 1 completes the file; any other value abandons it.
  int Close(int commit);
  int Page() const { return page_; }

 private:
  // Runs a building step; a failure discards the body and is remembered.
  template <class F>
  int Run(F&& step);

  CPDFHeader header_;
  std::unique_ptr<CPDFBody> body_;
  CPDFXRef xref_;
  CPDFTrailer trailer_;
  std::unique_ptr<PdfOutput> out_;
  int page_ = 0;
  std::string path_;
  uint32_t flags_ = 0;
  int failed_ = 0;  // the code of the failure that discarded the body
};

}  // namespace flt
