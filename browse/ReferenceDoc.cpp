/*
 * Holds the files found by a search as a document of thumbnails, gathered from many folders
 * instead of one. Hits are added as paths, then loading gives each a placeholder and replaces
 * these in display order with finished thumbnails, taken from the folder's cache file when it has
 * a match and otherwise made from the picture. Hits and thumbnails are parallel lists sharing one
 * index, which the display order, the selection and the preview also use. A busy scope keeps
 * loading and previewing from overlapping, and a close asked for during a search is only noted.
 */
#include "browse/ReferenceDoc.h"

#include <sys/stat.h>

#include <utility>

#include "app/FrameOptions.h"
#include "app/ImageFilter.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Pump.h"

namespace browse {

namespace {

// Keeps the final slash: "/a/b.jpg" gives "/a/", and a path without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

CReferenceDoc::CReferenceDoc() = default;

CReferenceDoc::~CReferenceDoc() { ForgetCaches(); }

bool CReferenceDoc::OnSaveDocument(const std::string&) { return true; }

bool CReferenceDoc::OnOpenDocument(const std::string&) {
  if (IsBusy()) return false;
  DeleteContents();
  return true;
}

bool CReferenceDoc::CanCloseFrame(ui::MdiChild* frame) {
  if (m_bSearching) {
    m_bCloseRequested = true;
    return false;
  }
  return CBrowseDoc::CanCloseFrame(frame);
}

void CReferenceDoc::OnCloseDocument() {
  if (m_bSearching) {
    m_bCloseRequested = true;
    return;
  }
  CBrowseDoc::OnCloseDocument();
}

void CReferenceDoc::AddHitPath(const std::string& path) { m_aHits.push_back({path, 0}); }

BOOL CReferenceDoc::GetHitPath(int index, std::string& path) const {
  if (index < 0 || index >= static_cast<int>(m_aHits.size())) return FALSE;
  path = m_aHits[static_cast<size_t>(index)].path;
  return TRUE;
}

// The thumbnails are not touched here. LoadHits makes placeholders only when that list is empty,
// so it must be emptied as well before new hits are loaded.
void CReferenceDoc::ClearHits() {
  m_aHits.clear();
  m_aDisplayOrder.clear();
  m_nShownCount = 0;
  ForgetCaches();
}

void CReferenceDoc::GetHitName(std::string& text, const std::string& path, BOOL whole) {
  if (whole) {
    text = path;
    return;
  }
  const size_t slash = path.rfind('/');
  text = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns FALSE when the document is already busy or a placeholder could not be made. In the
// second case the thumbnail list ends short of the hits, but the rest of the load still runs, and
// BuildHitThumbnail refuses rows beyond either list.
BOOL CReferenceDoc::LoadHits(BOOL placeholdersOnly) {
  BOOL result = TRUE;
  {
    BusyScope busy(*this);
    if (!busy.Held()) return FALSE;
    TakeFrameSettings();
    if (m_aThumbnails.empty() && !m_aHits.empty()) {
      plat::CProgressBar bar(std::string(plat::LoadText(kIdsMakingPlaceholders)), 100, static_cast<int>(m_aHits.size()), false);
      bar.SetRange(0, static_cast<int>(m_aHits.size()), 1);
      for (const REFERENCE_PATH& hit : m_aHits) {
        CThumbnail t;
        if (!t.CreatePlaceholder(hit.path, m_nThumbnailSize)) {
          result = FALSE;
          break;
        }
        m_aThumbnails.push_back(std::move(t));
        bar.StepIt();
      }
    }
    ui::SetUserAbort(false);
    if (!placeholdersOnly) {
      // Each folder's cache is read once for the whole pass.
      inPass_ = true;
      for (const int row : m_aDisplayOrder) {
        ui::PumpPending(ui::AbortOnEscape);
        // Escape ends the pass but not the load: rows not reached keep their placeholders, and the
        // first row is still selected below.
        if (ui::UserAbort()) break;
        BuildHitThumbnail(row);
      }
      inPass_ = false;
      ForgetCaches();
    }
    if (!m_aDisplayOrder.empty() && m_nSelected <= 0) {
      const int first = m_aDisplayOrder.front();
      SelectThumbnail(first, TRUE);
      m_nCurrent = first;
    }
  }
  // Outside the block on purpose: UpdatePreview returns at once while the document is busy and
  // needs the busy scope for itself.
  UpdatePreview();
  return result;
}

// Gives the folder's cache, or null when there is none to use. The result points into caches_, so
// it is valid only until the slot is replaced or ForgetCaches runs. m_strFolder must already name
// the folder, since the reader compares it with the one stored in the file.
CThumbnailCache* CReferenceDoc::CacheFor(const std::string& folder) {
  const std::string cachePath = CThumbnailCache::PathFor(folder);
  struct stat st {};
  const bool present = ::stat(cachePath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::unique_ptr<FolderCache>& slot = caches_[folder];
  // The file's size and modification time, to the nanosecond, decide whether the slot is still
  // current. A failed read is remembered too, so a bad cache file is not read again for every hit
  // in its folder.
  if (slot && present && slot->size == st.st_size && slot->mtime == st.st_mtim.tv_sec &&
      slot->mtimeNs == st.st_mtim.tv_nsec)
    return slot->valid ? &slot->cache : nullptr;
  if (slot) slot->cache.Clear();
  slot = std::make_unique<FolderCache>();
  if (!present || !CThumbnailCache::FolderFits(folder)) return nullptr;
  slot->size = st.st_size;
  slot->mtime = st.st_mtim.tv_sec;
  slot->mtimeNs = st.st_mtim.tv_nsec;
  slot->valid = ReadCache(cachePath, slot->cache) != FALSE;
  return slot->valid ? &slot->cache : nullptr;
}

void CReferenceDoc::ForgetCaches() {
  for (auto& [folder, slot] : caches_)
    if (slot) slot->cache.Clear();
  caches_.clear();
}

// The selection belongs to the place in the list, not to the entry, so it is read before the old
// entry is overwritten and any flag brought by the new one is cleared. The index must be valid;
// callers check it.
void CReferenceDoc::ReplaceEntry(int index, CThumbnail&& entry) {
  CThumbnail& place = m_aThumbnails[static_cast<size_t>(index)];
  const BOOL selected = place.m_bSelected;
  place.DeleteBitmaps();
  place = std::move(entry);
  place.m_bSelected = FALSE;
  if (selected) {
    // Deselecting the new entry and selecting it again restores the flag; the count stays.
    SelectThumbnail(index, FALSE);
    SelectThumbnail(index, TRUE);
  }
}

// FALSE means a bad index, or that neither a thumbnail nor a placeholder could be made. A file
// that is gone or of an unsupported type keeps its present entry and still gives TRUE, so a pass
// goes on.
BOOL CReferenceDoc::BuildHitThumbnail(int index) {
  ui::SetUserAbort(false);
  if (index < 0 || index >= static_cast<int>(m_aThumbnails.size()) ||
      index >= static_cast<int>(m_aHits.size()))
    return FALSE;
  if (m_aThumbnails[static_cast<size_t>(index)].m_bFinal) return TRUE;
  const std::string path = m_aHits[static_cast<size_t>(index)].path;
  std::string name;
  GetHitName(name, path, FALSE);
  BOOL result = TRUE;
  {
    plat::CProgressBar bar(plat::FormatText(kIdsMakingHit, name), 100, 100, false);
    // The folder the cache reader compares with the folder stored in the cache.
    m_strFolder = FolderOf(path);
    CThumbnailCache* cache = CacheFor(m_strFolder);
    const plat::FindData found = plat::FindPath(path);
    const kelda::CImageFilter types(1);
    if (found.attributes != 0 && !found.IsDirectory() && types.GetTypeFromPath(path) >= 0) {
      const int at = cache ? FindCachedThumbnail(found, *cache) : -1;
      if (at >= 0) {
        // A copy, so the cache keeps its own entry; the copy then gets the hit's path.
        CThumbnail t = cache->Entries()[static_cast<size_t>(at)];
        t.SetPath(path);
        t.m_bFinal = TRUE;
        t.DeferImageInfo();
        ReplaceEntry(index, std::move(t));
      } else {
        bar.SetText("");
        CThumbnail t;
        if (t.Create(path, m_nThumbnailSize, m_nEmphasis, kIdsMakingHit)) {
          t.m_nFileSize = found.SizeLow();
          t.SetFileTime(found.lastWrite);
          ReplaceEntry(index, std::move(t));
        } else {
          CThumbnail p;
          if (p.CreatePlaceholder(path, m_nThumbnailSize))
            ReplaceEntry(index, std::move(p));
          else
            result = FALSE;
        }
      }
    }
  }
  // Outside a pass no later row will reuse the cache, so it is released at once; during one,
  // LoadHits does this at the end.
  if (!inPass_) ForgetCaches();
  return result;
}

void CReferenceDoc::UpdatePreview() {
  if (m_bBusy || m_nPreviewWidth < 10 || m_nPreviewHeight < 10) return;
  if (!kelda::GetFrameOptions().thumbnailPreview || m_nSelected <= 0) {
    m_bPreviewReady = FALSE;
    m_nPreviewIndex = -1;
    return;
  }
  // An entry already shown is not made again; an index of -1 marks that no preview is held.
  if (m_nCurrent < 0 || m_nCurrent == m_nPreviewIndex || m_nCurrent >= static_cast<int>(m_aThumbnails.size()))
    return;
  m_nPreviewIndex = m_nCurrent;
  m_bPreviewReady = FALSE;
  BusyScope busy(*this);
  if (!busy.Held()) return;
  m_nEmphasis = kelda::GetFrameOptions().thumbnailPromote;
  const int index = m_nCurrent;
  const CThumbnail entry = m_aThumbnails[static_cast<size_t>(index)];
  const std::string path = entry.GetPath();
  m_thumbPreview.DeleteBitmaps();
  // Resetting the index lets the next call try the same entry again instead of taking it as
  // already shown.
  const auto fail = [this] {
    m_bPreviewReady = FALSE;
    m_nPreviewIndex = -1;
  };
  if (entry.m_bFinal) {
    if (m_thumbPreview.CreateWithRecord(path, kPreviewSide, m_nEmphasis, nullptr, 0, 0) ||
        m_thumbPreview.CreatePlaceholder(path, kPreviewSide))
      m_bPreviewReady = TRUE;
    else
      fail();
    return;
  }
  const plat::FindData found = plat::FindPath(path);
  if (found.attributes == 0) return fail();
  CThumbnail cell;
  // One call makes both the large preview and the list-sized cell, so previewing an unfinished hit
  // also fills in its thumbnail. A finished entry, handled above, asks for no cell.
  if (m_thumbPreview.CreateWithRecord(path, kPreviewSide, m_nEmphasis, &cell, m_nThumbnailSize, m_nEmphasis)) {
    cell.m_nFileSize = found.SizeLow();
    cell.SetFileTime(found.lastWrite);
    ReplaceEntry(index, std::move(cell));
    m_bPreviewReady = TRUE;
    return;
  }
  if (!m_thumbPreview.CreatePlaceholder(path, kPreviewSide)) return fail();
  CThumbnail placeholder;
  // The preview already has its placeholder, so if this one fails the list just keeps its old
  // entry.
  if (placeholder.CreatePlaceholder(path, m_nThumbnailSize)) ReplaceEntry(index, std::move(placeholder));
  m_bPreviewReady = TRUE;
}

}  // namespace browse
