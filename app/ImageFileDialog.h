#pragma once
// The program's file dialog for image files. Opening offers the read families, all raster files
// (preselected) and all files, with a panel that shows the selected file's size and depth, a
// scaled preview decoded through the filters and a details button; saving offers the types the
// image kind can be written as, and the name follows the chosen type's extension.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/ImageFilter.h"
#include "filters/include/imgfilter.h"
#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace kelda {

class CQUILLARNDoc;

class CImageFileDialog {
 public:
  // Controls of the open panel.
  enum : uint32_t {
    kIdPanelTemplate = 971,
    kIdShowPreview = 2184,
    kIdDetails = 2185,
    kIdSizeText = 2186,
    kIdDepthText = 2187,
    kIdPreviewFrame = 2188,
    kIdNameBox = 1152,
  };

  CImageFileDialog(BOOL open, int initialType, int imageKind, std::string fileName = {});
  virtual ~CImageFileDialog();
  CImageFileDialog(const CImageFileDialog&) = delete;
  CImageFileDialog& operator=(const CImageFileDialog&) = delete;

  // Caller's settings before DoModal.
  void SetTitle(std::string title) { title_ = std::move(title); }
  void SetInitialFolder(std::string folder) { folder_ = std::move(folder); }
  void SetMultiple(bool multiple) { multiple_ = multiple; }
  // Whether the dialog itself asks before a typed name of an existing file is taken (save mode);
  // off when the caller asks about the name it will really write.
  void SetOverwritePrompt(bool prompt) { overwritePrompt_ = prompt; }
  // Through the framework's file dialog (ui::StandardDialogs): IDOK or IDCANCEL.
  int DoModal();

  // The chosen files (several with multiple selection), in the dialog's order.
  const std::vector<std::string>& GetPathNames() const { return paths_; }
  std::string GetPathName() const { return paths_.empty() ? std::string() : paths_.front(); }
  int GetCurrentType() const { return currentType_; }

  // The filter as the dialog takes it: pairs of texts, each ending in a zero byte, and a final one.
  const std::string& GetFilterText() const { return filterText_; }
  const std::vector<std::pair<std::string, std::string>>& GetFilterPairs() const { return pairs_; }
  // 1-based; 0 when no entry is preselected.
  int GetFilterIndex() const { return filterIndex_; }
  const std::string& GetDefaultExtension() const { return defaultExtension_; }

  // ---- notifications ----
  // filterIndex is 1-based. A save dialog renames a non-empty name box.
  void OnTypeChange(int filterIndex, std::string& nameBox);
  void OnFileNameChange(const std::string& path);
  void OnPreviewBox();
  void OnDetails();
  // The open panel's frame has its place (dialog coordinates of control 2188).
  void OnInitDone(const RECT& previewFrame);

  void ShowFileInfo(BOOL show);
  void LoadPreview(BOOL show);

  // ---- the panel's state ----
  BOOL m_bShowPreview = FALSE;
  const std::string& GetSizeText() const { return sizeText_; }
  const std::string& GetDepthText() const { return depthText_; }
  bool IsDetailsEnabled() const { return detailsEnabled_; }
  const RECT& GetPreviewRect() const { return previewRect_; }
  const RECT& GetPreviewPlacement() const { return placement_; }
  plat::HBITMAP GetPreviewBitmap() const { return preview_.get(); }
  const FltFileInfo& GetFileInfo() const { return info_; }
  // Paints the preview rectangle: white, and the preview at its place; `origin` is where the
  // context's (0, 0) lies in dialog coordinates.
  void Paint(plat::HDC dc, POINT origin = POINT{0, 0}) const;

  // The fitted place of a width x height picture in the frame, centred.
  static RECT FitPreview(const RECT& frame, int width, int height);

  // The image information dialog on a file's record (its own window comes with the image
  // commands); none installed: nothing shows.
  using InfoDialog = std::function<void(const FltFileInfo& info)>;
  static void SetInfoDialog(InfoDialog dialog);
  // The same dialog on an open document (the main view's image information); none installed:
  // nothing shows.
  using DocumentInfoDialog = std::function<void(CQUILLARNDoc& doc)>;
  static void SetDocumentInfoDialog(DocumentInfoDialog dialog);
  static void RunDocumentInfo(CQUILLARNDoc& doc);

 private:
  class Panel;
  void Build(int initialType);

  BOOL open_;
  int imageKind_;
  CImageFilter list_;
  int currentType_;
  std::string defaultExtension_;
  std::string filterText_;
  std::vector<std::pair<std::string, std::string>> pairs_;
  int filterIndex_ = 0;
  std::string title_;
  std::string folder_;
  std::string fileName_;
  bool multiple_ = false;
  bool overwritePrompt_ = true;
  std::vector<std::string> paths_;

  FltFileInfo info_{};
  std::string sizeText_, depthText_;
  bool detailsEnabled_ = false;
  RECT previewRect_{0, 0, 0, 0};
  RECT placement_{0, 0, 0, 0};
  plat::UniqueBitmap preview_;
};

}  // namespace kelda
