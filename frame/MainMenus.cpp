// The menus of the main frame, as code tables. The image document's own menu (issue of the main
// view) starts from the same table.

#include <cstdio>
#include <string>

#include "app/CommandIds.h"
#include "frame/CropFrame.h"
#include "image/Dib.h"
#include "frame/MainFrame.h"

namespace kelda {

namespace {

// The three helpers fix how the table tells its entries apart: a command has an id and no
// children, a separator has id 0 and nothing else, a popup has id 0 and children. Code that walks
// the menus relies on this. In the texts "&" marks the access key, and what follows a tab is only
// displayed; the key itself works through MainAccelerators().
ui::MenuItem Item(uint32_t id, std::string text) { return {id, std::move(text), {}}; }
ui::MenuItem Separator() { return {0, {}, {}}; }
ui::MenuItem Popup(std::string text, std::vector<ui::MenuItem> items) { return {0, std::move(text), std::move(items)}; }

// The menu texts of the paper rows, in the crop frame's order.
std::vector<std::string> PaperNames() {
  // The position in this list is the paper's number, so entries may not be reordered on their own.
  // The four carrier sheets take 0 to 3, JIS starts at 4, ANSI at 24, ARCH at 34 and DIN at 46,
  // which makes 56 names in all.
  std::vector<std::string> names = {"A0キャリアシート横", "A0キャリアシート縦", "A1キャリアシート横", "A1キャリアシート縦"};
  // Appends one name per size to the captured list, for example "JIS " + "A0" + "横". The count is
  // passed by hand and must not exceed the length of the size array, since a plain pointer carries
  // no length.
  const auto series = [&names](const char* prefix, const char* const* sizes, int count, const char* side) {
    for (int i = 0; i < count; ++i) names.push_back(std::string(prefix) + sizes[i] + side);
  };
  static const char* const kA[] = {"A0", "A1", "A2", "A3", "A4"};
  static const char* const kB[] = {"B0", "B1", "B2", "B3", "B4"};
  static const char* const kAnsi[] = {"E", "D", "C", "B", "A"};
  static const char* const kArch[] = {"E1", "E", "D", "C", "B", "A"};
  // JIS lists its A and B sizes in landscape (横) before either in portrait (縦), so "JIS A0横" is
  // number 4, "JIS B0横" 9 and "JIS A0縦" 14. The later series have a single group of sizes per
  // orientation.
  series("JIS ", kA, 5, "横");
  series("JIS ", kB, 5, "横");
  series("JIS ", kA, 5, "縦");
  series("JIS ", kB, 5, "縦");
  series("ANSI ", kAnsi, 5, "横");
  series("ANSI ", kAnsi, 5, "縦");
  // ARCH has six sizes where the others have five, so its portrait names begin at 40 and DIN
  // follows at 46.
  series("ARCH ", kArch, 6, "横");
  series("ARCH ", kArch, 6, "縦");
  series("DIN ", kA, 5, "横");
  series("DIN ", kA, 5, "縦");
  return names;
}

std::vector<ui::MenuItem> PaperCrops() {
  std::vector<ui::MenuItem> items;
  const std::vector<std::string> names = PaperNames();
  // Row i gets the id kFirstPaperId + i, so a chosen command can be turned back into a row by
  // subtraction. The names are indexed without a check: PaperNames() has to supply at least
  // kPaperCount of them.
  for (int i = 0; i < CCropFrame::kPaperCount; ++i)
    items.push_back(Item(CCropFrame::kFirstPaperId + static_cast<uint32_t>(i), names[static_cast<size_t>(i)]));
  items.push_back(Separator());
  // The four user sizes need consecutive ids from ID_CROP_USER1. The label counts from 1 and uses
  // the digit as access key too: i = 3 gives "ユーザ4(&4)".
  for (uint32_t i = 0; i < 4; ++i)
    items.push_back(Item(ID_CROP_USER1 + i, "ユーザ" + std::to_string(i + 1) + "(&" + std::to_string(i + 1) + ")"));
  items.push_back(Separator());
  items.push_back(Item(ID_CROP_FRAME, "枠指定(&R)"));
  items.push_back(Item(ID_CROP_CURRENT, "移動(&M)"));
  return items;
}

// One item per scan-setting slot; the popups are rebuilt from the slots each time they show.
std::vector<ui::MenuItem> SlotItems(uint32_t first, uint32_t last) {
  std::vector<ui::MenuItem> items;
  // Both ends belong to the range, so ids 100 to 107 would give eight items numbered 1 to 8. The
  // subtraction is unsigned, which requires that last is not below first.
  for (uint32_t i = 0; i <= last - first; ++i) items.push_back(Item(first + i, "スキャン設定 " + std::to_string(i + 1)));
  return items;
}

// Loading and saving show the same labels and differ only in their id ranges, so the handler
// learns from the id which of the two was meant.
std::vector<ui::MenuItem> ScanSlots() { return SlotItems(ID_SCAN_SLOT_FIRST, ID_SCAN_SLOT_LAST); }
std::vector<ui::MenuItem> ScanSaveSlots() { return SlotItems(ID_SCAN_SAVE_SLOT_FIRST, ID_SCAN_SAVE_SLOT_LAST); }

ui::MenuTable BuildMainMenu() {
  // The order here is the order on screen. A key shown after a tab has its counterpart in
  // MainAccelerators(), and a change to one needs the same change in the other. The two 8-bit
  // colour entries, under 減色 and 増色, carry different ids although their texts are alike, so the
  // command knows from which popup it was chosen.
  return {
      Popup("ファイル(&F)",
            {Item(ID_FILE_OPEN, "開く(&O)...\tCtrl+O"), Item(ID_FILE_CLOSE, "閉じる(&C)\tCtrl+W"),
             Item(ID_FILE_SAVE, "上書き保存(&S)\tCtrl+S"), Item(ID_FILE_SAVE_AS, "名前を付けて保存(&A)..."), Separator(),
             Item(ID_THUMBNAIL_WINDOW, "サムネイル表示(&T)"), Item(ID_FILE_FIND, "検索(&F)...\tCtrl+F"),
             Item(ID_FILE_FIND_REFRESH, "検索表示の更新(&D)"), Separator(), Item(ID_FILE_PAGE_SETUP, "ページ設定(&U)..."),
             Item(ID_FILE_PRINT, "印刷(&P)...\tCtrl+P"), Separator(), Item(ID_APP_EXIT, "アプリケーションの終了(&X)")}),
      Popup("編集(&E)",
            {Item(ID_EDIT_UNDO, "元に戻す(&U)\tCtrl+Z"), Item(ID_EDIT_REDO, "やり直し(&R)\tCtrl+Y"), Separator(),
             Item(ID_EDIT_CUT, "切り取り(&T)\tCtrl+X"), Item(ID_EDIT_COPY, "コピー(&C)\tCtrl+C"),
             Item(ID_EDIT_PASTE, "貼り付け(&P)\tCtrl+V"), Item(ID_EDIT_PASTE_NEW, "新規画像に貼り付け(&N)"),
             Item(ID_EDIT_PASTE_TRANSPARENT, "背景色を透過色として貼り付け(&B)"), Separator(),
             Item(ID_EDIT_ERASE, "消去(&E)"), Item(ID_EDIT_ERASE_AREA, "領域消去(&A)"), Item(ID_EDIT_CORRECT, "修正(&O)"),
             Item(ID_EDIT_LINE, "直線(&L)"), Item(ID_EDIT_FILL, "塗り潰し(&F)"), Item(ID_EDIT_TEXT, "文字(&X)"),
             Item(ID_EDIT_TEXT_ON_LINE, "文字を線上に配置(&I)"), Item(ID_EDIT_LEADER, "引出し線(&D)"),
             Item(ID_EDIT_PICK_COLOR, "色の選択(&K)"), Separator(), Item(ID_EDIT_COMMIT, "確定(&M)"),
             Item(ID_EDIT_ADD_VERTEX, "頂点を追加(&V)"), Item(ID_EDIT_DELETE_VERTEX, "頂点を削除(&W)")}),
      Popup("表示(&V)",
            {Item(ID_VIEW_FIT, "全体を表示(&F)\tF2"), Item(ID_VIEW_ONE_TO_ONE, "1:1表示(&1)\tCtrl+1"),
             Item(ID_VIEW_ZOOM_IN, "拡大(&M)\t+"), Item(ID_VIEW_ZOOM_OUT, "縮小(&D)\t-"), Item(ID_VIEW_PAN, "移動(&P)"),
             Separator(), Item(ID_VIEW_BIRDS_EYE, "全体図(&B)\tF6"), Item(ID_VIEW_DETAIL, "詳細図(&W)\tF11"),
             Item(ID_VIEW_LOUPE, "虫眼鏡(&U)"), Item(ID_VIEW_IMAGE_INFO, "イメージ情報(&I)..."),
             Item(ID_VIEW_MEASURE, "測定(&K)"), Item(ID_VIEW_MEASURE_BASE, "測定基準(&R)"), Separator(),
             Item(ID_VIEW_PAGE, "ページ全体を表示(&H)"), Item(ID_VIEW_THUMBNAILS, "縮小表示(&N)"),
             Item(ID_VIEW_PAGE_AND_THUMBNAILS, "ページと縮小表示(&A)"), Separator(),
             Item(ID_VIEW_TOOLBAR, "ツール バー(&T)"), Item(ID_VIEW_STATUS_BAR, "ステータス バー(&S)"),
             Item(ID_VIEW_EDIT_TOOL, "編集 ツール(&E)"), Item(ID_VIEW_COPY_TOOL, "コピー ツール(&O)"),
             Item(ID_VIEW_PAGE_TOOL, "ページ ツール(&G)"), Item(ID_VIEW_COLOR_TOOL, "カラー ツール(&C)"),
             Item(ID_VIEW_PALETTE_TOOL, "パレット ツール(&L)")}),
      Popup("ページ(&P)",
            {Item(ID_PAGE_PREV, "前のページ(&R)"), Item(ID_PAGE_NEXT, "次のページ(&N)"),
             Item(ID_PAGE_FIRST, "最初のページ(&F)"), Item(ID_PAGE_LAST, "最後のページ(&L)"),
             Item(ID_PAGE_GOTO, "ジャンプ(&J)..."), Separator(), Item(ID_PAGE_CUT, "切り取り(&T)"),
             Item(ID_PAGE_COPY, "コピー(&C)"),
             Popup("貼り付け(&P)", {Item(ID_PAGE_PASTE_BEFORE, "前へ(&B)"), Item(ID_PAGE_PASTE_AFTER, "後ろへ(&A)"),
                                    Item(ID_PAGE_PASTE_NEW, "新規ウィンドウ(&W)")}),
             Popup("挿入(&I)", {Item(ID_PAGE_INSERT_SCAN, "スキャナから(&S)..."),
                                Item(ID_PAGE_INSERT_FILE, "ファイルから(&F)...")}),
             Popup("追加(&A)", {Item(ID_PAGE_APPEND_SCAN, "スキャナから(&S)..."),
                                Item(ID_PAGE_APPEND_FILE, "ファイルから(&F)...")}),
             Item(ID_PAGE_DELETE, "削除(&E)"), Item(ID_PAGE_SAVE, "保存(&S)..."), Item(ID_PAGE_CONVERT, "変換(&V)...")}),
      Popup("ツール(&T)",
            {Item(ID_TOOL_UNDO, "元に戻す(&U)"), Separator(), Item(ID_TOOL_NEGATIVE, "ネガティブ(&V)\tF8"),
             Item(ID_TOOL_MIRROR, "左右反転(&I)"), Item(ID_TOOL_ROTATE_LEFT, "左90度回転(&C)\tF9"),
             Item(ID_TOOL_ROTATE_RIGHT, "右90度回転(&R)\tF10"), Item(ID_TOOL_ROTATE_180, "180度回転(&8)"), Separator(),
             Item(ID_TOOL_DESPECKLE, "ゴミ取り(&D)..."), Item(ID_TOOL_DESKEW, "傾き補正(&S)..."),
             Item(ID_TOOL_4POINT, "4点補正(&4)"), Item(ID_TOOL_2POINT, "2点補正(&2)"), Item(ID_TOOL_JOIN, "結合(&K)..."),
             Item(ID_TOOL_RESIZE, "サイズ変更(&Z)..."), Item(ID_TOOL_SMOOTH, "平滑化(&M)"),
             Item(ID_TOOL_EDGE, "境界強調(&E)..."), Popup("色の操作(&N)", {Item(ID_TOOL_ADJUST, "調整(&J)...")}),
             Separator(), Item(ID_TOOL_SELECT_AREA, "範囲選択(&L)"), Popup("枠外削除(&P)", PaperCrops()), Separator(),
             Item(ID_TOOL_GRAY, "グレースケール(&G)..."),
             Popup("減色(&R)", {Item(ID_TOOL_BILEVEL, "2値白黒(&B)..."), Item(ID_TOOL_8BIT_COLOR_2, "8ビットカラー(&8)...")}),
             Popup("増色(&I)",
                   {Item(ID_TOOL_8BIT_COLOR, "8ビットカラー(&8)..."), Item(ID_TOOL_24BIT_COLOR, "24ビットカラー(&4)...")}),
             Item(ID_TOOL_PALETTE_EDIT, "パレットの編集と保存(&L)..."),
             Item(ID_TOOL_COLOR_DELETE, "色の削除(&D)..."), Item(ID_TOOL_COLOR_MODIFY, "色の変更(&M)..."),
             Item(ID_TOOL_COLOR_EXTRACT, "色の抽出(&E)..."), Separator(),
             Item(ID_TOOL_CUSTOMIZE, "ツールバーのカスタマイズ(&T)..."), Item(ID_TOOL_SCANNER_ADJUST, "スキャナの調整(&A)..."),
             Item(ID_TOOL_OPTIONS, "オプション(&O)...")}),
      Popup("スキャン(&S)", {Item(ID_SCAN_MODEL, "機種設定(&M)..."), Item(ID_SCAN, "スキャン(&S)..."),
                             Item(ID_SCAN_AND_PRINT, "スキャンして印刷(&P)..."), Separator(),
                             Popup("設定の読み込み(&L)", ScanSlots()),
                             Popup("設定の保存(&V)", ScanSaveSlots())}),
      Popup("ウィンドウ(&W)", {Item(ID_WINDOW_NEW, "新しいウィンドウを開く(&N)"), Item(ID_WINDOW_CASCADE, "重ねて表示(&C)"),
                               Item(ID_WINDOW_TILE_HORZ, "並べて表示(&T)"), Item(ID_WINDOW_ARRANGE, "アイコンの整列(&A)")}),
      Popup("ヘルプ(&H)", {Item(ID_HELP_FINDER, "トピックの検索(&H)"), Separator(),
                           Popup("Veltrane のウェブ(&W)", {Item(ID_FRAME_ALWAYS_2, "ホームページ(&H)"),
                                                            Item(ID_FRAME_ALWAYS_1, "サプライ品(&S)")}),
                           Separator(), Item(ID_APP_ABOUT, "バージョン情報(&A)...")}),
  };
}

}  // namespace

const ui::MenuTable& MainMenu() {
  // The table with all its nested lists is built once, on the first call, and every caller gets
  // the same constant object. The customise command also reads it to collect the commands it
  // offers, so an item added above becomes available there as well.
  static const ui::MenuTable menu = BuildMainMenu();
  return menu;
}

// Letters and digits are given as capitals and plain characters because those are their virtual
// key codes. Several commands have two entries: cut, copy and paste also answer to the Shift or
// Ctrl combinations with Delete and Insert, and the 1:1 view to the digit on the number pad.
const ui::AcceleratorTable& MainAccelerators() {
  using ui::FCONTROL, ui::FSHIFT, ui::FVIRTKEY;
  // Function keys have consecutive codes, so F(1) is VK_F1 + 0 and F(11) is VK_F1 + 10.
  // Subtracting 1 lets the table use the numbers printed on the keys.
  constexpr auto F = [](int n) { return ui::VK_F1 + static_cast<uint32_t>(n - 1); };
  // Every key the menus show, the view's own keys (so that they work wherever the focus is in the
  // frame; the view takes them first when it has the focus) and the framework's usual ones.
  static const ui::AcceleratorTable table = {
      {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
      {FVIRTKEY | FCONTROL, 'W', ID_FILE_CLOSE},
      {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
      {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
      {FVIRTKEY | FCONTROL, 'F', ID_FILE_FIND},
      {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
      {FVIRTKEY | FCONTROL, 'Y', ID_EDIT_REDO},
      {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
      {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
      {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
      {FVIRTKEY | FSHIFT, ui::VK_DELETE, ID_EDIT_CUT},
      {FVIRTKEY | FCONTROL, ui::VK_INSERT, ID_EDIT_COPY},
      {FVIRTKEY | FSHIFT, ui::VK_INSERT, ID_EDIT_PASTE},
      {FVIRTKEY | FCONTROL, '1', ID_VIEW_ONE_TO_ONE},
      {FVIRTKEY | FCONTROL, ui::VK_NUMPAD0 + 1, ID_VIEW_ONE_TO_ONE},
      {FVIRTKEY, ui::VK_ADD, ID_VIEW_ZOOM_IN},
      {FVIRTKEY, ui::VK_SUBTRACT, ID_VIEW_ZOOM_OUT},
      {FVIRTKEY, F(1), ID_HELP},
      {FVIRTKEY, F(2), ID_VIEW_FIT},
      {FVIRTKEY, F(6), ID_VIEW_BIRDS_EYE},
      {FVIRTKEY, F(8), ID_TOOL_NEGATIVE},
      {FVIRTKEY, F(9), ID_TOOL_ROTATE_LEFT},
      {FVIRTKEY, F(10), ID_TOOL_ROTATE_RIGHT},
      {FVIRTKEY, F(11), ID_VIEW_DETAIL},
  };
  // Like the menu, this is one constant table shared by all callers for the life of the program.
  return table;
}

}  // namespace kelda
