/*
 * Lays three panes over one search document, restores and stores the window's place and pane
 * sizes, and decides when a close request goes through. OnCreateClient reads the profile before it
 * builds the panes, and SaveLayout later writes from the view pointers kept there. A close asked
 * during a folder walk takes a longer path: OnClose passes it to the base class without saving,
 * and CloseAfterSearch asks again once the walk has returned.
 */
#include "browse/ReferenceFrame.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include "browse/BrowseFrame.h"
#include "browse/BrowseListView.h"
#include "browse/BrowsePreView.h"
#include "browse/ReferenceDoc.h"
#include "browse/ReferenceSettingView.h"
#include "platform/core/Profile.h"

namespace browse {

namespace {

constexpr const char* kFrameSection = "Reference\\Frame";
constexpr const char* kSettingSection = "Reference\\Setting";
constexpr const char* kPreviewSection = "Reference\\PreView";
constexpr const char* kViewSection = "Reference\\View";
constexpr uint32_t kIdContextHelp = 57669;
constexpr uint32_t kIdHelp = 57670;

}  // namespace

CReferenceFrame::CReferenceFrame() = default;

CReferenceFrame::~CReferenceFrame() { SaveLayout(); }

BOOL CReferenceFrame::LoadFramePosition(const plat::Profile& profile, const SIZE* mainClient, RECT& place) {
  const std::optional<RECT> r = ReadFramePosition(profile, kFrameSection, mainClient);
  if (!r) return FALSE;
  place = *r;
  return TRUE;
}

void CReferenceFrame::SaveFramePosition() { WriteFramePosition(CBrowseFrame::Profile(), kFrameSection, *this); }

const ui::CommandMap& CReferenceFrame::Commands() const {
  using F = CReferenceFrame;
  static const ui::CommandMap map(ui::MdiChild::Commands(), {
      ui::On<F>(kIdContextHelp, &F::OnHelpSwallowed),
      ui::On<F>(kIdHelp, &F::OnHelpSwallowed),
  });
  return map;
}

bool CReferenceFrame::OnCreateClient(ui::Document& doc) {
  const plat::Profile& profile = CBrowseFrame::Profile();
  m_bPositionLoaded = RestoreFramePosition(profile, kFrameSection, *this) ? TRUE : FALSE;
  ThreePaneSizes sizes{kSettingDefault, kPreviewDefault, kViewDefault};
  if (m_bPositionLoaded) {
    const auto s = ReadPaneSize(profile, kSettingSection), p = ReadPaneSize(profile, kPreviewSection),
               v = ReadPaneSize(profile, kViewSection);
    // The three sizes are taken together or not at all, so one missing section puts every pane
    // back to its default.
    if (s && p && v) sizes = {*s, *p, *v};
  }
  ThreePanes panes;
  const bool made = CreateThreePanes(*this, sizes,
      PaneOf<CReferenceSettingView>(), PaneOf<CBrowsePreView>(), PaneOf<CBrowseListView>(), panes);
  if (!made) return false;
  list_ = static_cast<CBrowseListView*>(panes.right);
  form_ = static_cast<CReferenceSettingView*>(panes.topLeft);
  preview_ = static_cast<CBrowsePreView*>(panes.bottomLeft);
  outer_ = panes.outer;
  inner_ = std::move(panes.inner);
  (void)doc;
  return true;
}

bool CReferenceFrame::OnClose() {
  auto* doc = dynamic_cast<CReferenceDoc*>(GetDocument());
  // While the document is busy the close is refused and the list takes the mouse.
  if (doc && (doc->m_bBusy || doc->IsBusy())) {
    if (list_) list_->SetCapture();
    return false;
  }
  // A walk ends first; the window goes after it (the document notes the request).
  if (doc && doc->m_bSearching) return ui::MdiChild::OnClose();
  if (form_) form_->SetClosing();
  SaveLayout();
  return ui::MdiChild::OnClose();
}

void CReferenceFrame::CloseAfterSearch() {
  if (auto* doc = dynamic_cast<CReferenceDoc*>(GetDocument())) doc->m_bCloseRequested = false;
  QPointer<QMdiSubWindow> sub = SubWindow();
  if (!sub) return;
  // The form calls this from inside its own search handler, so the close waits for the event loop
  // instead of destroying the form under that handler. The guarded pointer covers a window that
  // goes first.
  QTimer::singleShot(0, sub, [sub] {
    if (sub) sub->close();
  });
}

void CReferenceFrame::ActivatePane(int row, int column) {
  ui::View* pane = nullptr;
  if (row == 0 && column == 1) pane = list_;
  else if (row == 0 && column == 0) pane = form_;
  else if (row == 1 && column == 0) pane = preview_;
  if (!pane) return;
  SetActiveView(pane);
  pane->SetFocus();
}

void CReferenceFrame::SaveLayout() {
  // The destructor saves too, and without a sub-window there is no place to write, so what OnClose
  // stored stays.
  if (!SubWindow()) return;
  plat::Profile& profile = CBrowseFrame::Profile();
  SaveFramePosition();
  if (inner_) {
    WritePaneSize(profile, kSettingSection, form_);
    WritePaneSize(profile, kPreviewSection, preview_);
    WritePaneSize(profile, kViewSection, list_);
  }
}

}  // namespace browse
