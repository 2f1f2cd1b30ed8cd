#pragma once
// The file search window's document: a folder document whose entries are the hits of the last
// search instead of one folder's files. Hits become cheap placeholders first (only the image
// information); their real thumbnails are built one at a time, from the hit folder's thumbnail
// cache when it holds the file unchanged, else through the filters. It reads caches, never writes
// or deletes one.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browse/BrowseDoc.h"

namespace browse {

struct REFERENCE_PATH {
  std::string path;
  int reserved = 0;
};

class CReferenceDoc : public CBrowseDoc {
 public:
  enum : UINT {
    kIdsTitle = 1014,            // "検索"
    kIdsMakingHit = 1572,        // "イメージ情報を作成中です - %s (ESC キーで中止します)"
    kIdsMakingPlaceholders = 1573,
  };

  CReferenceDoc();
  ~CReferenceDoc() override;

  // The search keeps every cache as the browser wrote it.
  bool OnSaveDocument(const std::string& path) override;
  bool OnOpenDocument(const std::string& path) override;

  void AddHitPath(const std::string& path);
  BOOL GetHitPath(int index, std::string& path) const;
  void ClearHits();
  static void GetHitName(std::string& text, const std::string& path, BOOL whole);

  // Makes the placeholders when there are none; unless told not to, builds the real thumbnails of
  // every row in row order (Escape stops). False when a placeholder cannot be made.
  BOOL LoadHits(BOOL placeholdersOnly);
  // The real thumbnail of one entry; false only when not even a placeholder could be made.
  BOOL BuildHitThumbnail(int index);
  void UpdatePreview() override;

  // While the condition form walks the folders, the document and its window stay: a close asked
  // meanwhile is noted (it ends the walk) and comes after the walk has returned.
  bool CanCloseFrame(ui::MdiChild* frame) override;
  void OnCloseDocument() override;
  bool m_bSearching = false;
  bool m_bCloseRequested = false;

  std::vector<int> m_aDisplayOrder;
  BOOL m_bRebuild = FALSE;
  int m_nViewMode = 3;
  std::vector<REFERENCE_PATH> m_aHits;
  BOOL m_bShowUnsupported = FALSE;
  int m_nShownCount = 0;

 private:
  // Puts the entry at the index, keeping its selection and the selected count.
  void ReplaceEntry(int index, CThumbnail&& entry);
  // The hit folder's cache, read once while its file keeps its size and time.
  CThumbnailCache* CacheFor(const std::string& folder);
  void ForgetCaches();

  struct FolderCache {
    int64_t size = -1;
    int64_t mtime = 0;
    int64_t mtimeNs = 0;
    bool valid = false;
    CThumbnailCache cache;
  };
  std::map<std::string, std::unique_ptr<FolderCache>> caches_;
  bool inPass_ = false;
};

}  // namespace browse
