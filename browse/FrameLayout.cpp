/*
 * Saves and restores the place of a child window and the sizes of its panes, and builds the
 * three-pane client that uses those sizes. Reading yields nothing unless the whole set of values
 * is stored, so a caller falls back to its defaults as a unit. Restoring a frame measures the MDI
 * area first and moves the window only if the saved rectangle passes the checks against it.
 * Building the panes creates everything under local ownership and hands it to the child window
 * only once every piece exists.
 */
#include "browse/FrameLayout.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "platform/core/Profile.h"
#include "platform/ui/Frame.h"
#include "platform/ui/View.h"

namespace browse {

namespace {
constexpr int kNone = -9999;
constexpr uint32_t kPaneFirst = 0xE900;
constexpr int kMinimum = 10;
}  // namespace

std::optional<RECT> ReadFramePosition(const plat::Profile& profile, const char* section, const SIZE* mainClient) {
  RECT r{};
  int* parts[] = {&r.left, &r.top, &r.right, &r.bottom};
  const char* names[] = {"Left", "Top", "Right", "Bottom"};
  for (int i = 0; i < 4; ++i) {
    *parts[i] = profile.GetInt(section, names[i], kNone);
    if (*parts[i] == kNone) return std::nullopt;
  }
  // The right edge may touch the client's width but not pass it: in a client 1000 wide, Right =
  // 1000 is accepted and 1001 refused. The bottom edge is not compared with the client's height.
  if (mainClient && (r.left < 0 || r.top < 0 || r.right > mainClient->cx)) return std::nullopt;
  if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  return r;
}

void WriteFramePosition(plat::Profile& profile, const char* section, const ui::MdiChild& child) {
  const QMdiSubWindow* sub = child.SubWindow();
  if (!sub) return;
  // A maximized or minimized window saves its restored geometry, so the next session does not open
  // a normal window at the maximized or icon size.
  const QRect g = sub->isMaximized() || sub->isMinimized() ? sub->normalGeometry() : sub->geometry();
  profile.WriteInt(section, "Left", g.left());
  profile.WriteInt(section, "Top", g.top());
  // The edge is stored exclusive, while QRect::right() would be one less. Left 10 and width 300
  // store 310, and restoring takes 310 - 10 = 300, so the window does not shrink with each save.
  profile.WriteInt(section, "Right", g.left() + g.width());
  profile.WriteInt(section, "Bottom", g.top() + g.height());
}

std::optional<PaneSize> ReadPaneSize(const plat::Profile& profile, const char* section) {
  const int w = profile.GetInt(section, "Width", kNone), h = profile.GetInt(section, "Height", kNone);
  if (w == kNone || h == kNone) return std::nullopt;
  return PaneSize{w, h};
}

void WritePaneSize(plat::Profile& profile, const char* section, const ui::Window* pane) {
  if (!pane) return;
  const RECT r = pane->GetWindowRect();
  profile.WriteInt(section, "Width", r.right - r.left);
  profile.WriteInt(section, "Height", r.bottom - r.top);
}

bool RestoreFramePosition(const plat::Profile& profile, const char* section, ui::MdiChild& child) {
  SIZE client{};
  const SIZE* main = nullptr;
  if (ui::MdiFrame* frame = child.GetMdiFrame(); frame && frame->MdiArea()) {
    const QRect area = frame->MdiArea()->rect();
    client = SIZE{area.width(), area.height()};
    main = &client;
  }
  const std::optional<RECT> place = ReadFramePosition(profile, section, main);
  if (!place) return false;
  if (QMdiSubWindow* sub = child.SubWindow())
    sub->setGeometry(place->left, place->top, place->right - place->left, place->bottom - place->top);
  return true;
}

bool CreateThreePanes(ui::MdiChild& child, const ThreePaneSizes& sizes, const PaneMaker& topLeft,
                      const PaneMaker& bottomLeft, const PaneMaker& right, ThreePanes& out) {
  auto outer = std::make_unique<ui::Splitter>();
  if (!outer->CreateStatic(child, 1, 2, kPaneFirst)) return false;
  auto inner = std::make_unique<ui::Splitter>();
  if (!inner->CreateStatic(*outer, 2, 1, kPaneFirst)) return false;
  const auto rect = [](const PaneSize& s) { return RECT{0, 0, s.width, s.height}; };
  // Each maker runs only if the one before succeeded, so testing the last view covers all three.
  // The locals are destroyed in reverse order, so on failure the views go before the splitters
  // that are their parents. The ids are the first pane id plus 16 per row and 1 per column.
  std::unique_ptr<ui::View> r = right(outer.get(), rect(sizes.right), kPaneFirst + 1);
  std::unique_ptr<ui::View> tl = r ? topLeft(inner.get(), rect(sizes.topLeft), kPaneFirst) : nullptr;
  std::unique_ptr<ui::View> bl = tl ? bottomLeft(inner.get(), rect(sizes.bottomLeft), kPaneFirst + 16) : nullptr;
  if (!bl) return false;
  outer->SetPane(0, 0, *inner);
  outer->SetPane(0, 1, *r);
  inner->SetPane(0, 0, *tl);
  inner->SetPane(1, 0, *bl);
  // The default sizes add up to more than many screens hold: every pane keeps a part of a window
  // too small for them all, rather than the last being pushed out.
  outer->SetShareWhenShort(true);
  inner->SetShareWhenShort(true);
  // The first column takes its width from the top left pane alone; the bottom left pane shares
  // that column, so only its height counts.
  outer->SetColumnInfo(0, sizes.topLeft.width, kMinimum);
  inner->SetRowInfo(0, sizes.topLeft.height, kMinimum);
  inner->SetRowInfo(1, sizes.bottomLeft.height, kMinimum);
  outer->SetColumnInfo(1, sizes.right.width, kMinimum);
  outer->SetRowInfo(0, sizes.right.height, kMinimum);
  // Moving the pointers does not move the views, so the references given to the splitters above
  // stay valid. The child now owns the views and the outer splitter, while the inner splitter
  // stays owned by the caller's ThreePanes.
  out.right = &child.AddView(std::move(r));
  out.topLeft = &child.AddView(std::move(tl));
  out.bottomLeft = &child.AddView(std::move(bl));
  child.SetActiveView(out.right);
  out.inner = std::move(inner);
  out.outer = static_cast<ui::Splitter*>(&child.SetClient(std::move(outer)));
  // The outer splitter goes first because it sets the size that the inner one then divides.
  out.outer->RecalcLayout();
  out.inner->RecalcLayout();
  return true;
}

}  // namespace browse
