/*
 * Shows the machine's folders as a tree and passes the chosen one on to the document's views.
 * FillRoot lays down the roots from FolderRoots; below them, FillOnce reads a folder the first
 * time it is expanded, selected or walked through. m_nReady separates ordinary selections from
 * those made during a path walk: while it is 0, OnSelChanged fills children but announces nothing.
 * SelectFolderPath and SelectLabelPath set it to 0, and FinishWalk sets it back to 1 and repeats
 * the last selection, so that a walk is announced once.
 */
#include "browse/BrowseTreeView.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "app/FrameOptions.h"
#include "browse/BrowseDoc.h"
#include "browse/BrowseFileView.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/StringTable.h"
#include "platform/shell/FolderListing.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Pump.h"

namespace browse {

namespace {

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which bytes above 127 can have as plain char, hence
  // the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Drops trailing slashes but keeps a lone "/", so the root does not turn into an empty path.
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// /data/photos/ gives photos, and the root, which has no last part, gives "/".
std::string NameOf(const std::string& path) {
  const std::string p = Trimmed(path);
  if (p == "/") return "/";
  const size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
  // With the error code, a missing or unreadable path gives false instead of an exception.
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Whether the folder holds a folder that the tree shows. The link count answers at once where
// the file system keeps it (a folder's count is 2 plus its sub-folders; a sub-folder may be a dot
// folder, which only shows an expand button that opens on nothing); otherwise the folder is read.
bool HasSubfolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_nlink >= 2) return st.st_nlink > 2;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    if (e->d_type == DT_DIR) {
      found = true;
      break;
    }
    // The entry type does not settle these: a link may lead to a folder, and some file systems
    // report no type. Only they cost a further file system lookup.
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      if (IsFolder(folder + "/" + e->d_name)) {
        found = true;
        break;
      }
    }
  }
  ::closedir(dir);
  return found;
}

// The parts of a path below a root, without empty ones.
std::vector<std::string> Split(const std::string& text, char separator) {
  // Empty parts are dropped, so "/a//b/" split at "/" gives a and b.
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (c == separator) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

// Lists the home folder first, then the standard folders, "/" and the mounted volumes. A path is
// listed once, under the label it was first added with.
std::vector<FolderRoot> FolderRoots() {
  std::vector<FolderRoot> roots;
  const std::string home = Trimmed(plat::HomeFolder().string());
  auto add = [&roots](const std::string& label, const std::string& path) {
    for (const FolderRoot& r : roots)
      if (r.path == path) return;
    roots.push_back({label, path});
  };
  if (!home.empty() && IsFolder(home)) add(NameOf(home), home);
  for (const QStandardPaths::StandardLocation where :
       {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
        QStandardPaths::MusicLocation, QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation,
        QStandardPaths::PublicShareLocation, QStandardPaths::TemplatesLocation}) {
    const QStringList found = QStandardPaths::standardLocations(where);
    if (found.isEmpty()) continue;
    const std::string path = Trimmed(found.first().toStdString());
    if (path == home || !IsFolder(path)) continue;
    add(NameOf(path), path);
  }
  add("/", "/");
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const std::string path = Trimmed(volume.rootPath().toStdString());
    // "/" was added above under its own label, so the volume mounted there is passed over.
    if (path == "/" || !IsFolder(path)) continue;
    const std::string label = volume.displayName().toStdString();
    add(label.empty() ? NameOf(path) : label, path);
  }
  return roots;
}

CBrowseTreeView::CBrowseTreeView() = default;
CBrowseTreeView::~CBrowseTreeView() = default;

void CBrowseTreeView::OnInitialUpdate() {
  ui::TreeView::OnInitialUpdate();
  SetImageList({"folder", "folder-open"});
  FillRoot();
}

void CBrowseTreeView::OnUpdate(ui::View*, intptr_t, void*) {}

void CBrowseTreeView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  // Escape raises the user abort flag for work in progress, and the key still reaches the tree.
  if (key == ui::VK_ESCAPE) ui::SetUserAbort(true);
  ui::TreeView::OnKeyDown(key, repeat, flags);
}

void CBrowseTreeView::FillRoot() {
  DeleteAllItems();
  for (const FolderRoot& root : FolderRoots())
    InsertItem(root.label, kImageFolder, kImageOpen, std::make_unique<FolderItem>(root.path), nullptr,
               HasSubfolders(root.path));
}

void CBrowseTreeView::FillFolder(const std::string& folder, ui::HTREEITEM parent) {
  std::vector<plat::FindData> entries;
  if (!plat::ListFolder(folder, entries)) return;
  // The root already ends in a slash; adding another would give paths such as //etc.
  const std::string prefix = folder == "/" ? "/" : Trimmed(folder) + "/";
  std::vector<ui::TreeView::NewItem> items;
  for (const plat::FindData& e : entries) {
    // Files and dot folders (the hidden ones, the trash among them) are not shown.
    if (!e.IsDirectory() || e.name.empty() || e.name[0] == '.') continue;
    const std::string path = prefix + e.name;
    // The sub-folder test decides on the expand button, so the level below is not listed until
    // FillOnce asks for it.
    items.push_back({e.name, kImageFolder, kImageOpen, std::make_unique<FolderItem>(path), HasSubfolders(path)});
  }
  InsertItems(parent, std::move(items));
}

std::string CBrowseTreeView::GetItemName(const FolderItem& item) { return NameOf(item.path); }

// Makes a three-way result from a less-than test by asking in both directions; 0 means neither
// name comes first, or an item is not a folder.
int CBrowseTreeView::CompareItems(const ui::TreeItemData* a, const ui::TreeItemData* b) {
  const auto* x = dynamic_cast<const FolderItem*>(a);
  const auto* y = dynamic_cast<const FolderItem*>(b);
  if (!x || !y) return 0;
  const std::string nx = GetItemName(*x), ny = GetItemName(*y);
  if (plat::ListingOrderLess(nx, ny)) return -1;
  if (plat::ListingOrderLess(ny, nx)) return 1;
  return 0;
}

void CBrowseTreeView::FillOnce(ui::HTREEITEM item) {
  if (!item || IsExpandedOnce(item)) return;
  // Marked before reading, so a folder that is empty or cannot be listed is not read again at each
  // expansion.
  SetExpandedOnce(item);
  const auto* data = dynamic_cast<FolderItem*>(GetItemData(item));
  if (!data || GetChildItem(item)) return;
  FillFolder(data->path, item);
  // Sorted here because FillFolder inserts the folders in the order they were listed.
  SortChildren(item, [](ui::TreeItemData* a, ui::TreeItemData* b) { return CompareItems(a, b); });
}

bool CBrowseTreeView::OnItemExpanding(ui::HTREEITEM item) {
  FillOnce(item);
  return true;
}

// Walks up to the root and joins the labels in reverse, giving for example home|photos|trip, the
// form SelectLabelPath reads back.
std::string CBrowseTreeView::LabelPath(ui::HTREEITEM item) const {
  std::vector<std::string> labels;
  for (ui::HTREEITEM at = item; at; at = GetParentItem(at)) labels.push_back(GetItemText(at));
  std::string path;
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    // A label holding the separator cannot be stored: the next window selects by folder.
    if (it->find('|') != std::string::npos) return {};
    if (!path.empty()) path += '|';
    path += *it;
  }
  return path;
}

void CBrowseTreeView::OnSelChanged(ui::HTREEITEM selected, ui::HTREEITEM) {
  const auto* data = dynamic_cast<FolderItem*>(GetItemData(selected));
  if (!data) return;
  if (m_nReady) {
    m_strContextFolder = data->path;
    if (ui::Document* doc = GetDocument()) {
      // The hint lives on the stack, so it is valid only for the duration of the UpdateAllViews
      // call.
      FolderHint hint{data->path, true};
      doc->UpdateAllViews(this, kHintSelectFolder, &hint);
      // After the folder change: opening the folder gives the document its own title.
      doc->SetTitle(plat::FormatText(kIdsTitle, data->path));
      if (ui::MdiChild* frame = GetParentFrame()) frame->OnUpdateFrameTitle();
    }
    kelda::GetFrameOptions().browseTree = LabelPath(selected);
  }
  // Outside the ready test, so children are also filled for selections made during a walk.
  if (ItemHasChildren(selected)) FillOnce(selected);
}

void CBrowseTreeView::OnRightClick(POINT screen) { OnContextMenu(screen); }

void CBrowseTreeView::OnContextMenu(POINT screen) {
  // A position of -1, -1 is the convention for a menu opened from the keyboard; the pointer's
  // position stands in for it.
  if (screen.x == -1 && screen.y == -1) screen = ui::CursorPos();
  const ui::HTREEITEM item = HitTest(ScreenToClient(screen));
  const auto* data = dynamic_cast<FolderItem*>(GetItemData(item));
  if (!data) return;
  // The menu's commands concern the folder under the pointer, which need not be the selected one.
  m_strContextFolder = data->path;
  ui::MenuTable menu = {{kIdFileFind, "検索(&F)...", {}}};
  CBrowseFileView::AppendToolItems(menu);
  ui::Route route;
  if (ui::MdiChild* child = GetParentFrame()) route = child->CommandRoute();
  else route.push_back(this);
  ui::TrackPopupMenu(menu, screen, route);
}

// A null parent searches the roots. An exact match is preferred over one that ignores case, so
// photos is found even beside Photos. The name is compared before usable runs, which limits the
// disk check to matching items.
ui::HTREEITEM CBrowseTreeView::FindChild(ui::HTREEITEM parent, const std::string& part, bool byLabel) const {
  auto nameOf = [&](ui::HTREEITEM h) {
    if (byLabel) return GetItemText(h);
    const auto* data = dynamic_cast<FolderItem*>(GetItemData(h));
    return data ? GetItemName(*data) : std::string();
  };
  // A folder item must still be a folder (the file system may have changed since it was filled).
  auto usable = [&](ui::HTREEITEM h) {
    const auto* data = dynamic_cast<FolderItem*>(GetItemData(h));
    return byLabel || (data && IsFolder(data->path));
  };
  const std::vector<ui::HTREEITEM> children = GetChildren(parent);
  for (ui::HTREEITEM h : children)
    if (nameOf(h) == part && usable(h)) return h;
  const std::string upper = Upper(part);
  for (ui::HTREEITEM h : children)
    if (Upper(nameOf(h)) == upper && usable(h)) return h;
  return nullptr;
}

void CBrowseTreeView::FinishWalk(ui::HTREEITEM found) {
  // The walk's selections went by with the tree not ready; the last one is made again with it ready.
  SelectItem(nullptr);
  // From here on OnSelChanged acts in full, so the selection below stores the context folder and
  // informs the views. If nothing was found, the tree is shown with no selection.
  m_nReady = 1;
  ShowTree(true);
  if (found) {
    EnsureVisible(found);
    SelectItem(found);
  }
}

BOOL CBrowseTreeView::SelectFolderPath(const std::string& path) {
  m_nReady = 0;
  const std::string target = Trimmed(path);
  // The root whose folder is the longest leading part of the path.
  ui::HTREEITEM root = nullptr;
  size_t rootLength = 0;
  for (ui::HTREEITEM h : GetChildren(nullptr)) {
    const auto* data = dynamic_cast<FolderItem*>(GetItemData(h));
    if (!data) continue;
    const std::string& p = data->path;
    // A root must match up to a whole path part: /data leads /data/x but not /database. For
    // /data/photos/trip the root /data/photos wins over "/" because it is longer, leaving only
    // trip to walk.
    const bool leads = p == "/" ? !target.empty() && target[0] == '/'
                                : target == p || (target.size() > p.size() && target.compare(0, p.size(), p) == 0 &&
                                                  target[p.size()] == '/');
    if (leads && (!root || p.size() > rootLength)) {
      root = h;
      rootLength = p.size();
    }
  }
  ui::HTREEITEM found = root;
  if (root) {
    SelectItem(root);
    const std::string rest = target.size() > rootLength ? target.substr(rootLength) : std::string();
    for (const std::string& part : Split(rest, '/')) {
      // Children exist only after filling, so each level is read before it is searched.
      FillOnce(found);
      const ui::HTREEITEM next = FindChild(found, part, false);
      // A part that is missing, or a dot folder the tree leaves out, ends the walk at the deepest
      // folder reached, which is then selected.
      if (!next) break;
      found = next;
      EnsureVisible(found);
      SelectItem(found);
    }
  }
  FinishWalk(found);
  return TRUE;
}

BOOL CBrowseTreeView::SelectLabelPath(const std::string& labels) {
  m_nReady = 0;
  ui::HTREEITEM found = nullptr;
  // The search starts among the roots, which FillRoot has already inserted; below them, the
  // FillOnce at the end of each round supplies the next level.
  for (const std::string& part : Split(labels, '|')) {
    const ui::HTREEITEM next = FindChild(found, part, true);
    if (!next) break;
    found = next;
    EnsureVisible(found);
    SelectItem(found);
    FillOnce(found);
  }
  FinishWalk(found);
  return TRUE;
}

}  // namespace browse
