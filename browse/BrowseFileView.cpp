/*
 * Turns window events and commands of a scrolling thumbnail grid into changes of the folder
 * document. Mouse handlers map the client point to a cell through HitTest, let the selection rules
 * of BrowseGrid edit the document's flags and counters, and then have the document update its
 * views. Hit testing and drawing both work from the cached grid_, so LayoutGrid has to run after
 * the folder or the window size changes. A folder change arrives as an update hint. OpenFiles,
 * StartTool and UpdateToolState are free functions because the search result list calls them too.
 */
#include "browse/BrowseFileView.h"

#include <algorithm>

#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "browse/BrowseDoc.h"
#include "browse/BrowseIds.h"
#include "browse/FileCommands.h"
#include "browse/ToolCommand.h"
#include "platform/core/Process.h"
#include "platform/core/StringTable.h"
#include "platform/shell/FileOperations.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"

namespace browse {

CBrowseFileView::CBrowseFileView() = default;

CBrowseFileView::~CBrowseFileView() {
  // The cache of the open folder is written when the pane goes.
  if (CBrowseDoc* doc = Doc()) doc->OnSaveDocument({});
}

// Null when the view has no document or one of another type, which is why the handlers test the
// result before using it.
CBrowseDoc* CBrowseFileView::Doc() const { return dynamic_cast<CBrowseDoc*>(GetDocument()); }

const ui::CommandMap& CBrowseFileView::Commands() const {
  using V = CBrowseFileView;
  // Built on the first call and shared by all instances of the view; the scroll view's own map is
  // passed in as the base. The tool range covers the ten ids 35001 to 35010 with one handler.
  static const ui::CommandMap map(ui::ScrollView::Commands(), {
      ui::On<V>(kIdOpen, &V::OnFileOpen),
      ui::On<V>(kIdRefresh, &V::OnRefresh),
      ui::On<V>(kIdCopy, &V::OnFileCopy),
      ui::On<V>(kIdMove, &V::OnFileMove),
      ui::On<V>(kIdDelete, &V::OnFileDelete),
      ui::On<V>(kIdRename, &V::OnFileRename),
      ui::On<V>(kIdInformation, &V::OnFileInformation),
      ui::On<V>(kIdPrint, &V::OnFilePrint),
      ui::On<V>(kIdPageSetup, &V::OnFilePageSetup),
      ui::OnRange<V>(kIdFirstTool, kIdLastTool, &V::OnTool),
      ui::OnUpdate<V>(kIdOpen, &V::OnUpdateNeedsThumbnails),
      ui::OnUpdate<V>(kIdCopy, &V::OnUpdateNeedsThumbnails),
      ui::OnUpdate<V>(kIdMove, &V::OnUpdateNeedsThumbnails),
      ui::OnUpdate<V>(kIdDelete, &V::OnUpdateNeedsThumbnails),
      ui::OnUpdate<V>(kIdPrint, &V::OnUpdateNeedsThumbnails),
      ui::OnUpdate<V>(kIdPageSetup, &V::OnUpdateNeedsThumbnails),
      ui::OnUpdate<V>(kIdRename, &V::OnUpdateNeedsOne),
      ui::OnUpdate<V>(kIdInformation, &V::OnUpdateNeedsOne),
      ui::OnUpdateRange<V>(kIdFirstTool, kIdLastTool, &V::OnUpdateTool),
  });
  return map;
}

void CBrowseFileView::LayoutGrid() {
  const CBrowseDoc* doc = Doc();
  if (!doc) return;
  // The namespace must be spelled out: inside the class the plain name finds this member, not the
  // free function.
  grid_ = browse::LayoutGrid(GetClientRect().right, doc->m_nCellWidth, doc->m_nCellHeight, doc->m_nGapX,
                             static_cast<int>(doc->m_aThumbnails.size()));
  SetScrollSizes(SIZE{grid_.totalWidth, grid_.totalHeight}, SIZE{doc->m_nCellWidth, doc->m_nCellHeight});
}

// The scroll position is added because the grid is laid out in document coordinates. The result
// depends on grid_ as the last layout left it.
int CBrowseFileView::HitTest(POINT client) const {
  const CBrowseDoc* doc = Doc();
  if (!doc) return -1;
  const POINT scroll = GetScrollPosition();
  return HitTestGrid(grid_, doc->m_nCellWidth, doc->m_nCellHeight, doc->m_nGapX,
                     static_cast<int>(doc->m_aThumbnails.size()), client.x + scroll.x, client.y + scroll.y);
}

// Hint 0 with no object passes through OnUpdate without changing the folder. The scroll sizes stay
// zero until LayoutGrid runs, on a resize or a folder change.
void CBrowseFileView::OnInitialUpdate() {
  OnUpdate(nullptr, 0, nullptr);
  SetScrollSizes(SIZE{0, 0});
}

void CBrowseFileView::OnUpdate(ui::View* sender, intptr_t hint, void* object) {
  if (hint == 33290) return;  // the options changed: the document rebuilds itself
  // A folder hint without an object is treated as an ordinary update. After a folder change the
  // base class still gets the hint.
  if (hint == kHintSelectFolder && object) ChangeFolder(*static_cast<const FolderHint*>(object));
  ui::ScrollView::OnUpdate(sender, hint, object);
}

void CBrowseFileView::ChangeFolder(const FolderHint& hint) {
  CBrowseDoc* doc = Doc();
  if (!doc) return;
  // The old folder's state has to be saved first, while the document still holds it; the next open
  // replaces it.
  doc->OnSaveDocument({});
  {
    ui::WaitCursor wait;
    // A place outside the file system opens an empty path, and the remembered browseFolder keeps
    // the last real folder.
    if (!hint.fileSystem) {
      doc->OnOpenDocument({});
    } else {
      doc->OnOpenDocument(hint.path);
      kelda::GetFrameOptions().browseFolder = hint.path;
    }
  }
  // The layout needs the new thumbnail count, so it follows the open. The old scroll offset means
  // nothing in the new folder, hence the return to the origin before repainting.
  LayoutGrid();
  ScrollToPosition(POINT{0, 0});
  Invalidate(true);
}

// Paints the whole client area, since OnDraw fills in just the cells; the gaps and the space after
// the last cell keep this colour.
bool CBrowseFileView::OnEraseBkgnd(plat::HDC dc) {
  alignas(4) const RECT client = GetClientRect();
  plat::FillRect(dc, &client, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  return true;
}

void CBrowseFileView::OnSize(uint32_t type, int cx, int cy) {
  ui::ScrollView::OnSize(type, cx, cy);
  // The column count follows from the client width, so a resize can move cells to other rows and
  // change the scroll height.
  LayoutGrid();
}

void CBrowseFileView::OnDraw(plat::HDC dc) {
  CBrowseDoc* doc = Doc();
  if (!doc) return;
  const POINT scroll = GetScrollPosition();
  const RECT clip = ClipBox();
  const int count = static_cast<int>(doc->m_aThumbnails.size());
  int first = 0;
  int last = 0;
  // The clip box is in client coordinates and is shifted by the scroll position, so that just the
  // rows touching the damaged strip are drawn.
  VisibleCells(grid_, doc->m_nCellHeight, count, clip.top + scroll.y, clip.bottom + scroll.y, first, last);
  for (int i = first; i < last; ++i) {
    int left = 0;
    int top = 0;
    CellOrigin(grid_, doc->m_nCellWidth, doc->m_nCellHeight, doc->m_nGapX, i, left, top);
    // Back to client coordinates, with the gap taken off the pitch. With a cell width of 150, a
    // horizontal gap of 10 and no scrolling, cell 1 starts at 160 and ends at 300, leaving 10
    // before cell 2 at 310.
    const RECT cell{left - scroll.x, top - scroll.y, left - scroll.x + doc->m_nCellWidth - doc->m_nGapX,
                    top - scroll.y + doc->m_nCellHeight - doc->m_nGapY};
    doc->m_aThumbnails[static_cast<size_t>(i)].DrawCell(dc, nullptr, cell);
  }
}

void CBrowseFileView::OnLButtonDown(uint32_t flags, POINT pt) {
  CBrowseDoc* doc = Doc();
  // While the document is busy the selection stays as it is, but the base class still receives the
  // click.
  if (doc && !doc->m_bBusy) {
    const int hit = HitTest(pt);
    if (hit >= 0 && ClickSelect({doc->m_aThumbnails, doc->m_nCurrent, doc->m_nSelected}, hit,
                                (flags & ui::MK_SHIFT) != 0, (flags & ui::MK_CONTROL) != 0)) {
      // Set before the views are notified, so that they find the flag already raised.
      doc->m_bSelectionChanged = TRUE;
      doc->UpdateAllViews(nullptr);
    }
  }
  ui::ScrollView::OnLButtonDown(flags, pt);
}

void CBrowseFileView::OnRButtonDown(uint32_t flags, POINT pt) {
  CBrowseDoc* doc = Doc();
  if (doc && !doc->m_bBusy) {
    const int hit = HitTest(pt);
    // A click beside the cells gives -1, which RightClickSelect refuses, so no range test is
    // needed here.
    if (RightClickSelect({doc->m_aThumbnails, doc->m_nCurrent, doc->m_nSelected}, hit))
      doc->UpdateAllViews(nullptr);
  }
  ui::ScrollView::OnRButtonDown(flags, pt);
}

void CBrowseFileView::OnLButtonDblClk(uint32_t flags, POINT pt) {
  CBrowseDoc* doc = Doc();
  // The point just has to lie on some cell; what opens is the whole selection, through OnFileOpen.
  if (doc && !doc->m_bBusy && HitTest(pt) >= 0) OnFileOpen();
  ui::ScrollView::OnLButtonDblClk(flags, pt);
}

void CBrowseFileView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  // Raises the abort flag that the progress texts offer as the way to stop. It is set without
  // asking whether the document is busy.
  if (key == ui::VK_ESCAPE) ui::SetUserAbort(true);
  ui::ScrollView::OnKeyDown(key, repeat, flags);
}

void CBrowseFileView::OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) {
  // Activated while the document works: the mouse stays with the pane (the wait shape lasts as
  // long as the work's own wait cursor).
  const CBrowseDoc* doc = Doc();
  if (activate && doc && doc->m_bBusy) SetCapture();
  ui::ScrollView::OnActivateView(activate, activated, deactivated);
}

// Does nothing without an application object. The result of an open is not examined, so the loop
// goes on to the next path.
void OpenFiles(const std::vector<std::string>& paths) {
  if (!ui::App()) return;
  for (const std::string& path : paths) ui::App()->OpenDocumentFile(path);
}

void CBrowseFileView::OnFileOpen() {
  if (Doc()) OpenFiles(SelectedPaths());
}

void CBrowseFileView::OnRefresh() { RefreshAll(); }

// Returns the new path, the unchanged path when the name is the same, or nothing after the user
// has been told of a failure. "/a/b.txt" splits into folder "/a/" and name "b.txt"; a path without
// a slash has an empty folder.
std::optional<std::string> RenameFileTo(const std::string& path, const std::string& newName) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string oldName = slash == std::string::npos ? path : path.substr(slash + 1);
  if (newName == oldName) return path;
  const std::string target = folder + newName;
  // The tests run left to right, so an empty name, or one with a slash that would lead to another
  // folder, is turned down before the disk is touched.
  if (newName.empty() || newName.find('/') != std::string::npos || !plat::RenameNoReplace(path, target)) {
    ui::MessageBox(plat::FormatText(kelda::kIdsRenameFailed), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return std::nullopt;
  }
  return target;
}

bool CBrowseFileView::RenameCurrent(const std::string& newName) {
  CBrowseDoc* doc = Doc();
  // Out of range means there is no current file; this fails without a message.
  if (!doc || doc->m_nCurrent < 0 || doc->m_nCurrent >= static_cast<int>(doc->m_aThumbnails.size())) return false;
  CThumbnail& t = doc->m_aThumbnails[static_cast<size_t>(doc->m_nCurrent)];
  const std::optional<std::string> target = RenameFileTo(t.GetPath(), newName);
  if (!target) return false;
  if (*target == t.GetPath()) return true;
  // The thumbnail takes the new path after the disk rename has succeeded, so the two stay in step.
  t.SetPath(*target);
  doc->UpdateAllViews(nullptr);
  return true;
}

// First in thumbnail order, which need not be the current file; empty when nothing is selected.
std::string CBrowseFileView::FirstSelectedPath() const {
  const CBrowseDoc* doc = Doc();
  if (!doc) return {};
  for (const CThumbnail& t : doc->m_aThumbnails)
    if (t.m_bSelected) return t.GetPath();
  return {};
}

std::vector<std::string> CBrowseFileView::ToolArgumentsFor(int tool) const {
  const auto& tools = kelda::GetFrameOptions().tools;
  if (tool < 0 || tool >= static_cast<int>(tools.size())) return {};
  const kelda::FrameOptions::UserTool& t = tools[static_cast<size_t>(tool)];
  return ToolArguments(t.command, t.param, FirstSelectedPath());
}

// The index counts from 0. An unconfigured tool is ignored silently, whereas an empty argument
// vector, an empty program name or a failed start share one message. The tool is not waited for.
void StartTool(int tool, const std::string& firstPath) {
  const auto& tools = kelda::GetFrameOptions().tools;
  if (tool < 0 || tool >= static_cast<int>(tools.size())) return;
  const kelda::FrameOptions::UserTool& t = tools[static_cast<size_t>(tool)];
  plat::SpawnOptions options;
  options.wait = false;
  options.workingFolder = t.dir;
  const std::vector<std::string> argv = ToolArguments(t.command, t.param, firstPath);
  if (argv.empty() || argv[0].empty() || !plat::Spawn(argv, options).started)
    ui::MessageBox(plat::FormatText(kelda::kIdsToolStartFailed), ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

void CBrowseFileView::OnTool(uint32_t id) { StartTool(static_cast<int>(id - kIdFirstTool), FirstSelectedPath()); }

// Asks for thumbnails in the folder, not for a selection among them.
void CBrowseFileView::OnUpdateNeedsThumbnails(ui::CommandState& state) {
  const CBrowseDoc* doc = Doc();
  state.Enable(doc && !doc->m_aThumbnails.empty());
}

void CBrowseFileView::OnUpdateNeedsOne(ui::CommandState& state) {
  const CBrowseDoc* doc = Doc();
  state.Enable(doc && !doc->m_aThumbnails.empty() && doc->m_nSelected == 1);
}

// The caller decides whether its selection permits a tool. Just the upper bound is tested, so
// state.id must not lie below kIdFirstTool.
void UpdateToolState(ui::CommandState& state, bool enable) {
  const int tool = static_cast<int>(state.id - kIdFirstTool);
  const auto& tools = kelda::GetFrameOptions().tools;
  const bool configured = tool < static_cast<int>(tools.size());
  // The menus' ten places carry the configured tools' names.
  ui::SetActionText(state.id, configured ? tools[static_cast<size_t>(tool)].appName : "ツール" + std::to_string(tool + 1));
  state.Enable(enable && configured);
}

void CBrowseFileView::OnUpdateTool(ui::CommandState& state) {
  const CBrowseDoc* doc = Doc();
  UpdateToolState(state, doc && doc->m_nSelected == 1);
}

}  // namespace browse
