/*
 * Builds the menus and keys shared by the browser and search windows and connects the browser to
 * the main frame. The menu and key builders take the refresh command as a parameter, and the
 * browser's own tables are made from them once, at first use, then handed to its document type.
 * The main frame reaches a browser only through the two callbacks installed here, which take any
 * child window and do nothing useful for one that is not a browser frame.
 */
#include "browse/BrowseWindow.h"

#include <string>

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "browse/BrowseDoc.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowseIds.h"
#include "frame/FrameServices.h"
#include "frame/MainFrame.h"

namespace browse {

namespace {

ui::MenuItem Item(uint32_t id, std::string text) { return {id, std::move(text), {}}; }
ui::MenuItem Separator() { return {0, {}, {}}; }

}  // namespace

ui::MenuTable BuildBrowserMenu(uint32_t refreshId, const std::string& refreshText) {
  using namespace kelda;
  std::vector<ui::MenuItem> tools = {Item(ID_TOOL_CUSTOMIZE, "ツールバーのカスタマイズ(&T)..."),
                                     Item(ID_TOOL_SCANNER_ADJUST, "スキャナの調整(&A)..."),
                                     Item(ID_TOOL_OPTIONS, "オプション(&O)..."), Separator()};
  // Both ends are included, so ids 35001 to 35010 give ten places, labelled from 1: i = 0 makes
  // "ツール1" and i = 9 makes "ツール10".
  for (uint32_t i = 0; i <= kIdLastTool - kIdFirstTool; ++i)
    tools.push_back(Item(kIdFirstTool + i, "ツール" + std::to_string(i + 1)));
  ui::MenuTable menu = {
      {0, "ファイル(&F)",
       {Item(ID_FILE_OPEN, "開く(&O)...\tCtrl+O"), Item(kIdThumbnailClose, "閉じる(&C)"), Separator(),
        Item(ID_FILE_FIND, "検索(&F)...\tCtrl+F"), Item(refreshId, refreshText + "\tF5"), Separator(),
        Item(kIdPageSetup, "ページ設定(&U)..."), Item(kIdPrint, "印刷(&P)..."), Separator(),
        Item(ID_APP_EXIT, "アプリケーションの終了(&X)")}},
      {0, "イメージファイル(&I)",
       {Item(kIdCopy, "コピー(&C)..."), Item(kIdDelete, "削除(&D)"), Item(kIdMove, "移動(&M)..."),
        Item(kIdRename, "名前の変更(&R)..."), Item(kIdInformation, "情報(&I)..."), Item(kIdOpen, "開く(&O)")}},
      {0, "ツール(&T)", tools},
  };
  // The window and help menus are the main frame's.
  const ui::MenuTable& main = MainMenu();
  // Takes the last two popups by position, so they must stay last in the main menu. With five
  // popups, 3 and 4 are copied; with fewer than two, the start is 0 and whatever exists is copied,
  // without the unsigned subtraction wrapping.
  for (size_t i = main.size() >= 2 ? main.size() - 2 : 0; i < main.size(); ++i) menu.push_back(main[i]);
  return menu;
}

ui::AcceleratorTable BrowserAccelerators(uint32_t refreshId) {
  ui::AcceleratorTable t = kelda::MainAccelerators();
  // VK_F1 + 4 is F5, the key shown in the refresh item's text; the two must change together.
  t.push_back({ui::FVIRTKEY, ui::VK_F1 + 4, refreshId});
  return t;
}

const ui::MenuTable& BrowseMenu() {
  static const ui::MenuTable menu = BuildBrowserMenu(kIdRefresh, "最新の情報に更新(&R)");
  return menu;
}

const ui::AcceleratorTable& BrowseAccelerators() {
  static const ui::AcceleratorTable table = BrowserAccelerators(kIdRefresh);
  return table;
}

std::unique_ptr<ui::DocumentType> MakeBrowseDocumentType() {
  return std::make_unique<ui::DocumentType>([] { return std::make_unique<CBrowseDoc>(); },
                                            [](ui::Document&) { return std::make_unique<CBrowseFrame>(); },
                                            BrowseMenu(), BrowseAccelerators());
}

void InstallBrowseServices(ui::DocumentType* type) {
  kelda::FrameServices& services = kelda::TheFrameServices();
  services.browseTemplate = type;
  services.startBrowser = [](ui::MdiChild& child, const std::string& treePath, const std::string& folder) {
    auto* browser = dynamic_cast<CBrowseFrame*>(&child);
    if (!browser) return;
    // The options hold what the browsers of this run chose since the frame read its settings.
    const kelda::FrameOptions& options = kelda::GetFrameOptions();
    // One filled option is enough to take both values from the options, so a tree path and a
    // folder from different sources are not mixed. With browseTree empty and browseFolder
    // "/home/a", the browser goes to "/home/a" even if the caller passed a treePath.
    const bool fromOptions = !options.browseTree.empty() || !options.browseFolder.empty();
    const std::string labels = fromOptions ? options.browseTree : treePath;
    const std::string path = fromOptions ? options.browseFolder : folder;
    if (!labels.empty()) browser->SelectTreePath(labels);
    else browser->SelectFolder(path);
  };
  services.browserFolder = [](ui::MdiChild& child) {
    auto* browser = dynamic_cast<CBrowseFrame*>(&child);
    return browser ? browser->GetCurrentFolder() : std::string();
  };
}

}  // namespace browse
