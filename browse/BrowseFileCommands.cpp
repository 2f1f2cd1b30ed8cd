// The thumbnail pane's file commands that ask the user: copy, move and delete through the shell's
// file operations, the file's information, printing the selected files, the page setup, and the
// context menu that offers them.

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/FilterApi.h"
#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "app/PrintDib.h"
#include "app/PrintSetupDialog.h"
#include "browse/BrowseDoc.h"
#include "browse/BrowseFileView.h"
#include "browse/BrowseIds.h"
#include "browse/FileCommands.h"
#include "frame/NameDialogs.h"
#include "image/Dib.h"
#include "imagecmd/ImageInfoDialog.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/shell/FileOperations.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"

namespace browse {

namespace {

// The shell operation's questions as message boxes, its progress on the status bar (Escape stops).
class ViewPrompts : public plat::FileOperationPrompts {
 public:
  // Clears an abort left by an earlier operation, which would otherwise make the first Progress
  // call report a stop.
  explicit ViewPrompts(uint32_t progressMessage) : message_(progressMessage) { ui::SetUserAbort(false); }

  Reply AskReplace(const std::string& target) override {
    switch (ui::MessageBox(plat::FormatText(kIdsReplaceFile, target), ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION)) {
      case ui::IDYES: return Reply::Yes;
      case ui::IDNO: return Reply::No;
      // Closing the box in another way than Yes or No counts as Cancel, not as No.
      default: return Reply::Cancel;
    }
  }
  bool ConfirmDelete(size_t count) override {
    return ui::MessageBox(plat::FormatText(kIdsConfirmTrash, static_cast<int>(count)),
                          ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
  }
  bool AskDeleteForGood(const std::string& path) override {
    return ui::MessageBox(plat::FormatText(kIdsDeleteForGood, path), ui::MB_YESNO | ui::MB_ICONEXCLAMATION) ==
           ui::IDYES;
  }
  // The bar is made on the first call, when the total becomes known, and advances one step on each
  // later call. With 3 files the calls therefore show 0, 1 and 2 steps done. Returning false asks
  // the operation to stop.
  bool Progress(size_t done, size_t total, const std::string& path) override {
    const size_t slash = path.find_last_of('/');
    const std::string label = plat::FormatText(message_, slash == std::string::npos ? path : path.substr(slash + 1));
    if (!bar_) {
      bar_ = std::make_unique<plat::CProgressBar>(label, 100, static_cast<int>(total), false);
      bar_->SetRange(0, static_cast<int>(total), 1);
    } else {
      bar_->SetText(label);
      bar_->StepIt();
    }
    (void)done;
    // Without this an Escape press would stay in the queue and the test below would not see it.
    ui::PumpPending(ui::AbortOnEscape);
    return !ui::UserAbort();
  }
  void Failed(const std::string& path, const std::string& reason) override {
    ui::MessageBox(plat::FormatText(kIdsFileOpFailed, path, reason), ui::MB_OK | ui::MB_ICONEXCLAMATION);
  }

 private:
  uint32_t message_;
  std::unique_ptr<plat::CProgressBar> bar_;
};

// The page setup's picture of the first selected file.
class SetupThumbnail : public kelda::CThumbnail {
 public:
  // Keeps only a reference, so the entry must stay in place for as long as the dialog uses the
  // picture.
  explicit SetupThumbnail(browse::CThumbnail& t) : t_(t) {}
  SIZE FullImageSize() const override { return SIZE{t_.m_nWidth, t_.m_nHeight}; }
  void DrawScaled(plat::HDC dc, const RECT& source, const RECT& dest) override {
    t_.DrawScaled(dc, nullptr, source, dest);
  }

 private:
  browse::CThumbnail& t_;
};

bool IsBitmapFileType(int type) { return type == FLT_TYPE_BMP || type == FLT_TYPE_BMP_RLE8; }

}  // namespace

// Returns copies in listing order, which stay valid when a refresh later replaces the thumbnails.
// The list is empty when there is no document or nothing is selected.
std::vector<std::string> CBrowseFileView::SelectedPaths() const {
  std::vector<std::string> paths;
  if (const CBrowseDoc* doc = Doc())
    for (const CThumbnail& t : doc->m_aThumbnails)
      if (t.m_bSelected) paths.push_back(t.GetPath());
  return paths;
}

// Returns nothing when the user leaves the folder dialog without a choice, which callers can tell
// apart from an operation that ran and had failures.
std::optional<plat::FileOperationResult> TransferFiles(const std::vector<std::string>& paths, bool move,
                                                       ui::Window* owner) {
  kelda::FrameOptions& options = kelda::GetFrameOptions();
  // A reference into the frame options: copy and move each remember their own folder, and the
  // assignment below makes the choice the next starting point, whatever the outcome of the
  // operation.
  std::string& folder = move ? options.moveFolder : options.copyFolder;
  std::string chosen;
  if (!kelda::BrowseForFolder(folder, owner, &chosen)) return std::nullopt;
  folder = chosen;
  ViewPrompts prompts(move ? kIdsMoving : kIdsCopying);
  return move ? plat::MoveFiles(paths, chosen, prompts) : plat::CopyFiles(paths, chosen, prompts);
}

plat::FileOperationResult TrashFiles(const std::vector<std::string>& paths) {
  ViewPrompts prompts(kIdsDeleting);
  return plat::DeleteToTrash(paths, prompts);
}

void CBrowseFileView::TransferSelection(bool move) {
  CBrowseDoc* doc = Doc();
  if (!doc || doc->m_aThumbnails.empty()) return;
  // The test asks whether the operation ran, not whether it succeeded, so a move that stopped
  // halfway still refreshes the list. A copy leaves the source files where they are and needs no
  // refresh.
  if (TransferFiles(SelectedPaths(), move, this) && move) RefreshAll();
}

void CBrowseFileView::OnFileCopy() { TransferSelection(false); }
void CBrowseFileView::OnFileMove() { TransferSelection(true); }

void CBrowseFileView::OnFileDelete() {
  CBrowseDoc* doc = Doc();
  if (!doc || doc->m_aThumbnails.empty()) return;
  TrashFiles(SelectedPaths());
  // Done whatever the result, since some files may be gone even if the user stopped partway.
  RefreshAll();
}

// The grid is laid out after the document has been listed again, because the number of thumbnails
// may have changed. If the document's refresh fails, the views are still redrawn, from whatever it
// then holds.
void CBrowseFileView::RefreshAll() {
  CBrowseDoc* doc = Doc();
  if (!doc) return;
  {
    ui::WaitCursor wait;
    doc->Refresh();
  }
  LayoutGrid();
  doc->UpdateAllViews(nullptr);
  Invalidate(true);
}

// Only the last part of the path is offered for editing: "/pics/a.bmp" shows "a.bmp". Cancelling
// gives no value.
std::optional<std::string> AskAndRenameFile(const std::string& path, ui::Window* owner) {
  kelda::CRenameDialog dlg(owner);
  dlg.m_bRenameMode = TRUE;
  const size_t slash = path.find_last_of('/');
  dlg.m_strName = slash == std::string::npos ? path : path.substr(slash + 1);
  if (dlg.DoModal() != ui::IDOK) return std::nullopt;
  return RenameFileTo(path, dlg.m_strName);
}

// Works on the current file, not on the selection. The thumbnail keeps its picture and its place
// in the list and only its path changes, so the folder is not listed again.
void CBrowseFileView::OnFileRename() {
  CBrowseDoc* doc = Doc();
  if (!doc || doc->m_nCurrent < 0 || doc->m_nCurrent >= static_cast<int>(doc->m_aThumbnails.size())) return;
  CThumbnail& t = doc->m_aThumbnails[static_cast<size_t>(doc->m_nCurrent)];
  const std::optional<std::string> target = AskAndRenameFile(t.GetPath(), this);
  // No value means there is nothing to take over, and an equal path means the name was left
  // unchanged.
  if (!target || *target == t.GetPath()) return;
  t.SetPath(*target);
  doc->UpdateAllViews(nullptr);
}

void ShowFileInformation(const std::string& path) {
  FltFileInfo info;
  // The record has to be prepared before the filter is asked; the order of the test also skips the
  // filter call when the path cannot be prepared.
  if (!PrepareFileInfo(path, info) || kelda::Filters().getFileInfo(&info) != 0) {
    ui::MessageBox(plat::FormatText(kelda::kIdsNoFileInfo), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return;
  }
  kelda::imageinfo::ShowForFile(info);
}

void CBrowseFileView::OnFileInformation() {
  const CBrowseDoc* doc = Doc();
  if (!doc || doc->m_nCurrent < 0 || doc->m_nCurrent >= static_cast<int>(doc->m_aThumbnails.size())) return;
  ShowFileInformation(doc->m_aThumbnails[static_cast<size_t>(doc->m_nCurrent)].GetPath());
}

// One file's pages through the job: false when the user stopped or printing failed.
static bool PrintFilePages(CBrowseDoc& doc, kelda::CPrintDib& job, FltFileInfo& info, FLTHANDLE& handle,
                           int index, int resolution, int copies, bool collate) {
  const kelda::FilterApi& filters = kelda::Filters();
  // A file that reports no page count is still printed as one page.
  const int pages = std::max<int>(info.pageCount, 1);
  // Collating repeats the whole file, otherwise each page is repeated. For 2 pages and 3 copies,
  // collated output runs 1 2 1 2 1 2 with 3 rounds, and uncollated output 1 1 1 2 2 2 with 3
  // repeats.
  const int rounds = collate ? copies : 1, repeats = collate ? 1 : copies;
  for (int round = 0; round < rounds; ++round) {
    if (round > 0) {
      // Each further collated copy reads the file from its start again.
      filters.closeFile(handle, 0);
      FltFileInfo again = info;
      // After a round info describes the last page reached, so the page is set back to 1 before
      // opening.
      again.page = 1;
      // The caller's handle is replaced, so it closes whichever one is open at the end. When
      // opening fails it becomes null, and the caller must not close it.
      handle = filters.openFile(&again);
      if (!handle) return false;
      info = again;
    }
    for (int page = 1; page <= pages; ++page) {
      std::unique_ptr<img::CDib> image;
      if (!doc.ReadImage(info, handle, index, image)) return false;  // Escape
      // A page that cannot be read is a failure of the job, not a blank sheet.
      if (!image) return false;
      for (int copy = 0; copy < repeats; ++copy)
        if (!job.PrintDib(image.get(), resolution, static_cast<UINT>(page))) return false;
      if (page == pages) break;
      // A copy is passed so that info still describes the last good page until a move succeeds.
      FltFileInfo next = info;
      int moved = page;
      // Each failed try counts as one page passed over. In a file of 3 pages, one failure after
      // page 1 raises moved to 2; if the next try succeeds, page becomes 2 and the loop's
      // increment carries on with page 3.
      while (filters.newPage(handle, &next) != 0) {
        // The page cannot be reached: the next one is tried.
        if (++moved >= pages) return true;
      }
      info = next;
      page = moved;
      job.ShowPageNumber(static_cast<UINT>(page + 1));
    }
  }
  return true;
}

// Prints the files one after another through one job object. Entries that are out of range or
// cannot be opened are passed over, while a cancelled dialog, a failed start or a failed page ends
// the whole run. From openFile on, each way out has to close the handle.
void PrintEntries(CBrowseDoc& doc, const std::vector<int>& entries, ui::View* owner) {
  const kelda::FilterApi& filters = kelda::Filters();
  // Declared before the job so that it outlives it; the copies and collation are read back from it
  // after the dialog.
  ui::PrintInfo printInfo;
  printInfo.m_pd.selectionEnabled = false;
  auto job = std::make_unique<kelda::CPrintDib>(&printInfo, 1);
  bool first = true;
  int copies = 1;
  bool collate = false;
  for (const int entry : entries) {
    if (entry < 0 || entry >= static_cast<int>(doc.m_aThumbnails.size())) continue;
    const auto i = static_cast<size_t>(entry);
    const std::string path = doc.m_aThumbnails[i].GetPath();
    FltFileInfo info;
    if (!PrepareFileInfo(path, info)) continue;
    info.flags = IsBitmapFileType(info.type) ? 2 : 0;
    FLTHANDLE handle = filters.openFile(&info);
    if (!handle) continue;
    if (info.type == 28 || info.type == 30 || info.type == 31) {
      // These types are turned away only after the file was opened, so the handle must be closed
      // before going on.
      filters.closeFile(handle, 0);
      continue;
    }
    // A file without a usable resolution, such as a dpi of 0, takes the default from the options.
    const int resolution = info.dpi > 0 ? info.dpi : kelda::GetFrameOptions().defaultResolution;
    job->m_nPageCount = std::max<int>(info.pageCount, 1);
    // The flag is TRUE until one file has been accepted, so entries skipped earlier do not use up
    // the first dialog.
    if (job->DoPrintDialog(path, doc.m_aThumbnails[i].GetFileName(), first ? TRUE : FALSE) != 1) {
      filters.closeFile(handle, 0);
      return;
    }
    if (first) {
      // Taken once, from the first accepted dialog, and applied to the files after it as well; a
      // count below 1 becomes 1.
      copies = std::max(printInfo.m_pd.copies, 1);
      collate = printInfo.m_pd.collate;
      first = false;
    }
    if (!job->StartPrinting(owner)) {
      filters.closeFile(handle, 0);
      return;
    }
    const bool ok = PrintFilePages(doc, *job, info, handle, static_cast<int>(i), resolution, copies, collate);
    job->EndPrinting(ok ? TRUE : FALSE);
    // The handle may be null here when a collated copy could not open the file again.
    if (handle) filters.closeFile(handle, 0);
    if (!ok) return;
  }
}

void CBrowseFileView::OnFilePrint() {
  CBrowseDoc* doc = Doc();
  if (!doc || doc->m_aThumbnails.empty()) return;
  std::vector<int> entries;
  // Indexes are collected instead of paths, because PrintEntries looks up both path and name in
  // the document.
  for (size_t i = 0; i < doc->m_aThumbnails.size(); ++i)
    if (doc->m_aThumbnails[i].m_bSelected) entries.push_back(static_cast<int>(i));
  PrintEntries(*doc, entries, this);
}

void RunEntryPageSetup(CThumbnail& entry, ui::Window* owner) {
  // Declared before the dialog, which is given its address, so that it is destroyed after it.
  SetupThumbnail picture(entry);
  kelda::CPrintSetupDialog dialog(nullptr, &picture, entry.m_nResolution, kelda::CPrintSetupDialog::PSD_MARGINS,
                                  owner);
  // Printing is posted as a command rather than called from here, and only when the user confirmed
  // the dialog and asked to print.
  if (kelda::RunPageSetup(dialog) == ui::IDOK && dialog.m_bPrintNow) ui::PostCommand(kIdPrint);
}

void CBrowseFileView::OnFilePageSetup() {
  CBrowseDoc* doc = Doc();
  if (!doc || doc->m_aThumbnails.empty()) return;
  for (CThumbnail& t : doc->m_aThumbnails)
    if (t.m_bSelected) {
      RunEntryPageSetup(t, this);
      // The page setup shows one picture, so it stops at the first selected thumbnail in listing
      // order.
      return;
    }
}

// ---- context menu -------------------------------------------------------------------------------

ui::MenuTable CBrowseFileView::ContextMenu() {
  ui::MenuTable menu = {
      {kIdCopy, "コピー(&C)...", {}},
      {kIdDelete, "削除(&D)", {}},
      {kIdMove, "移動(&M)...", {}},
      {kIdRename, "名前の変更(&R)...", {}},
      {kIdInformation, "情報(&I)...", {}},
      {kIdOpen, "開く(&O)", {}},
      {0, "", {}},
      {kIdPrint, "印刷(&P)...", {}},
      {kIdPageSetup, "ページ設定(&U)...", {}},
  };
  AppendToolItems(menu);
  return menu;
}

void CBrowseFileView::AppendToolItems(ui::MenuTable& menu) {
  const auto& tools = kelda::GetFrameOptions().tools;
  // Leaves early so that the menu does not end in an entry that separates nothing.
  if (tools.empty()) return;
  menu.push_back({0, "", {}});
  // The menus have ten places: later tools' ids are other commands.
  const size_t count = std::min<size_t>(tools.size(), kIdLastTool - kIdFirstTool + 1);
  // The id carries the tool's position: the third tool gets kIdFirstTool + 2.
  for (size_t i = 0; i < count; ++i)
    menu.push_back({static_cast<uint32_t>(kIdFirstTool + i), tools[i].appName, {}});
}

void CBrowseFileView::OnContextMenu(POINT screen) {
  // A position of -1, -1 means the menu was asked for from the keyboard, with no mouse point to
  // use. The client point 5, 5 then serves for both the hit test and the place of the menu.
  const bool keyboard = screen.x == -1 && screen.y == -1;
  const POINT client = keyboard ? POINT{5, 5} : ScreenToClient(screen);
  // No menu opens when the point is not on a thumbnail.
  if (HitTest(client) < 0) return;
  const POINT at = keyboard ? ClientToScreen(POINT{5, 5}) : screen;
  ui::Route route;
  // Inside a child frame the commands take the frame's own route; otherwise only this view
  // receives them.
  if (ui::MdiChild* child = GetParentFrame()) route = child->CommandRoute();
  else route.push_back(this);
  ui::TrackPopupMenu(ContextMenu(), at, route);
}

void CBrowseFileView::OnRButtonUp(uint32_t flags, POINT pt) {
  const CBrowseDoc* doc = Doc();
  // While the document is busy its thumbnails may be changing, so the click is dropped before the
  // base class can act on it.
  if (doc && doc->m_bBusy) return;
  ui::ScrollView::OnRButtonUp(flags, pt);
}

}  // namespace browse
