#pragma once
// The browser window: an MDI child with the folder tree above the preview on the left and the
// thumbnail grid on the right, all on one folder document. It keeps its place and pane sizes in
// the application profile, refuses to close while the document works, and drives the tree to a
// folder or to a saved label path.

#include <memory>
#include <optional>
#include <string>

#include "browse/FrameLayout.h"
#include "platform/core/Types.h"
#include "platform/ui/Frame.h"

namespace plat {
class Profile;
}

namespace browse {

class CBrowseTreeView;
class CBrowsePreView;
class CBrowseFileView;

class CBrowseFrame : public ui::MdiChild {
 public:
  static constexpr PaneSize kTreeDefault{240, 500}, kPreviewDefault{240, 350}, kViewDefault{100, 850};

  CBrowseFrame();
  ~CBrowseFrame() override;

  // The profile the frame reads and writes (the application's unless set; tests set their own).
  static void SetProfile(plat::Profile* profile);
  static plat::Profile& Profile();

  // The saved rectangle when it is usable inside the client area of that size (null: no main
  // window, always usable).
  static std::optional<RECT> ReadPosition(const plat::Profile& profile, const SIZE* mainClient);

  bool OnCreateClient(ui::Document& doc) override;
  bool OnClose() override;

  BOOL SelectFolder(const std::string& path);
  BOOL SelectTreePath(const std::string& labels);
  std::string GetCurrentFolder() const;
  // Position and pane sizes into the profile (what the window does when it goes).
  void SaveLayout();

  CBrowseTreeView* Tree() const { return tree_; }
  CBrowsePreView* Preview() const { return preview_; }
  CBrowseFileView* FileView() const { return view_; }
  bool PositionRestored() const { return m_bPositionRestored != FALSE; }

 private:
  BOOL m_bPositionRestored = FALSE;
  ui::Splitter* outer_ = nullptr;
  std::unique_ptr<ui::Splitter> inner_;
  CBrowseTreeView* tree_ = nullptr;
  CBrowsePreView* preview_ = nullptr;
  CBrowseFileView* view_ = nullptr;
  bool saved_ = false;
};

}  // namespace browse
