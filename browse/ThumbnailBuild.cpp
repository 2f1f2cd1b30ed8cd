// Building thumbnails from the files: through the filter dispatcher's functions, in blocks of rows
// that the reducers take on the fly, so no full-size image is ever held.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>
#include <new>
#include <vector>

#include "app/FilterApi.h"
#include "app/ImageFilter.h"
#include "app/PageImage.h"
#include "browse/BmpThumbnail.h"
#include "browse/BrowseIds.h"
#include "browse/Thumbnail.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Pump.h"

namespace browse {

// Fills the record for page 1 of the path; false when the type is unknown or the path does not fit.
bool PrepareFileInfo(const std::string& path, FltFileInfo& info) {
  // Clearing the record first matters beyond its defaults: the path is copied without a
  // terminating zero, and the cleared bytes after it supply one. On a false return the record
  // holds no path and must not go to the filters.
  info = FltFileInfo{};
  const int type = kelda::CImageFilter(1).GetTypeFromPath(path);
  if (type < 0 || !kelda::FitsPathField(path)) return false;
  info.size = FLT_INFO_SIZE;
  info.flags = 0;
  info.page = 1;
  std::memcpy(info.path, path.data(), path.size());
  info.type = static_cast<int16_t>(type);
  return true;
}

namespace {

using kelda::Filters;

// An 8-bit file counts as grey when either IsGreyRamp test accepts its palette, otherwise as a
// palette picture. A depth other than 1 or 8 falls through to colour, so callers that accept just
// 1, 8 and 24 bits check the depth themselves.
int ColorKindOf(const FltFileInfo& info) {
  if (info.bitCount == 1) return kKindMono;
  if (info.bitCount == 8)
    return kelda::IsGreyRamp(info, false) || kelda::IsGreyRamp(info, true) ? kKindGrey : kKindPalette;
  return kKindColor;
}

// The upper bound keeps the unsigned sizes within a signed 32-bit int, so the casts in TakeInfo
// and Build cannot turn negative; the lower bound keeps height usable as a divisor in the progress
// percentage.
bool UsableSize(const FltFileInfo& info) {
  return info.width >= 1 && info.height >= 1 && info.width <= 0x7FFFFFFFu && info.height <= 0x7FFFFFFFu;
}

// Build refuses these types once the file is open, so they get no reduced thumbnail.
// CreatePlaceholder does not ask.
bool Excluded(int type) { return type == FLT_TYPE_IGR || type == FLT_TYPE_IGR_RLE || type == FLT_TYPE_IGR_RLE2; }

// Runs before the rows are read, so a build that fails later leaves the new path and sizes in the
// thumbnail even though its bitmaps are deleted. A resolution of 0 or less becomes 400.
void TakeInfo(CThumbnail& t, const std::string& path, const FltFileInfo& info) {
  t.SetPath(path);
  t.m_nWidth = static_cast<int32_t>(info.width);
  t.m_nHeight = static_cast<int32_t>(info.height);
  t.m_nBitDepth = info.bitCount;
  t.m_nResolution = info.dpi > 0 ? info.dpi : CThumbnail::kDefaultResolution;
  t.m_nColorKind = ColorKindOf(info);
}

// A bitmap of the size, drawn from the reducer or black without one.
plat::UniqueBitmap MakeBitmap(int width, int height, CBmpThumbnail* reducer) {
  // Locals are destroyed in reverse order, so the selection is undone before its memory context
  // goes. A null result means the context or the bitmap could not be made; a null reducer is no
  // failure and gives a black picture.
  const plat::UniqueDC screen(plat::GetDC(nullptr));
  const plat::UniqueDC dc(plat::CreateCompatibleDC(screen.get()));
  if (!dc) return nullptr;
  plat::UniqueBitmap bitmap(plat::CreateCompatibleBitmap(screen.get(), width, height));
  if (!bitmap) return nullptr;
  plat::CSelectBitmap select(dc.get(), bitmap.get());
  const RECT whole{0, 0, width, height};
  if (reducer)
    reducer->Draw(dc.get(), whole);
  else
    plat::FillRect(dc.get(), &whole, RGB(0, 0, 0));
  return bitmap;
}

plat::UniqueBitmap MakeBox(bool crossed) {
  const int side = CThumbnail::kCellSide;
  const plat::UniqueDC screen(plat::GetDC(nullptr));
  const plat::UniqueDC dc(plat::CreateCompatibleDC(screen.get()));
  if (!dc) return nullptr;
  plat::UniqueBitmap bitmap(plat::CreateCompatibleBitmap(screen.get(), side, side));
  if (!bitmap) return nullptr;
  plat::CSelectBitmap select(dc.get(), bitmap.get());
  const RECT whole{0, 0, side, side};
  plat::FillRect(dc.get(), &whole, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  if (crossed) {
    // A pen two pixels wide: each diagonal and its neighbour.
    for (int d = 0; d < 2; ++d) {
      // With a side of 160 the first diagonal runs from (0,0) towards (160,160) and its neighbour
      // from (1,0) towards (161,160).
      plat::DrawLine(dc.get(), d, 0, side + d, side, RGB(0, 0, 0), plat::R2_COPYPEN);
      // The mirrored pair starts at (159,0) and (158,0) and heads for x = -1 and -2 at y = 160,
      // which keeps the slope at exactly one pixel per row.
      plat::DrawLine(dc.get(), side - 1 - d, 0, -1 - d, side, RGB(0, 0, 0), plat::R2_COPYPEN);
    }
  }
  return bitmap;
}

// One thumbnail the pass over the file makes: the reducer's size and emphasis, and which bitmaps.
struct Job {
  // Not owned. It is null in CreateWithRecord when there is no second thumbnail, and such a job is
  // never put in the list.
  CThumbnail* thumbnail;
  RECT reduced;   // the reducer's rectangle
  bool display;   // also a display bitmap, of the display rectangle's size
  int emphasis;
  CBmpThumbnail reducer;
};

// Reads every row of the open file into the jobs' reducers and makes their bitmaps.
BOOL ReduceFile(FLTHANDLE handle, const FltFileInfo& info, std::vector<Job*>& jobs, UINT message,
                const std::string& name) {
  // One-bit files ignore the record's palette: 0 is white and 1 is black. Otherwise the entries
  // are copied field by field into RGBQUAD's order of blue, green, red. A 24-bit file gets no
  // palette at all, as Init is then passed null.
  std::array<RGBQUAD, 256> palette{};
  if (info.bitCount == 1) {
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
  } else {
    for (int i = 0; i < 256; ++i)
      palette[i] = RGBQUAD{info.palette[i].blue, info.palette[i].green, info.palette[i].red, 0};
  }
  const int width = static_cast<int>(info.width);
  const int height = static_cast<int>(info.height);
  // Each reducer is set up before the first read, because the rows come past once and are fed to
  // the jobs together.
  for (Job* job : jobs) {
    const RECT& r = job->reduced;
    if (!job->reducer.Init(width, height, r.right - r.left, r.bottom - r.top,
                           info.bitCount == 24 ? nullptr : palette.data(), info.bitCount, job->emphasis))
      return FALSE;
  }
  // File rows are packed to whole bytes without further padding: 10 pixels take (10 + 7) / 8 = 2
  // bytes at 1 bit and (240 + 7) / 8 = 30 bytes at 24 bits. The same figure is the row step given
  // to AddLines.
  const int64_t rowBytes = (int64_t{info.bitCount} * width + 7) / 8;
  const int block = kelda::ReadBlockRows(rowBytes);
  // Each slot as long as a file row: a reduced row would be shorter.
  std::vector<BYTE> rows(static_cast<size_t>(block * rowBytes));
  plat::CProgressBar bar(plat::FormatText(message, name), 100, 100, false);
  int shown = 0;
  for (int row = 0; row < height;) {
    // Messages are handled between blocks so that Escape can be noticed; an abort then ends the
    // build like a read error, and the caller deletes the bitmaps.
    ui::PumpPending(ui::AbortOnEscape);
    if (ui::UserAbort()) return FALSE;
    // The last block may be short. With 3000 rows and blocks of 700 the final pass asks for 200,
    // and getting fewer rows than asked counts as failure.
    const int n = std::min(block, height - row);
    unsigned done = 0;
    if (Filters().readFile(handle, rows.data(), static_cast<unsigned>(n), &done) != 0 ||
        done != static_cast<unsigned>(n))
      return FALSE;
    for (Job* job : jobs)
      if (!job->reducer.AddLines(rows.data(), n, rowBytes)) return FALSE;
    row += n;
    // The bar moves by differences, so the last position is remembered. For 3000 rows in blocks of
    // 700 the percentages are 23, 46, 70, 93 and 100, and the steps 23, 23, 24, 23 and 7. The
    // 64-bit product keeps tall images from overflowing.
    const int percent = static_cast<int>(int64_t{row} * 100 / height);
    bar.OffsetPos(percent - shown);
    shown = percent;
  }
  return TRUE;
}

// The rectangles follow from the size the open reads, before any row is reduced.
using Place = std::function<void(int width, int height)>;

// Opens the file once and serves the jobs from that single pass. The order is fixed: the open
// yields the size, place turns it into rectangles, and ReduceFile needs those for its reducers. On
// failure some jobs may already have bitmaps, so the callers delete them. The list must not be
// empty, since the first job names the file in the progress text.
BOOL Build(const std::string& path, std::vector<Job*> jobs, UINT message, const Place& place) {
  FltFileInfo info;
  if (!PrepareFileInfo(path, info)) return FALSE;
  FLTHANDLE handle = Filters().openFile(&info);
  if (!handle) return FALSE;
  struct Close {
    // A reference, not a copy: setting the handle to null after the explicit close also disarms
    // this guard, so the file is closed once on each path.
    FLTHANDLE& h;
    ~Close() {
      if (h) Filters().closeFile(h, 1);
    }
  } close{handle};
  if (Excluded(info.type) || !UsableSize(info) ||
      (info.bitCount != 1 && info.bitCount != 8 && info.bitCount != 24))
    return FALSE;
  for (Job* job : jobs) TakeInfo(*job->thumbnail, path, info);
  place(static_cast<int>(info.width), static_cast<int>(info.height));
  try {
    const bool read = ReduceFile(handle, info, jobs, message, jobs.front()->thumbnail->GetFileName()) != FALSE;
    if (!read) return FALSE;
    // The file is closed before the bitmaps are made, as the reducers already hold what is needed.
    Filters().closeFile(std::exchange(handle, nullptr), 1);
    for (Job* job : jobs) {
      CThumbnail& t = *job->thumbnail;
      // A reducer that cannot finish does not fail the build; its bitmaps are made black instead.
      const bool finished = job->reducer.Finish() != FALSE;
      CBmpThumbnail* from = finished ? &job->reducer : nullptr;
      plat::UniqueBitmap cell = MakeBitmap(t.m_rcCell.right - t.m_rcCell.left, t.m_rcCell.bottom - t.m_rcCell.top, from);
      if (!cell) return FALSE;
      plat::UniqueBitmap display;
      if (job->display) {
        display = MakeBitmap(t.m_rcDisplay.right - t.m_rcDisplay.left, t.m_rcDisplay.bottom - t.m_rcDisplay.top, from);
        if (!display) return FALSE;
      }
      t.SetBitmaps(std::move(cell), std::move(display));
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL CThumbnail::Create(const std::string& path, int displaySide, int emphasis, UINT progressMessage) {
  DeleteBitmaps();
  // One reduction to the cell's size feeds both bitmaps. A display side of 160 needs no second
  // one, and both rectangles are then the same.
  Job job{this, {}, displaySide != kCellSide, emphasis, {}};
  const Place place = [&](int w, int h) {
    m_rcCell = FitToSquare(w, h, kCellSide);
    m_rcDisplay = displaySide == kCellSide ? m_rcCell : FitToSquare(w, h, displaySide);
    job.reduced = m_rcCell;
  };
  if (!Build(path, {&job}, progressMessage, place)) {
    DeleteBitmaps();
    return FALSE;
  }
  m_bFinal = TRUE;
  m_bPlaceholder = FALSE;
  infoPending_ = false;
  return TRUE;
}

// Makes this thumbnail at displaySide and, from the same reading of the file, the 160-pixel record
// for other, which may be null. Here the picture sits in the cell slot whatever its side, both
// rectangles are equal and no display bitmap is made.
BOOL CThumbnail::CreateWithRecord(const std::string& path, int displaySide, int emphasis, CThumbnail* other,
                                  int otherSide, int otherEmphasis) {
  DeleteBitmaps();
  if (other) other->DeleteBitmaps();
  // Clears an earlier Escape, which would otherwise stop ReduceFile before its first block.
  ui::SetUserAbort(false);
  Job mine{this, {}, false, emphasis, {}};
  Job theirs{other, {}, other && otherSide != kCellSide, otherEmphasis, {}};
  std::vector<Job*> jobs{&mine};
  if (other) jobs.push_back(&theirs);
  const Place place = [&](int w, int h) {
    m_rcCell = m_rcDisplay = FitToSquare(w, h, displaySide);
    mine.reduced = m_rcCell;
    if (!other) return;
    other->m_rcCell = FitToSquare(w, h, kCellSide);
    other->m_rcDisplay = otherSide == kCellSide ? other->m_rcCell : FitToSquare(w, h, otherSide);
    theirs.reduced = other->m_rcCell;
  };
  if (!Build(path, jobs, kIdsMakingPreview, place)) {
    DeleteBitmaps();
    if (other) other->DeleteBitmaps();
    return FALSE;
  }
  m_bPlaceholder = FALSE;
  infoPending_ = false;
  if (other) {
    other->m_bFinal = TRUE;
    other->m_bPlaceholder = FALSE;
    other->infoPending_ = false;
  }
  return TRUE;
}

BOOL CThumbnail::CreatePlaceholder(const std::string& path, int displaySide) {
  DeleteBitmaps();
  struct stat st {};
  const bool opened = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (opened) m_nTimeStamp = static_cast<int64_t>(st.st_mtime);
  FltFileInfo info;
  SetPath(path);
  m_rcCell = m_rcDisplay = RECT{0, 0, kCellSide, kCellSide};
  m_bPlaceholder = TRUE;
  infoPending_ = false;
  // The tests run in order and stop at the first failure, so the filter is asked just for a
  // regular file of known type.
  if (!opened || !PrepareFileInfo(path, info) || Filters().getFileInfo(&info) != 0 || !UsableSize(info)) {
    // Unreadable: a crossed box that is final.
    m_nWidth = m_nHeight = kCellSide;
    m_nBitDepth = 1;
    m_nResolution = kDefaultResolution;
    m_nColorKind = kKindMono;
    m_bFinal = TRUE;
  } else {
    // A readable file of another depth gets no box: the call fails with the bitmaps already
    // deleted.
    if (info.bitCount != 1 && info.bitCount != 8 && info.bitCount != 24) return FALSE;
    TakeInfo(*this, path, info);
    m_bFinal = FALSE;
  }
  try {
    plat::UniqueBitmap cell = MakeBox(m_bFinal != FALSE);
    if (!cell) return FALSE;
    plat::UniqueBitmap display;
    if (displaySide != kCellSide) {
      display = MakeBox(m_bFinal != FALSE);
      if (!display) return FALSE;
    }
    SetBitmaps(std::move(cell), std::move(display));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

void CThumbnail::ReadImageInfo() {
  // Cleared before the attempt, so a file that cannot be read is tried once and the stored values
  // stay in use.
  infoPending_ = false;
  FltFileInfo info;
  if (!PrepareFileInfo(m_strPath, info) || Filters().getFileInfo(&info) != 0) return;
  m_nBitDepth = info.bitCount;
  m_nColorKind = ColorKindOf(info);
}

int CThumbnail::GetBitDepth() {
  if (infoPending_) ReadImageInfo();
  return m_nBitDepth;
}

int CThumbnail::GetColorKind() {
  if (infoPending_) ReadImageInfo();
  return m_nColorKind;
}

}  // namespace browse
