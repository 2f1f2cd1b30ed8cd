/*
 * Builds the two-pane client of an image document window and switches its layout by changing
 * splitter column widths. The frame holds no layout variable: a column width of 0 means that pane
 * is hidden, and the command handlers, their update handlers and OnSize read the state back from
 * the splitter. OnCreateClient has to succeed first, as it makes the splitter and both views;
 * until then the width readers return 0. The thumbnail width is saved only while both panes show,
 * so that the combined layout can bring it back.
 */
#include "app/ChildFrame.h"

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/ImageDocument.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNPreView.h"
#include "app/QUILLARNView.h"
#include "platform/ui/Document.h"
#include "platform/ui/Window.h"

namespace kelda {
namespace {

constexpr uint32_t AFX_IDW_PANE_FIRST = 0xE900;
constexpr int kThumbColumn = 0;
constexpr int kPageColumn = 1;

}  // namespace

CChildFrame::CChildFrame() = default;
CChildFrame::~CChildFrame() = default;

const ui::CommandMap& CChildFrame::Commands() const {
  using F = CChildFrame;
  // Built at the first call and shared by every window of the class, since its entries name member
  // functions and no particular frame.
  static const ui::CommandMap map(MdiChild::Commands(), {
      ui::On<F>(ID_VIEW_PAGE, &F::OnViewPage),
      ui::On<F>(ID_VIEW_THUMBNAILS, &F::OnViewThumbnails),
      ui::On<F>(ID_VIEW_PAGE_AND_THUMBNAILS, &F::OnViewPageAndThumbnails),
      ui::OnUpdate<F>(ID_VIEW_PAGE, &F::OnUpdateViewPage),
      ui::OnUpdate<F>(ID_VIEW_THUMBNAILS, &F::OnUpdateViewThumbnails),
      ui::OnUpdate<F>(ID_VIEW_PAGE_AND_THUMBNAILS, &F::OnUpdateViewPageAndThumbnails),
  });
  return map;
}

bool CChildFrame::OnCreateClient(ui::Document& doc) {
  auto* image = dynamic_cast<CQUILLARNDoc*>(&doc);
  if (!image) return false;
  // 120 for the thumbnails plus the vertical scroll bar: a bar of 17 gives a column of 137.
  defaultThumbWidth_ = ui::GetMetrics().vScrollWidth + 120;
  defaultRowHeight_ = 120;
  auto splitter = std::make_unique<ui::Splitter>();
  // The splitter is declared before the views, so an early return destroys the views first and
  // their parent window last.
  if (!splitter->CreateStatic(*this, 1, 2, AFX_IDW_PANE_FIRST)) return false;

  auto preView = std::make_unique<CQUILLARNPreView>();
  preView->SetImageDocument(image);
  if (!preView->Create(splitter.get(), RECT{0, 0, defaultThumbWidth_, defaultRowHeight_}, AFX_IDW_PANE_FIRST))
    return false;
  auto view = std::make_unique<CQUILLARNView>();
  view->SetImageDocument(image);
  if (!view->Create(splitter.get(), RECT{0, 0, 0, 0}, AFX_IDW_PANE_FIRST + 1)) return false;
  splitter->SetPane(0, kThumbColumn, *preView);
  splitter->SetPane(0, kPageColumn, *view);
  splitter->SetColumnInfo(kThumbColumn, defaultThumbWidth_, 0);
  splitter->SetRowInfo(0, defaultRowHeight_, 0);

  // Ownership moves to the base class here; the members keep plain pointers and must not delete
  // them.
  view_ = &static_cast<CQUILLARNView&>(AddView(std::move(view)));
  preView_ = &static_cast<CQUILLARNPreView&>(AddView(std::move(preView)));
  SetActiveView(view_);
  splitter_ = static_cast<ui::Splitter*>(&SetClient(std::move(splitter)));

  // The widths set above already show both panes, so the combined layout needs no change.
  // savedThumbWidth_ stays 0 in each case, which OnViewPageAndThumbnails takes as nothing saved.
  switch (GetFrameOptions().viewPage) {
    case kLayoutPage: splitter_->SetColumnInfo(kThumbColumn, 0, 0); break;
    case kLayoutThumbnails: splitter_->SetColumnInfo(kThumbColumn, GetClientRect().right, 0); break;
    default: break;
  }
  splitter_->RecalcLayout();
  return true;
}

int CChildFrame::ColumnWidth(int col) const {
  int current = 0;
  if (splitter_) splitter_->GetColumnInfo(col, &current, nullptr);
  return current;
}

int CChildFrame::ColumnMinimum(int col) const {
  int minimum = 0;
  if (splitter_) splitter_->GetColumnInfo(col, nullptr, &minimum);
  return minimum;
}

// Call this before changing the column and only while both panes show; otherwise the width is 0 or
// the whole window.
void CChildFrame::SaveThumbnailColumn() {
  savedThumbWidth_ = ColumnWidth(kThumbColumn);
  savedThumbMinimum_ = ColumnMinimum(kThumbColumn);
}

void CChildFrame::OnViewPage() {
  if (!splitter_ || ColumnWidth(kThumbColumn) == 0) return;
  // Coming from thumbnails only, the column fills the window, so the width saved earlier is kept.
  if (ColumnWidth(kPageColumn) != 0) SaveThumbnailColumn();
  splitter_->SetColumnInfo(kThumbColumn, 0, 0);
  splitter_->RecalcLayout();
  if (ui::View* active = GetActiveView()) active->OnInitialUpdate();
}

void CChildFrame::OnViewThumbnails() {
  if (!splitter_ || ColumnWidth(kPageColumn) == 0) return;
  if (ColumnWidth(kThumbColumn) != 0) SaveThumbnailColumn();
  // The full client width leaves nothing for the page column, whose width of 0 then marks this
  // layout.
  splitter_->SetColumnInfo(kThumbColumn, GetClientRect().right, 0);
  splitter_->RecalcLayout();
}

void CChildFrame::OnViewPageAndThumbnails() {
  if (!splitter_) return;
  const int page = ColumnWidth(kPageColumn);
  if (ColumnWidth(kThumbColumn) > 0 && page > 0) return;
  if (savedThumbWidth_ == 0) savedThumbWidth_ = defaultThumbWidth_;
  const int pageMinimum = ColumnMinimum(kPageColumn);
  // Only a hidden page column needs a computed width: a client 800 wide with 137 saved gives 663.
  const int pageWidth = page == 0 ? GetClientRect().right - savedThumbWidth_ : page;
  // The minimum is restored too, because the single-pane layouts set it to 0.
  splitter_->SetColumnInfo(kThumbColumn, savedThumbWidth_, savedThumbMinimum_);
  splitter_->SetColumnInfo(kPageColumn, pageWidth, pageMinimum);
  splitter_->RecalcLayout();
  if (ui::View* active = GetActiveView()) active->OnInitialUpdate();
}

void CChildFrame::OnUpdateViewPage(ui::CommandState& state) {
  state.Enable(true);
  state.SetCheck(ColumnWidth(kThumbColumn) == 0 ? 1 : 0);
}

void CChildFrame::OnUpdateViewThumbnails(ui::CommandState& state) {
  state.Enable(true);
  state.SetCheck(ColumnWidth(kPageColumn) == 0 ? 1 : 0);
}

void CChildFrame::OnUpdateViewPageAndThumbnails(ui::CommandState& state) {
  const bool thumbs = ColumnWidth(kThumbColumn) > 0;
  const bool page = ColumnWidth(kPageColumn) > 0;
  state.Enable(true);
  state.SetCheck(thumbs && page ? 1 : 0);
  // The layout in use goes to the windows made later (and to the profile at exit).
  GetFrameOptions().viewPage = !thumbs ? kLayoutPage : !page ? kLayoutThumbnails : kLayoutPageAndThumbnails;
}

void CChildFrame::OnUpdateFrameTitle() {
  ui::Document* doc = GetDocument();
  if (!doc) return;
  // The pointer cast gives null for another kind of document, which then gets its plain title.
  const auto* image = dynamic_cast<const CQUILLARNDoc*>(doc);
  SetFrameTitle(image && image->IsModified() ? doc->GetTitle() + " *" : doc->GetTitle());
}

void CChildFrame::InitialUpdateFrame() {
  // Before the views' first update, so that they fit the page to the size they will have.
  if (auto* doc = dynamic_cast<CImageDocument*>(GetDocument()); doc && doc->TakeMaximizeRequest() && GetMdiFrame())
    GetMdiFrame()->MDIMaximize(*this);
  ui::MdiChild::InitialUpdateFrame();
  if (view_) view_->SetFocus();
}

void CChildFrame::OnSize(uint32_t type, int cx, int cy) {
  ui::MdiChild::OnSize(type, cx, cy);
  // Maximised with thumbnails only, the thumbnails keep filling the window.
  if (splitter_ && IsZoomed() && ColumnWidth(kPageColumn) == 0) {
    // Without this the column would keep its old width: growing from 800 to 1200 would uncover 400
    // of the page pane.
    splitter_->SetColumnInfo(kThumbColumn, cx, 0);
    splitter_->RecalcLayout();
  }
}

}  // namespace kelda
