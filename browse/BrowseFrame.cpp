/*
 * Builds the browser window's three panes, restores their sizes and the window position from a
 * profile, and writes them back when the window goes. OnCreateClient must succeed before the pane
 * pointers are set; the folder calls answer FALSE or an empty string without a tree. OnClose and
 * the destructor both lead to SaveLayout.
 */
#include "browse/BrowseFrame.h"

#include "app/AppProfile.h"
#include "browse/BrowseDoc.h"
#include "browse/BrowseFileView.h"
#include "browse/BrowsePreView.h"
#include "browse/BrowseTreeView.h"
#include "platform/core/Profile.h"
#include "platform/ui/Document.h"

namespace browse {

namespace {

constexpr const char* kFrameSection = "Browse\\Frame";
constexpr const char* kTreeSection = "Browse\\Tree";
constexpr const char* kPreviewSection = "Browse\\PreView";
constexpr const char* kViewSection = "Browse\\View";

// Borrowed, not owned: a profile set here must outlive its use by the frames.
plat::Profile* g_profile = nullptr;

}  // namespace

CBrowseFrame::CBrowseFrame() = default;

CBrowseFrame::~CBrowseFrame() { SaveLayout(); }

void CBrowseFrame::SetProfile(plat::Profile* profile) { g_profile = profile; }
plat::Profile& CBrowseFrame::Profile() { return g_profile ? *g_profile : kelda::AppProfile(); }

std::optional<RECT> CBrowseFrame::ReadPosition(const plat::Profile& profile, const SIZE* mainClient) {
  return ReadFramePosition(profile, kFrameSection, mainClient);
}

bool CBrowseFrame::OnCreateClient(ui::Document& doc) {
  const plat::Profile& profile = Profile();
  m_bPositionRestored = RestoreFramePosition(profile, kFrameSection, *this) ? TRUE : FALSE;
  PaneSize treeSize = kTreeDefault, previewSize = kPreviewDefault, viewSize = kViewDefault;
  if (m_bPositionRestored) {
    const auto t = ReadPaneSize(profile, kTreeSection), p = ReadPaneSize(profile, kPreviewSection),
               v = ReadPaneSize(profile, kViewSection);
    // The saved sizes are taken as a set of three; if one is missing, all panes keep their
    // defaults instead of a mixture.
    if (t && p && v) {
      treeSize = *t;
      previewSize = *p;
      viewSize = *v;
    }
  }

  ThreePanes panes;
  const bool made = CreateThreePanes(*this, {treeSize, previewSize, viewSize},
      PaneOf<CBrowseTreeView>(), PaneOf<CBrowsePreView>(), PaneOf<CBrowseFileView>(), panes);
  if (!made) return false;
  // These casts rely on the order of the pane types in the call above: tree top left, preview
  // bottom left, thumbnails right.
  view_ = static_cast<CBrowseFileView*>(panes.right);
  tree_ = static_cast<CBrowseTreeView*>(panes.topLeft);
  preview_ = static_cast<CBrowsePreView*>(panes.bottomLeft);
  outer_ = panes.outer;
  inner_ = std::move(panes.inner);
  (void)doc;
  return true;
}

bool CBrowseFrame::OnClose() {
  const auto* doc = dynamic_cast<CBrowseDoc*>(GetDocument());
  // Either busy sign is enough to refuse.
  if (doc && (doc->m_bBusy || doc->IsBusy())) {
    // Refused without a word: the pane keeps the mouse while the work goes on.
    if (view_) view_->SetCapture();
    return false;
  }
  // Saved while the window still exists, before the base class closes it.
  SaveLayout();
  return ui::MdiChild::OnClose();
}

void CBrowseFrame::SaveLayout() {
  // Without a window there is nothing to measure, so a late call from the destructor leaves the
  // saved values alone.
  if (!SubWindow()) return;
  plat::Profile& profile = Profile();
  WriteFramePosition(profile, kFrameSection, *this);
  // Without the inner splitter the panes were not created, and just the position is written.
  if (inner_) {
    WritePaneSize(profile, kTreeSection, tree_);
    WritePaneSize(profile, kPreviewSection, preview_);
    WritePaneSize(profile, kViewSection, view_);
  }
}

BOOL CBrowseFrame::SelectFolder(const std::string& path) { return tree_ ? tree_->SelectFolderPath(path) : FALSE; }

BOOL CBrowseFrame::SelectTreePath(const std::string& labels) {
  return tree_ ? tree_->SelectLabelPath(labels) : FALSE;
}

std::string CBrowseFrame::GetCurrentFolder() const { return tree_ ? tree_->GetContextFolder() : std::string(); }

}  // namespace browse
