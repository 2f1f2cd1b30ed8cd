#include "browse/BrowseFrame.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/AppProfile.h"
#include "browse/BrowseDoc.h"
#include "browse/BrowseFileView.h"
#include "browse/BrowsePreView.h"
#include "browse/BrowseTreeView.h"
#include "platform/core/Profile.h"
#include "platform/ui/Document.h"

namespace browse {

namespace {

constexpr uint32_t kPaneFirst = 0xE900;
constexpr int kMinimum = 10;
constexpr int kNone = -9999;
constexpr const char* kFrameSection = "Browse\\Frame";
constexpr const char* kTreeSection = "Browse\\Tree";
constexpr const char* kPreviewSection = "Browse\\PreView";
constexpr const char* kViewSection = "Browse\\View";

plat::Profile* g_profile = nullptr;

std::optional<PaneSize> ReadPane(const plat::Profile& profile, const char* section) {
  const int w = profile.GetInt(section, "Width", kNone), h = profile.GetInt(section, "Height", kNone);
  if (w == kNone || h == kNone) return std::nullopt;
  return PaneSize{w, h};
}

void WritePane(plat::Profile& profile, const char* section, const ui::Window* pane) {
  if (!pane) return;
  const RECT r = pane->GetWindowRect();
  profile.WriteInt(section, "Width", r.right - r.left);
  profile.WriteInt(section, "Height", r.bottom - r.top);
}

}  // namespace

CBrowseFrame::CBrowseFrame() = default;

CBrowseFrame::~CBrowseFrame() { SaveLayout(); }

void CBrowseFrame::SetProfile(plat::Profile* profile) { g_profile = profile; }
plat::Profile& CBrowseFrame::Profile() { return g_profile ? *g_profile : kelda::AppProfile(); }

std::optional<RECT> CBrowseFrame::ReadPosition(const plat::Profile& profile, const SIZE* mainClient) {
  RECT r{};
  int* parts[] = {&r.left, &r.top, &r.right, &r.bottom};
  const char* names[] = {"Left", "Top", "Right", "Bottom"};
  for (int i = 0; i < 4; ++i) {
    *parts[i] = profile.GetInt(kFrameSection, names[i], kNone);
    if (*parts[i] == kNone) return std::nullopt;
  }
  if (mainClient && (r.left < 0 || r.top < 0 || r.right > mainClient->cx)) return std::nullopt;
  if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  return r;
}

bool CBrowseFrame::OnCreateClient(ui::Document& doc) {
  const plat::Profile& profile = Profile();
  SIZE client{};
  const SIZE* main = nullptr;
  if (ui::MdiFrame* frame = GetMdiFrame(); frame && frame->MdiArea()) {
    const QRect area = frame->MdiArea()->rect();
    client = SIZE{area.width(), area.height()};
    main = &client;
  }
  if (const std::optional<RECT> place = ReadPosition(profile, main)) {
    if (QMdiSubWindow* sub = SubWindow())
      sub->setGeometry(place->left, place->top, place->right - place->left, place->bottom - place->top);
    m_bPositionRestored = TRUE;
  }
  PaneSize treeSize = kTreeDefault, previewSize = kPreviewDefault, viewSize = kViewDefault;
  if (m_bPositionRestored) {
    const auto t = ReadPane(profile, kTreeSection), p = ReadPane(profile, kPreviewSection),
               v = ReadPane(profile, kViewSection);
    if (t && p && v) {
      treeSize = *t;
      previewSize = *p;
      viewSize = *v;
    }
  }

  auto outer = std::make_unique<ui::Splitter>();
  if (!outer->CreateStatic(*this, 1, 2, kPaneFirst)) return false;
  inner_ = std::make_unique<ui::Splitter>();
  if (!inner_->CreateStatic(*outer, 2, 1, kPaneFirst)) {
    inner_.reset();
    return false;
  }
  auto view = std::make_unique<CBrowseFileView>();
  auto tree = std::make_unique<CBrowseTreeView>();
  auto preview = std::make_unique<CBrowsePreView>();
  if (!view->Create(outer.get(), RECT{0, 0, viewSize.width, viewSize.height}, ui::WS_VISIBLE, kPaneFirst + 1) ||
      !tree->Create(inner_.get(), RECT{0, 0, treeSize.width, treeSize.height}, kPaneFirst) ||
      !preview->Create(inner_.get(), RECT{0, 0, previewSize.width, previewSize.height}, ui::WS_VISIBLE,
                       kPaneFirst + 16)) {
    inner_.reset();
    return false;
  }
  outer->SetPane(0, 0, *inner_);
  outer->SetPane(0, 1, *view);
  inner_->SetPane(0, 0, *tree);
  inner_->SetPane(1, 0, *preview);
  outer->SetColumnInfo(0, treeSize.width, kMinimum);
  inner_->SetRowInfo(0, treeSize.height, kMinimum);
  inner_->SetRowInfo(1, previewSize.height, kMinimum);
  outer->SetColumnInfo(1, viewSize.width, kMinimum);
  outer->SetRowInfo(0, viewSize.height, kMinimum);

  view_ = &static_cast<CBrowseFileView&>(AddView(std::move(view)));
  tree_ = &static_cast<CBrowseTreeView&>(AddView(std::move(tree)));
  preview_ = &static_cast<CBrowsePreView&>(AddView(std::move(preview)));
  SetActiveView(view_);
  outer_ = static_cast<ui::Splitter*>(&SetClient(std::move(outer)));
  outer_->RecalcLayout();
  inner_->RecalcLayout();
  (void)doc;
  return true;
}

bool CBrowseFrame::OnClose() {
  const auto* doc = dynamic_cast<CBrowseDoc*>(GetDocument());
  if (doc && (doc->m_bBusy || doc->IsBusy())) {
    // Refused without a word: the pane keeps the mouse while the work goes on.
    if (view_) view_->SetCapture();
    return false;
  }
  SaveLayout();
  return ui::MdiChild::OnClose();
}

void CBrowseFrame::SaveLayout() {
  if (!SubWindow()) return;
  plat::Profile& profile = Profile();
  const QRect g = SubWindow()->isMaximized() || SubWindow()->isMinimized() ? SubWindow()->normalGeometry()
                                                                            : SubWindow()->geometry();
  profile.WriteInt(kFrameSection, "Left", g.left());
  profile.WriteInt(kFrameSection, "Top", g.top());
  profile.WriteInt(kFrameSection, "Right", g.left() + g.width());
  profile.WriteInt(kFrameSection, "Bottom", g.top() + g.height());
  if (inner_) {
    WritePane(profile, kTreeSection, tree_);
    WritePane(profile, kPreviewSection, preview_);
    WritePane(profile, kViewSection, view_);
  }
}

BOOL CBrowseFrame::SelectFolder(const std::string& path) { return tree_ ? tree_->SelectFolderPath(path) : FALSE; }

BOOL CBrowseFrame::SelectTreePath(const std::string& labels) {
  return tree_ ? tree_->SelectLabelPath(labels) : FALSE;
}

std::string CBrowseFrame::GetCurrentFolder() const { return tree_ ? tree_->GetContextFolder() : std::string(); }

}  // namespace browse
