#pragma once
// The file search window: an MDI child with the condition form above the preview on the left and
// the result list on the right, all on one search document. It keeps its place and pane sizes
// in the application profile ("Reference\..." sections) and swallows the help commands.

#include <string>

#include "browse/FrameLayout.h"
#include "platform/core/Types.h"
#include "platform/ui/Frame.h"

namespace plat {
class Profile;
}

namespace browse {

class CBrowseListView;
class CBrowsePreView;
class CReferenceSettingView;

class CReferenceFrame : public ui::MdiChild {
 public:
  static constexpr PaneSize kSettingDefault{350, 500}, kPreviewDefault{350, 350}, kViewDefault{800, 850};

  CReferenceFrame();
  ~CReferenceFrame() override;

  // The saved rectangle when usable in the main window's client area of that size (null: no
  // main window).
  static BOOL LoadFramePosition(const plat::Profile& profile, const SIZE* mainClient, RECT& place);
  void SaveFramePosition();

  bool OnCreateClient(ui::Document& doc) override;
  bool OnClose() override;
  const ui::CommandMap& Commands() const override;

  // (0,1) the result list, (0,0) the form, (1,0) the preview.
  void ActivatePane(int row, int column);
  // Position and pane sizes into the profile (what the window does when it goes).
  void SaveLayout();
  // The window was asked to close during a walk: it goes once the walk has returned.
  void CloseAfterSearch();

  CReferenceSettingView* Form() const { return form_; }
  CBrowsePreView* Preview() const { return preview_; }
  CBrowseListView* List() const { return list_; }
  bool PositionRestored() const { return m_bPositionLoaded != FALSE; }

  // The folder the form starts with (set by the main frame before the first update).
  std::string m_strInitialFolder;

 private:
  void OnHelpSwallowed() {}

  BOOL m_bPositionLoaded = FALSE;
  ui::Splitter* outer_ = nullptr;
  std::unique_ptr<ui::Splitter> inner_;
  CReferenceSettingView* form_ = nullptr;
  CBrowsePreView* preview_ = nullptr;
  CBrowseListView* list_ = nullptr;
};

}  // namespace browse
