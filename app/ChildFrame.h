#pragma once
// The child window of an image document: a static splitter of one row and two columns, the page
// thumbnail view on the left and the main image view on the right (the active one). Three
// commands switch between page only, thumbnails only and both; the layout last shown is kept in
// "View Page" for the windows made later. The caption is the document's title, with " *" while
// the document holds unsaved changes.

#include <memory>

#include "platform/ui/Command.h"
#include "platform/ui/Frame.h"

namespace kelda {

class CQUILLARNPreView;
class CQUILLARNView;

class CChildFrame : public ui::MdiChild {
 public:
  // Layout codes of "View Page".
  enum : int { kLayoutPage = 0, kLayoutThumbnails = 1, kLayoutPageAndThumbnails = 2 };

  CChildFrame();
  ~CChildFrame() override;

  const ui::CommandMap& Commands() const override;

  // The document must be an image document; false (no frame) otherwise.
  bool OnCreateClient(ui::Document& doc) override;
  void OnUpdateFrameTitle() override;
  void OnSize(uint32_t type, int cx, int cy) override;
  // Shown maximised when its document was opened with "View Maximize"; the main view takes the
  // keyboard focus.
  void InitialUpdateFrame() override;

  void OnViewPage();
  void OnViewThumbnails();
  void OnViewPageAndThumbnails();
  void OnUpdateViewPage(ui::CommandState& state);
  void OnUpdateViewThumbnails(ui::CommandState& state);
  void OnUpdateViewPageAndThumbnails(ui::CommandState& state);

  CQUILLARNView* GetMainView() const { return view_; }
  CQUILLARNPreView* GetPreView() const { return preView_; }
  ui::Splitter* GetSplitter() const { return splitter_; }

 private:
  int ColumnWidth(int col) const;
  int ColumnMinimum(int col) const;
  void SaveThumbnailColumn();

  int savedThumbWidth_ = 0;
  int savedThumbMinimum_ = 0;
  int defaultThumbWidth_ = 0;
  int defaultRowHeight_ = 120;
  ui::Splitter* splitter_ = nullptr;
  CQUILLARNPreView* preView_ = nullptr;
  CQUILLARNView* view_ = nullptr;
};

}  // namespace kelda
