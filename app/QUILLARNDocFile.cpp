// Reading pages from image files and writing them back, through the filter dispatcher.

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "app/FilterApi.h"
#include "app/FrameOptions.h"
#include "app/ImageFileDialog.h"
#include "app/ImageFilter.h"
#include "app/KeldaStrings.h"
#include "app/PageImage.h"
#include "app/PathNames.h"
#include "app/QUILLARNDoc.h"
#include "app/UserException.h"
#include "image/Dib.h"
#include "platform/core/Pacer.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"

namespace kelda {

// The document busy for one file operation, with the wait cursor; the window side's document
// under the framework's guard.
class CQUILLARNDoc::BusyScope {
 public:
  // A count rather than a flag, so that scopes may nest and the document stays busy until the
  // outermost one ends. The framework guard is taken only when a window side exists.
  explicit BusyScope(CQUILLARNDoc& doc) : doc_(doc) {
    ++doc_.busy_;
    if (doc_.windowDocument_) guard_.emplace(*doc_.windowDocument_);
  }
  // The body runs before the members are destroyed: the count drops first, then the wait cursor
  // goes, then the guard.
  ~BusyScope() { --doc_.busy_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  CQUILLARNDoc& doc_;
  std::optional<ui::BusyGuard> guard_;
  ui::WaitCursor wait_;
};

// What WritePages is to write. OnSaveDocument lists all pages and leaves the type at -1; SavePage
// lists the current page alone and names a type.
struct CQUILLARNDoc::WriteJob {
  std::vector<int> pages;
  int type = -1;       // the one page's type; -1: each page's own (multi-page variant for several)
  int pageCount = 1;   // the record's page count
  // True steps the progress bar by rows, false by pages.
  bool rowProgress = true;
  std::string maker, software, model;
};

namespace {

void Warn(uint32_t id) { ui::ShowMessage(id, ui::MB_ICONEXCLAMATION); }

// The types whose rows pass through the dispatcher bottom-up. Reading and writing both derive the
// FLT_BOTTOM_UP flag from this test.
bool IsBitmapType(int type) { return type == FLT_TYPE_BMP || type == FLT_TYPE_BMP_RLE8; }

// Copies text into a fixed field, cut at a character boundary so that it stays valid UTF-8.
template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  size_t n = std::min(text.size(), N - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  // Clearing the whole field removes the rest of a longer earlier text and supplies the
  // terminator, as n is at most N - 1.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

// The length is bounded by the field, so a text that fills it without a terminator is still read
// correctly.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The open error of the record as the user is told it.
uint32_t OpenErrorMessage(int error) {
  // Codes without a case of their own, 0 included, are reported as a file that was not found.
  switch (error) {
    case FLT_ERR_HEADER: return kIdsBadHeader;
    case FLT_ERR_MEMORY: return kIdsNoWorkMemory;
    case FLT_ERR_TILED: return kIdsTiled;
    case FLT_ERR_LZW: return kIdsLzw;
    case FLT_ERR_RLE: return kIdsRle;
    case FLT_ERR_CALS2: return kIdsCals2;
    case FLT_ERR_QTX_RLE: return kIdsQtxRle;
    case FLT_ERR_G3: return kIdsG3;
    case FLT_ERR_CCITT1D: return kIdsCcitt1d;
    case FLT_ERR_CCITT2D: return kIdsCcitt2d;
    case FLT_ERR_UNSUPPORTED: return kIdsTypeNotSupported;
    default: return kIdsFileNotFound;
  }
}

// Whether the file format can hold a page of that size.
bool WithinLimits(int type, img::CDib& dib) {
  // The bound is the largest 16-bit number. PDF has it only for 24-bit and grey pages: a bilevel
  // page 70000 pixels wide passes as PDF, a 24-bit one does not.
  bool limited = false;
  switch (type) {
    case FLT_TYPE_RLC: case FLT_TYPE_PCX: case FLT_TYPE_JPEG:
    case FLT_TYPE_TIFF_JPEG_MSB: case FLT_TYPE_TIFF_JPEG_LSB:
    case FLT_TYPE_TIFF_JPEG_MULTI_MSB: case FLT_TYPE_TIFF_JPEG_MULTI_LSB:
      limited = true;
      break;
    case FLT_TYPE_PDF:
      limited = dib.GetBitCount() == 24 || dib.GetKindCode() == CImageFilter::kGrey;
      break;
    default:
      break;
  }
  return !limited || (dib.GetWidth() <= 65535 && dib.GetHeight() <= 65535);
}

// Closes an open file when the scope ends, committing or discarding.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(FLTHANDLE handle) : handle_(handle) {}
  // Any exit without an explicit Close discards, so a write that stops halfway is not committed.
  ~OpenFile() { Close(0); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // Does not close a handle already held; call it only on an empty OpenFile.
  void Reset(FLTHANDLE handle) { handle_ = handle; }
  FLTHANDLE Get() const { return handle_; }
  int Close(int commit) {
    if (!handle_) return 0;
    // The handle is cleared before the call, so a second Close, such as the destructor's, returns
    // 0 without reaching the dispatcher.
    return Filters().closeFile(std::exchange(handle_, nullptr), commit);
  }

 private:
  FLTHANDLE handle_ = nullptr;
};

}  // namespace

BOOL CQUILLARNDoc::IsBusy() const {
  // Either side is enough: an operation counted here, or the window side's document being busy for
  // its own reasons.
  return busy_ > 0 || (windowDocument_ && windowDocument_->IsBusy()) ? TRUE : FALSE;
}

// Called between blocks of rows by both line loops. Only ReadPageLines tests the abort flag
// afterwards; WritePageLines pumps but carries on to its last row.
void CQUILLARNDoc::PumpMessages() {
  ui::PumpPending(ui::AbortOnEscape);
  // The loop does not block while the work runs, so the bars and panes would keep the states of
  // before it (at start-up: every button enabled, every pane its width placeholder).
  ui::RunIdle();
}
bool CQUILLARNDoc::UserAbortRequested() const { return ui::UserAbort(); }
void CQUILLARNDoc::ClearUserAbort() { ui::SetUserAbort(false); }

// ---- reading ----------------------------------------------------------------------------------------

BOOL CQUILLARNDoc::OnOpenDocument(const std::string& path) {
  // The path, current page and flags are set only after every page has been read, so a failed read
  // does not give the document the new path.
  if (!ReadPages(0, path)) return FALSE;
  m_nCurrentPage = 0;
  SetPathName(path, TRUE);
  SetModifiedFlag(FALSE);
  m_bUnsavedChange = FALSE;
  ClearSelection();
  SetPageSelected(0, TRUE);
  return TRUE;
}

// Inserts all pages of the file from position index on and returns TRUE only if each one went in.
// The checks that need no file come first, and apart from the beep when busy each refusal shows
// its own message.
BOOL CQUILLARNDoc::ReadPages(int index, const std::string& path) {
  if (IsBusy()) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (m_nPageCount >= kMaxPages) {
    ui::ShowMessage(kIdsTooManyPages, ui::MB_ICONEXCLAMATION, kMaxPages + 1);
    return FALSE;
  }
  FltFileInfo info{};
  const int type = CImageFilter(1).GetTypeFromPath(path);
  if (type < 0) {
    Warn(kIdsTypeNotSupported);
    return FALSE;
  }
  // Cut to the field, the path would name another file.
  if (!FitsPathField(path)) {
    Warn(kIdsFileNotFound);
    return FALSE;
  }
  // The same value goes into the open flags and on to CreatePageImage, so that filter and image
  // are told the same row order.
  const int bottomUp = IsBitmapType(type) ? 1 : 0;
  info.size = FLT_INFO_SIZE;
  info.flags = bottomUp ? FLT_BOTTOM_UP : 0;
  SetField(info.path, path);
  info.type = static_cast<int16_t>(type);
  info.page = 1;

  // Declared before the file, so it is destroyed after it: the document is still busy while the
  // handle is being closed.
  BusyScope busy(*this);
  // The dispatcher answers in the same record. From here on info.type, info.pageCount and the
  // sizes are what it found, which is why the tests below look at info.type and not at the type
  // taken from the path.
  OpenFile file(Filters().openFile(&info));
  if (!file.Get()) {
    Warn(OpenErrorMessage(info.error));
    return FALSE;
  }
  // The dispatcher's close after a read commits nothing; 1 is what a reader passes.
  struct CommitClose {
    OpenFile& file;
    // Runs before the destructor of file, which then finds no handle and does nothing.
    ~CommitClose() { file.Close(1); }
  } closeOnExit{file};
  if (info.type == FLT_TYPE_IGR) {
    Warn(kIdsIgrRaw);
    return FALSE;
  }
  if (info.type == FLT_TYPE_IGR_RLE || info.type == FLT_TYPE_IGR_RLE2) {
    Warn(kIdsIgrRle);
    return FALSE;
  }
  if (info.pageCount <= 0) {
    Warn(kIdsBadHeader);
    return FALSE;
  }
  return ReadOpenFile(index, file.Get(), info, bottomUp, FileNameOf(path));
}

// On entry info describes page 1; each newPage call refills it for the next page. All rows of a
// page must be read before newPage moves on. Pages inserted before a later one fails stay in the
// document.
BOOL CQUILLARNDoc::ReadOpenFile(int index, FLTHANDLE handle, FltFileInfo& info, int bottomUp, const std::string& name) {
  const int count = info.pageCount;
  const std::string label = plat::FormatText(kIdsReading, name);
  plat::CProgressBar bar;
  bar.Create(label, 100, count > 1 ? count : 0, false);

  m_bReading = TRUE;
  BeginReadingUi();
  // Ends the reading state on every way out, the early returns included. It is declared after the
  // bar, so the bar is still there when EndReadingUi runs.
  struct EndReading {
    CQUILLARNDoc& doc;
    ~EndReading() {
      doc.m_bReading = FALSE;
      doc.EndReadingUi();
    }
  } endReading{*this};

  for (int d = 0; d < count; ++d) {
    if (count > 1) bar.SetText(label + plat::FormatText(kIdsPageOfPages, d + 1, count));
    // The filter checked the header; a size the image cannot take is a header fault all the same.
    if (info.width == 0 || info.height == 0 || info.width > 0x7FFFFFFFu || info.height > 0x7FFFFFFFu) {
      Warn(kIdsBadHeader);
      return FALSE;
    }
    std::unique_ptr<img::CDib> dib;
    try {
      dib = CreatePageImage(info, GetFrameOptions().promote, GetFrameOptions().rapidView, bottomUp);
      // Only a single page gets the bar, to step by rows. With several pages the bar counts pages
      // and is stepped at the end of this loop.
      ReadPageLines(handle, dib.get(), count == 1 ? &bar : nullptr);
      dib->EndAccess(1);
    } catch (const std::bad_alloc&) {
      Warn(kIdsNoMemoryOrDisk);
      return FALSE;
    } catch (const CUserException&) {
      // ReadPageLines shows its message before it throws this, so another one here would tell the
      // user twice.
      return FALSE;
    } catch (const std::exception&) {
      Warn(kIdsCannotRead);
      return FALSE;
    }
    // A file that states no resolution gets the default from the options.
    const int resolution = info.dpi > 0 ? info.dpi : GetFrameOptions().defaultResolution;
    int type = GetSinglePageType(info.type);
    // The first page of an empty document keeps the type of its file. A page joining others must
    // be of a TIFF type: a PCX page becomes the single-page type of 6 if it has 1 bit per pixel,
    // and of 15 otherwise.
    if (m_nPageCount > 0 && !CImageFilter::IsTiffType(type)) type = GetSinglePageType(info.bitCount == 1 ? 6 : 15);
    if (!InsertPage(index + d, std::move(dib), type, resolution)) {
      Warn(kIdsNoMemoryOrDisk);
      return FALSE;
    }
    if (d == 0) {
      // The texts belong to the document, not the page. The document's first page sets all three,
      // even to empty; later files only fill gaps. If the maker is known and the model is empty, a
      // second file can add its model but not change the maker.
      const std::string texts[3] = {FieldText(info.maker), FieldText(info.software), FieldText(info.model)};
      std::string* own[3] = {&m_strMake, &m_strSoftware, &m_strModel};
      for (int t = 0; t < 3; ++t)
        if (m_nPageCount == 1 || (own[t]->empty() && !texts[t].empty())) *own[t] = texts[t];
    }
    if (d + 1 < count) {
      if (m_nPageCount >= kMaxPages) {
        ui::ShowMessage(kIdsTooManyPages, ui::MB_ICONEXCLAMATION, kMaxPages + 1);
        return FALSE;
      }
      // Otherwise colours of the previous page could remain in entries the next page does not
      // fill.
      std::memset(info.palette, 0, sizeof info.palette);
      const int result = Filters().newPage(handle, &info);
      if (result != 0) {
        if (result == FLT_ERR_TILED)
          Warn(kIdsTiled);
        else if (result == FLT_ERR_LZW)
          Warn(kIdsLzw);
        else
          Warn(info.error == FLT_ERR_HEADER || result == FLT_ERR_HEADER ? kIdsBadHeader : kIdsCannotRead);
        return FALSE;
      }
    }
    if (count > 1) bar.StepIt();
  }
  return TRUE;
}

// Returns TRUE or throws. CUserException means that the user has been told; for other exceptions
// ReadOpenFile picks the message.
BOOL CQUILLARNDoc::ReadPageLines(FLTHANDLE handle, img::CDib* dib, plat::CProgressBar* bar) {
  const int height = dib->GetHeight();
  // Bytes of a row without padding: 1 bit at 100 pixels gives (100 + 7) / 8 = 13. The product is
  // taken in 64 bits because 24 bits times 100 million pixels overflows an int.
  const int64_t fileRow = (static_cast<int64_t>(dib->GetBitCount()) * dib->GetWidth() + 7) / 8;
  const int64_t stride = dib->GetLineStride();
  const int block = ReadBlockRows(fileRow);
  if (bar) bar->SetRange(0, height, block);
  const bool fileOrder = dib->GetOrder() == 1;
  try {
    std::vector<uint8_t> fileBlock(static_cast<size_t>(block * (fileRow + 16)));
    // Zeroed, because only fileRow bytes of each stride are copied in and the padding goes to the
    // image too.
    std::vector<uint8_t> imageBlock(static_cast<size_t>(block * stride), 0);
    // An abort left from an earlier operation would cancel this read at its first block.
    ClearUserAbort();
    // A block of a wide page is a row or two: the queue is pumped by time, not per block.
    plat::Pacer pace;
    for (int row = 0; row < height;) {
      if (pace.Due()) PumpMessages();
      if (UserAbortRequested()) {
        // Lowered before the message, so that nothing running while the box is open takes the
        // document to be still reading.
        m_bReading = FALSE;
        Warn(kIdsReadCancelled);
        throw CUserException();
      }
      // At height 100 and block 32 the blocks are 32, 32, 32 and 4; the bar's step shrinks with
      // the last one so that it ends at 100.
      const int n = std::min(block, height - row);
      if (n < block && bar) bar->SetStep(n);
      unsigned done = 0;
      const int result = Filters().readFile(handle, fileBlock.data(), static_cast<unsigned>(n), &done);
      // Fewer rows than asked for count as a failure even when the result is 0.
      if (result != 0 || done != static_cast<unsigned>(n)) {
        m_bReading = FALSE;
        Warn(result == FLT_ERR_DATA ? kIdsBadCompression : kIdsCannotRead);
        throw CUserException();
      }
      // Image blocks lie bottom-up: a top-down image takes the block's rows in reverse.
      for (int i = 0; i < n; ++i) {
        // The reversal is by n, not block, so a short last block still starts at the front of the
        // buffer: with n = 4, file rows 0 to 3 land at 3, 2, 1, 0.
        const int at = fileOrder ? i : n - 1 - i;
        std::memcpy(imageBlock.data() + at * stride, fileBlock.data() + i * fileRow, static_cast<size_t>(fileRow));
      }
      // A short write means that the image could not take the rows; as bad_alloc it gets the
      // message about memory or disk in ReadOpenFile.
      if (dib->WriteLines(imageBlock.data(), n) != n) throw std::bad_alloc();
      if (bar) bar->StepIt();
      row += n;
    }
  } catch (...) {
    // ReadOpenFile shows its message before EndReading runs, so the flag has to drop here for
    // exceptions thrown without a message, such as a failed buffer allocation.
    m_bReading = FALSE;
    throw;
  }
  return TRUE;
}

// ---- writing ----------------------------------------------------------------------------------------

BOOL CQUILLARNDoc::OnSaveDocument(const std::string& path) {
  if (IsBusy()) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  // A new document has no page 1 to describe.
  if (m_nPageCount == 0) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  BusyScope busy(*this);

  // The defaults are stored in the document and stay there after the save; SavePage puts them only
  // into its job.
  if (m_strMake.empty()) m_strMake = plat::LoadText(kIdsDefaultMaker);
  if (m_strSoftware.empty()) m_strSoftware = plat::LoadText(kIdsDefaultSoftware);
  // All pages are committed before the target is opened, so a failure on the last page leaves the
  // file on disk alone.
  for (int i = 0; i < m_nPageCount; ++i) {
    if (!CommitEdits(i, TRUE)) {
      ui::ShowMessage(kIdsCannotSaveUpdate, ui::MB_OK);
      return FALSE;
    }
  }
  WriteJob job;
  for (int i = 0; i < m_nPageCount; ++i) job.pages.push_back(i);
  job.pageCount = m_nPageCount;
  job.rowProgress = m_nPageCount == 1;
  job.maker = m_strMake;
  job.software = m_strSoftware;
  job.model = m_strModel;
  if (!WritePages(path, job)) return FALSE;

  // Reached only after WritePages has closed the file successfully. The size is therefore the
  // final one, and the pages may now count as unedited.
  SetModifiedFlag(FALSE);
  m_nFileSize = GetFileSize64(path);
  for (int i = 0; i < m_nPageCount; ++i) {
    ReplacePageDib(i, nullptr, -1);
    m_pages[i].m_nEditCount = 0;
    m_pages[i].m_undo.m_bDirty = FALSE;
  }
  return TRUE;
}

// Writes a copy of the current page under the given type. Path, modified flag and edit counts stay
// as they are, since the document itself has not been saved.
BOOL CQUILLARNDoc::SavePage(int type, const std::string& path) {
  if (IsBusy() || !HasCurrentDib()) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  BusyScope busy(*this);
  WriteJob job;
  job.pages = {m_nCurrentPage};
  job.type = type;
  job.maker = m_strMake.empty() ? std::string(plat::LoadText(kIdsDefaultMaker)) : m_strMake;
  job.software = m_strSoftware.empty() ? std::string(plat::LoadText(kIdsDefaultSoftware)) : m_strSoftware;
  job.model = m_strModel;
  return WritePages(path, job);
}

// One record serves the whole job: the texts are set once, while type, size, flags and palette are
// refreshed for each page. Every early return leaves the handle to the destructor of OpenFile,
// which discards; only the Close(1) at the end commits.
BOOL CQUILLARNDoc::WritePages(const std::string& path, const WriteJob& job) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = FLT_WRITE;
  info.whiteIsZero = 1;
  info.pageCount = static_cast<int16_t>(job.pageCount);
  info.jpegQuality = GetFrameOptions().jpegQuality;
  SetField(info.path, path);
  SetField(info.maker, job.maker);
  SetField(info.software, job.software);
  SetField(info.model, job.model);

  const int pages = static_cast<int>(job.pages.size());
  const std::string label = plat::FormatText(kIdsWriting, FileNameOf(path));
  plat::CProgressBar bar;
  bar.Create(label, 100, job.rowProgress ? 0 : pages, false);

  OpenFile file;
  for (int i = 0; i < pages; ++i) {
    CPageInfo& page = GetPage(job.pages[i]);
    img::CDib* dib = page.m_pDib.get();
    if (!dib) {
      ui::ShowMessage(kIdsCannotSaveUpdate, ui::MB_OK);
      return FALSE;
    }
    if (!job.rowProgress) bar.SetText(label + plat::FormatText(kIdsPageOfPages, i + 1, pages));
    // A type in the job wins. Otherwise three pages each get the multi-page variant of their own
    // type, and a lone page keeps its type unchanged.
    const int type = job.type >= 0 ? job.type : job.pageCount >= 2 ? GetMultiPageType(page.m_nFileType) : page.m_nFileType;
    const int bottomUp = IsBitmapType(type) ? 1 : 0;
    info.type = static_cast<int16_t>(type);
    info.width = static_cast<uint32_t>(dib->GetWidth());
    info.height = static_cast<uint32_t>(dib->GetHeight());
    info.dpi = static_cast<int16_t>(page.m_nResolution);
    info.page = static_cast<int16_t>(i + 1);
    info.bitCount = static_cast<uint16_t>(dib->GetBitCount());
    info.colorCount = dib->GetHeader() ? static_cast<uint32_t>(dib->GetHeader()->GetColorCount()) : 0;
    info.flags = FLT_WRITE | (bottomUp ? FLT_BOTTOM_UP : 0);
    if (!WithinLimits(type, *dib)) {
      Warn(kIdsLimitExceeded);
      return FALSE;
    }
    std::memset(info.palette, 0, sizeof info.palette);
    // Deeper pages have no palette, and theirs goes out as zeros. The buffer has 256 entries,
    // enough for 8 bits.
    if (dib->GetBitCount() <= 8) {
      std::array<RGBQUAD, 256> palette{};
      if (!dib->GetPalette(palette.data())) {
        ui::ShowMessage(kIdsCannotSaveUpdate, ui::MB_OK);
        return FALSE;
      }
      for (int c = 0; c < 256; ++c)
        info.palette[c] = FltRgbQuad{palette[c].rgbBlue, palette[c].rgbGreen, palette[c].rgbRed, palette[c].rgbReserved};
    }
    if (i == 0) {
      // Cut to the field, the path would name another file.
      if (!FitsPathField(path)) {
        Warn(kIdsCannotCreate);
        return FALSE;
      }
      // Opened only once page 1 has passed its checks, so an unsuitable first page does not touch
      // an existing target.
      file.Reset(Filters().openFile(&info));
      if (!file.Get()) {
        Warn(info.error == FLT_ERR_MEMORY ? kIdsNoWorkMemory : kIdsCannotCreate);
        return FALSE;
      }
    } else if (Filters().newPage(file.Get(), &info) != 0) {
      Warn(kIdsCannotWrite);
      return FALSE;
    }
    try {
      // A refusal is thrown as bad_alloc to reach the handler with the memory message.
      if (!dib->BeginAccess(0, bottomUp)) throw std::bad_alloc();
      WritePageLines(file.Get(), dib, job.rowProgress ? &bar : nullptr);
      dib->EndAccess(1);
    } catch (const std::bad_alloc&) {
      // The page stays in the document after a failed write, so the handlers end the access just
      // as the normal path does.
      dib->EndAccess(1);
      Warn(kIdsNoWorkMemory);
      return FALSE;
    } catch (const CUserException&) {
      dib->EndAccess(1);
      return FALSE;
    } catch (const std::exception&) {
      dib->EndAccess(1);
      Warn(kIdsCannotWrite);
      return FALSE;
    }
    if (!job.rowProgress) bar.StepIt();
  }
  // The commit itself can fail, so the save counts as done only when this returns 0.
  if (file.Close(1) != 0) {
    Warn(kIdsCannotWrite);
    return FALSE;
  }
  return TRUE;
}

BOOL CQUILLARNDoc::WritePageLines(FLTHANDLE handle, img::CDib* dib, plat::CProgressBar* bar) {
  const int width = dib->GetWidth();
  const int height = dib->GetHeight();
  if (bar) bar->SetRange(0, height, 1);
  // The bytes that hold pixels; stride also counts the padding and is what separates rows in the
  // buffer.
  const int64_t bytes = (static_cast<int64_t>(dib->GetBitCount()) * width + 7) / 8;
  const int64_t stride = dib->GetLineStride();
  // Lines leave the image a block at a time, which costs it less than one by one, and go to the
  // filter one at a time. Blocks lie bottom-up: a top-down stream takes the block's rows in reverse.
  const int block = ReadBlockRows(stride);
  std::vector<BYTE> rows(static_cast<size_t>(block * stride));
  const bool streamOrder = dib->GetOrder() == 1;
  // At width 10 a row has 2 bytes and 10 % 8 = 2, so the mask is 0xFF << 6, cut to 0xC0: the two
  // leading pixels of the last byte survive. At a multiple of 8 the mask would be 0 and wipe eight
  // real pixels, hence the second condition.
  const bool clearTail = dib->GetBitCount() == 1 && width % 8 != 0;
  // The windows stay alive while a large page is written (the document is busy meanwhile).
  plat::Pacer pace;
  for (int y = 0; y < height;) {
    if (pace.Due()) PumpMessages();
    const int n = std::min(block, height - y);
    // The rows are copied out, so clearing the tail bits below changes the buffer and not the
    // image.
    if (dib->ReadLines(rows.data(), n) != n) {
      Warn(kIdsCannotWrite);
      throw CUserException();
    }
    for (int i = 0; i < n; ++i) {
      BYTE* row = rows.data() + (streamOrder ? i : n - 1 - i) * stride;
      // A filter codes whole bytes: bits past the width would become pixels of some formats.
      if (clearTail) row[bytes - 1] &= static_cast<BYTE>(0xFF << (8 - width % 8));
      unsigned done = 0;
      if (Filters().writeFile(handle, row, 1, &done) != 0 || done != 1) {
        Warn(kIdsCannotWrite);
        throw CUserException();
      }
      if (bar) bar->StepIt();
    }
    y += n;
  }
  return TRUE;
}

// ---- Save and Save As -------------------------------------------------------------------------------

void CQUILLARNDoc::OnFileSave() {
  if (IsBusy() || IsAnyViewBusy()) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return;
  }
  // Done before anything is written, so that edits still open in a view are part of the save.
  EndViewEdits();
  // The command is always enabled, also for a new document without pages.
  if (m_nPageCount == 0) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return;
  }
  if (!pathName_.empty()) {
    DoSave(pathName_, TRUE);
    return;
  }
  // Kept because the title may change on the way through Save As and is put back if that fails.
  const std::string title = title_;
  const CPageInfo& page1 = m_pages.front();
  // With a path set, OnFileSaveAs starts from it and offers only its stem as the name.
  pathName_ = GetFrameOptions().currentFolder +
              CImageFilter::WithExtensionOf(title_, page1.m_nFileType,
                                            page1.m_pDib ? page1.m_pDib->GetKindCode() : CImageFilter::kBilevel);
  // Left behind after a cancelled dialog, the made-up path would become the target of the next Save.
  if (!OnFileSaveAs() || IsModified()) {
    pathName_.clear();
    title_ = title;
  }
}

BOOL CQUILLARNDoc::OnFileSaveAs() {
  if (IsBusy() || IsAnyViewBusy() || m_nPageCount == 0) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  const CPageInfo& page1 = m_pages.front();
  const bool multiPage = m_nPageCount >= 2;
  // A document of several pages starts from a multi-page type: 11 if page 1 has an LSB TIFF type,
  // 10 otherwise.
  const int initialType = !multiPage ? page1.m_nFileType : CImageFilter::IsLsbTiffType(page1.m_nFileType) ? 11 : 10;
  const int kind = HasCurrentDib() ? CurrentPage().m_pDib->GetKindCode() : CImageFilter::kBilevel;

  std::string initial;
  if (!pathName_.empty()) {
    initial = pathName_;
  } else {
    initial = GetFrameOptions().currentFolder +
              CImageFilter::WithExtensionOf(title_, page1.m_nFileType,
                                            page1.m_pDib ? page1.m_pDib->GetKindCode() : CImageFilter::kBilevel);
  }
  // The dialog asks nothing itself: the name it checked is not always the one written (the type's
  // extension replaces another), so the question is asked for the name that is.
  std::string dialogName = pathName_.empty() ? FileNameOf(initial) : StemOf(initial);
  std::string dialogFolder = FolderOf(initial);
  int dialogType = initialType;
  int chosen = initialType;
  std::string name, folder;
  // Leaves with a name that is free, is a directory, or that the user agreed to overwrite. A
  // directory gets no question, as it cannot be overwritten by a file. Cancel returns before any
  // page type has changed.
  for (;;) {
    CImageFileDialog dialog(FALSE, dialogType, kind, dialogName);
    dialog.SetTitle(std::string(plat::LoadText(kIdsSaveAsTitle)));
    dialog.SetInitialFolder(dialogFolder);
    dialog.SetOverwritePrompt(false);
    if (dialog.DoModal() != ui::IDOK) return FALSE;
    chosen = dialog.GetCurrentType();
    CImageFilter list;
    int count = 0;
    list.BuildList(0, &count, kind, FALSE, multiPage ? TRUE : FALSE);
    name = FileNameOf(dialog.GetPathName());
    list.ChangeExtension(name, chosen);
    folder = FolderOf(dialog.GetPathName());
    // With an error code the file system queries report failure through it instead of throwing.
    std::error_code ec;
    const std::filesystem::path target(folder + name);
    if (!std::filesystem::exists(target, ec) || std::filesystem::is_directory(target, ec) ||
        ui::ShowMessage(kIdsAlreadyExists, ui::MB_YESNO | ui::MB_ICONEXCLAMATION, name) == ui::IDYES)
      break;
    // No: back to the dialog, with the name it would have written.
    dialogName = name;
    dialogFolder = folder;
    dialogType = chosen;
  }

  const bool changed = chosen != initialType;
  auto setTypes = [&](int type) {
    if (multiPage)
      ChangeAllPagesType(type);
    else
      CurrentPage().m_nFileType = type;
  };
  // The type must be in the page records before the save, because WritePages takes it from
  // m_nFileType; a failed save puts the initial type back.
  if (changed) setTypes(chosen);
  if (DoSave(folder + name, TRUE)) {
    // Only a successful save changes the folder that later dialogs start from.
    GetFrameOptions().currentFolder = folder;
    return TRUE;
  }
  if (changed) setTypes(initialType);
  return FALSE;
}

}  // namespace kelda
