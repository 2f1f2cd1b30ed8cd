/*
 * Holds the thumbnails of one folder, taking them from the folder's cache where it can and making
 * them from the image files otherwise. Opening empties the document, takes the settings, reads the
 * cache, lists the files and selects the first one, and only then renews the preview; saving
 * writes the list back to the cache. Opening and preview making run inside a BusyScope, whose flag
 * keeps them from starting within each other. ReadImage stands apart and reads a page of an
 * already opened file into a full image, block by block.
 */
#include "browse/BrowseDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "app/FilterApi.h"
#include "app/FrameOptions.h"
#include "app/ImageFilter.h"
#include "app/PageImage.h"
#include "browse/BrowseIds.h"
#include "image/Dib.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Pump.h"

namespace browse {

namespace {

// Sizes other than 80, 120 and 160 fall back to 80, so a setting of 100 gives 80.
int ThumbnailSizeSetting() {
  const int size = kelda::GetFrameOptions().thumbnailSize;
  return size == 80 || size == 120 || size == 160 ? size : 80;
}

bool IsBitmapType(int type) { return type == FLT_TYPE_BMP || type == FLT_TYPE_BMP_RLE8; }


}  // namespace

// The flag is raised only when the guard was obtained, so a nested scope that failed to get it
// leaves the outer scope's flag alone at both ends.
CBrowseDoc::BusyScope::BusyScope(CBrowseDoc& doc) : doc_(doc), guard_(doc) {
  if (guard_.Held()) doc_.m_bBusy = TRUE;
}

// The body runs before guard_ is destroyed, so the flag drops while the guard is still held.
CBrowseDoc::BusyScope::~BusyScope() {
  if (guard_.Held()) doc_.m_bBusy = FALSE;
}

CBrowseDoc::CBrowseDoc() { TakeFrameSettings(); }

CBrowseDoc::~CBrowseDoc() {
  for (CThumbnail& t : m_aThumbnails) t.DeleteBitmaps();
  m_thumbPreview.DeleteBitmaps();
}

const ui::CommandMap& CBrowseDoc::Commands() const {
  using D = CBrowseDoc;
  static const ui::CommandMap map(ui::Document::Commands(), {
      ui::On<D>(kIdThumbnailClose, &D::OnThumbnailClose),
  });
  return map;
}

void CBrowseDoc::OnThumbnailClose() { OnCloseDocument(); }

// Cell sizes follow from the thumbnail size and must be set together with it: with gaps of 10 and
// size 80 a cell is 118 wide and 143 high.
void CBrowseDoc::TakeFrameSettings() {
  m_nThumbnailSize = ThumbnailSizeSetting();
  m_nEmphasis = kelda::GetFrameOptions().thumbnailPromote;
  m_nCellWidth = m_nGapX + m_nThumbnailSize + 28;
  m_nCellHeight = m_nGapY + m_nThumbnailSize + 53;
}

void CBrowseDoc::DeleteContents() {
  m_strFolder.clear();
  m_nCurrent = 0;
  m_nSelected = 0;
  for (CThumbnail& t : m_aThumbnails) t.DeleteBitmaps();
  m_aThumbnails.clear();
}

bool CBrowseDoc::OnOpenDocument(const std::string& path) {
  // A nested open while a folder is read would pull the array from under the listing.
  if (IsBusy()) return false;
  DeleteContents();
  if (path.empty()) return true;
  {
    BusyScope busy(*this);
    // Must come before ReadCache, which passes on the emphasis and thumbnail size set here.
    TakeFrameSettings();
    const plat::FindData folder = plat::FindPath(path);
    if (folder.attributes != 0 && folder.IsDirectory()) {
      // ReadCache and ListFolder both work from this member, so it is set before either runs.
      m_strFolder = path;
      std::string prefix = path;
      // The path is known not to be empty here, so back() is valid; "/pics" becomes "/pics/", and
      // "/pics/" stays as it is.
      if (prefix.back() != '/') prefix += '/';
      CThumbnailCache cache;
      // A folder path the header cannot hold has no cache.
      if (CThumbnailCache::FolderFits(path)) ReadCache(CThumbnailCache::PathFor(path), cache);
      ListFolder(prefix, cache);
      if (!m_aThumbnails.empty()) {
        ClearSelection();
        SelectThumbnail(0, TRUE);
        m_nCurrent = 0;
      }
      cache.Clear();
    }
  }
  // Has to follow the end of the busy scope, since UpdatePreview returns at once while m_bBusy is
  // set.
  UpdatePreview();
  return true;
}

void CBrowseDoc::ListFolder(const std::string& prefix, CThumbnailCache& cache) {
  std::vector<plat::FindData> entries;
  if (!plat::ListFolder(m_strFolder, entries)) return;
  const kelda::CImageFilter types(1);
  // An abort left over from an earlier step would otherwise end the listing at its first entry.
  ui::SetUserAbort(false);
  for (const plat::FindData& entry : entries) {
    // Stopping keeps the thumbnails gathered so far.
    if (ui::UserAbort()) break;
    if (entry.attributes == 0 || entry.IsDirectory()) continue;
    const std::string full = prefix + entry.name;
    if (types.GetTypeFromPath(full) < 0) continue;
    const int found = FindCachedThumbnail(entry, cache);
    if (found >= 0) {
      CThumbnail t = cache.Entries()[static_cast<size_t>(found)];
      t.SetPath(full);
      t.m_bFinal = TRUE;
      // The cache stores no depth or colour kind: read from the file when asked.
      t.DeferImageInfo();
      m_aThumbnails.push_back(std::move(t));
      continue;
    }
    CThumbnail t;
    // A file whose thumbnail cannot be made is left out of the list, and the listing goes on.
    if (!t.Create(full, m_nThumbnailSize, m_nEmphasis, kIdsMakingThumbnail)) continue;
    t.m_nFileSize = entry.SizeLow();
    t.SetFileTime(entry.lastWrite);
    try {
      m_aThumbnails.push_back(std::move(t));
    } catch (const std::bad_alloc&) {
      // When the array cannot grow, the exception comes before t is moved from, so t still owns
      // its bitmaps and has to release them here.
      t.DeleteBitmaps();
      break;
    }
  }
}

bool CBrowseDoc::OnSaveDocument(const std::string&) {
  if (m_strFolder.empty() || !CThumbnailCache::FolderFits(m_strFolder)) return true;
  const std::string cachePath = CThumbnailCache::PathFor(m_strFolder);
  if (!m_aThumbnails.empty()) return WriteCache(cachePath) != FALSE;
  struct stat st {};
  // lstat does not follow links, so only a regular file at the cache path is removed, not a link
  // or a folder. A failed removal is not reported.
  if (::lstat(cachePath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(cachePath.c_str());
  return true;
}

// The cache is saved first so that listing again can find the present thumbnails there instead of
// making them anew.
BOOL CBrowseDoc::Refresh() {
  if (m_strFolder.empty()) return TRUE;
  if (!OnSaveDocument({})) return FALSE;
  // A copy is needed: OnOpenDocument takes its path by reference and clears m_strFolder before
  // using it.
  const std::string folder = m_strFolder;
  return OnOpenDocument(folder) ? TRUE : FALSE;
}

BOOL CBrowseDoc::ReadCache(const std::string& cachePath, CThumbnailCache& cache) {
  return cache.Read(cachePath, m_strFolder, m_nEmphasis, m_nThumbnailSize);
}

BOOL CBrowseDoc::WriteCache(const std::string& cachePath) {
  return CThumbnailCache::Write(cachePath, m_strFolder, m_nEmphasis, m_aThumbnails);
}

int CBrowseDoc::FindCachedThumbnail(const plat::FindData& entry, CThumbnailCache& cache) {
  return cache.Find(entry);
}

void CBrowseDoc::SelectThumbnail(int index, BOOL flag) {
  if (index < 0 || index >= static_cast<int>(m_aThumbnails.size())) return;
  m_aThumbnails[static_cast<size_t>(index)].m_bSelected = flag;
  m_nSelected += flag ? 1 : -1;
}

void CBrowseDoc::ClearSelection() {
  for (CThumbnail& t : m_aThumbnails) t.m_bSelected = FALSE;
  m_nSelected = 0;
}

BOOL CBrowseDoc::IsSelected(int index) const {
  if (index < 0 || index >= static_cast<int>(m_aThumbnails.size())) return FALSE;
  return m_aThumbnails[static_cast<size_t>(index)].m_bSelected;
}

// While busy, or when the pane is under 10 in either direction, the previous preview stays as it
// was. Past that check it counts as not ready until a new one is made.
void CBrowseDoc::UpdatePreview() {
  if (m_bBusy || m_nPreviewWidth < 10 || m_nPreviewHeight < 10) return;
  m_bPreviewReady = FALSE;
  m_nPreviewIndex = -1;
  if (!kelda::GetFrameOptions().thumbnailPreview || m_nSelected <= 0) return;
  BusyScope busy(*this);
  if (!busy.Held()) return;
  m_nEmphasis = kelda::GetFrameOptions().thumbnailPromote;
  if (m_nCurrent < 0 || m_nCurrent >= static_cast<int>(m_aThumbnails.size())) return;
  m_thumbPreview.DeleteBitmaps();
  const std::string path = m_aThumbnails[static_cast<size_t>(m_nCurrent)].GetPath();
  // The placeholder is tried only when the picture itself cannot be made; if both fail,
  // GetPreviewThumbnail keeps returning FALSE.
  if (m_thumbPreview.CreateWithRecord(path, kPreviewSide, m_nEmphasis, nullptr, 0, 0) ||
      m_thumbPreview.CreatePlaceholder(path, kPreviewSide)) {
    m_bPreviewReady = TRUE;
    m_nPreviewIndex = m_nCurrent;
  }
}

BOOL CBrowseDoc::GetPreviewThumbnail(CThumbnail& out) const {
  if (!m_bPreviewReady) return FALSE;
  out = m_thumbPreview;
  return TRUE;
}

// Reads on from wherever the handle stands, so info must describe that page. The index only has to
// be valid and gives the name shown on the progress bar. TRUE with a null image means failure,
// FALSE means the user stopped.
BOOL CBrowseDoc::ReadImage(FltFileInfo& info, FLTHANDLE handle, int index, std::unique_ptr<img::CDib>& image) {
  image.reset();
  if (index < 0 || index >= static_cast<int>(m_aThumbnails.size()) || !handle) return TRUE;
  if (info.width < 1 || info.height < 1 || (info.bitCount != 1 && info.bitCount != 8 && info.bitCount != 24))
    return TRUE;
  const bool fileOrder = IsBitmapType(info.type);
  std::unique_ptr<img::CDib> dib;
  try {
    dib = kelda::CreatePageImage(info, 0, 0, fileOrder ? 1 : 0);
  } catch (const std::exception&) {
    return TRUE;
  }
  const int height = dib->GetHeight();
  // File rows are packed to whole bytes, so 100 pixels at 1 bit take 13 bytes. The image stride is
  // kept apart, as the two lengths may differ.
  const int64_t fileRow = (int64_t{dib->GetBitCount()} * dib->GetWidth() + 7) / 8;
  const int64_t stride = dib->GetLineStride();
  const int block = kelda::ReadBlockRows(fileRow);
  const std::string name = m_aThumbnails[static_cast<size_t>(index)].GetFileName();
  ui::SetUserAbort(false);
  plat::CProgressBar bar(plat::FormatText(kIdsReadingFile, name), 100, height, false);
  bar.SetRange(0, height, block);
  try {
    std::vector<uint8_t> fileBlock(static_cast<size_t>(block * fileRow));
    std::vector<uint8_t> imageBlock(static_cast<size_t>(block * stride), 0);
    for (int row = 0; row < height;) {
      // Pending input is handled before each block, which is how Escape gets noticed during the
      // loop.
      ui::PumpPending(ui::AbortOnEscape);
      if (ui::UserAbort()) {
        dib->EndAccess(0);
        return FALSE;
      }
      const int n = std::min(block, height - row);
      unsigned done = 0;
      if (kelda::Filters().readFile(handle, fileBlock.data(), static_cast<unsigned>(n), &done) != 0 ||
          done != static_cast<unsigned>(n)) {
        dib->EndAccess(0);
        return TRUE;
      }
      // Image blocks lie bottom-up: rows of a top-down file go in reversed within the block.
      for (int i = 0; i < n; ++i) {
        // In a block of 4, top-down rows 0, 1, 2, 3 go to places 3, 2, 1, 0; a shorter last block
        // is reversed within its own n rows.
        const int at = fileOrder ? i : n - 1 - i;
        std::memcpy(imageBlock.data() + at * stride, fileBlock.data() + i * fileRow, static_cast<size_t>(fileRow));
      }
      if (dib->WriteLines(imageBlock.data(), n) != n) {
        dib->EndAccess(0);
        return TRUE;
      }
      // The last block may be shorter: 100 rows in blocks of 32 step by 32 three times, then by 4.
      if (n < block) bar.SetStep(n);
      bar.StepIt();
      row += n;
    }
    dib->EndAccess(1);
  } catch (const std::exception&) {
    return TRUE;
  }
  // Handed over only once every row is written, so the caller never receives a partial image.
  image = std::move(dib);
  return TRUE;
}

}  // namespace browse
