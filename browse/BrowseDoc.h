#pragma once
// The browser window's document: one folder at a time, with a thumbnail for every image file in
// it (in listing order), the per-folder cache file, the selection and current file that the panes
// share, and the large preview thumbnail of the current file. The search document derives from
// it and reuses its builders, cache reader and selection.

#include <memory>
#include <string>
#include <vector>

#include "browse/Thumbnail.h"
#include "browse/ThumbnailCache.h"
#include "filters/include/imgfilter.h"
#include "platform/core/Types.h"
#include "platform/shell/FolderListing.h"
#include "platform/ui/Document.h"
#include "platform/ui/Pump.h"

namespace img {
class CDib;
}

namespace browse {

// Fills the record for page 1 of the path (type from the extension, no flags); false when the type
// is unknown or the path does not fit the record.
bool PrepareFileInfo(const std::string& path, FltFileInfo& info);

class CBrowseDoc : public ui::Document {
 public:
  static constexpr int kGap = 10;
  static constexpr int kPreviewSide = 1000;

  CBrowseDoc();
  ~CBrowseDoc() override;

  const ui::CommandMap& Commands() const override;

  // Lists the folder and fills the thumbnails; an empty path or one that is not a folder gives an
  // empty document. True unless the document is busy.
  bool OnOpenDocument(const std::string& path) override;
  // Writes the open folder's cache, or deletes it when the folder has no thumbnails (the path
  // argument is not used).
  bool OnSaveDocument(const std::string& path) override;
  virtual void DeleteContents();
  void SetModifiedFlag(BOOL flag) { ui::Document::SetModifiedFlag(flag != FALSE); }
  // Saves the cache and lists the folder again; false without listing when the save fails.
  BOOL Refresh();

  // The count is not protected against setting a flag twice: callers clear before they set.
  void SelectThumbnail(int index, BOOL flag);
  void ClearSelection();
  BOOL IsSelected(int index) const;

  virtual void UpdatePreview();
  BOOL GetPreviewThumbnail(CThumbnail& out) const;
  // The whole first page of an opened file as a new image (null when it cannot be made); false
  // only when the user aborted.
  BOOL ReadImage(FltFileInfo& info, FLTHANDLE handle, int index, std::unique_ptr<img::CDib>& image);

  BOOL ReadCache(const std::string& cachePath, CThumbnailCache& cache);
  BOOL WriteCache(const std::string& cachePath);
  int FindCachedThumbnail(const plat::FindData& entry, CThumbnailCache& cache);

  void OnThumbnailClose();

  // State the panes read and write.
  std::string m_strFolder;
  std::vector<CThumbnail> m_aThumbnails;
  int m_nCurrent = 0;
  int m_nSelected = 0;
  BOOL m_bBusy = FALSE;
  int m_nThumbnailSize = 80;
  int m_nEmphasis = 0;
  int m_nCellWidth = 0;
  int m_nCellHeight = 0;
  int m_nGapX = kGap;
  int m_nGapY = kGap;
  int m_nPreviewWidth = 0;
  int m_nPreviewHeight = 0;
  BOOL m_bPreviewReady = FALSE;
  int m_nPreviewIndex = -1;
  CThumbnail m_thumbPreview;
  BOOL m_bSelectionChanged = FALSE;

 protected:
  // The busy flag and the framework's guard for one long step.
  class BusyScope {
   public:
    explicit BusyScope(CBrowseDoc& doc);
    ~BusyScope();
    bool Held() const { return guard_.Held(); }

   private:
    CBrowseDoc& doc_;
    ui::BusyGuard guard_;
  };

  void TakeFrameSettings();
  // Lists the folder into the thumbnails (steps after the cache is read).
  void ListFolder(const std::string& prefix, CThumbnailCache& cache);
};

}  // namespace browse
