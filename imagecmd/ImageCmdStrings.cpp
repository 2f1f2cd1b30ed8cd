/*
 * Keeps the built-in texts of the image-command dialogs and finds a text by id, asking the
 * program's table first. Of the two built-in tables the one here outranks that of the before/after
 * dialogs, which is asked only for ids missing here.
 */
#include "imagecmd/ImageCmdStrings.h"

namespace kelda {

namespace {

// The entries are grouped by use and not sorted by id. Some are format strings, such as 809 with
// %s and 1297 with two %.2f, so a program text under the same id has to keep the same conversions
// in the same order.
const plat::StringEntry kStrings[] = {
    // The value dialogs: depth targets, units, sizes and their messages.
    {147, "グレースケール"},
    {148, "8ビットカラー"},
    {260, "2値白黒"},
    {290, "ピクセル"},
    {291, "mm"},
    {292, "cm"},
    {293, "m"},
    {294, "km"},
    {295, "inch"},
    {807, "サイズ (mm):"},
    {808, "サイズ (inch):"},
    {809, "%sに設定"},
    {844, "24ビットカラー"},
    {1119, "整数を入力してください。"},
    {1160, "0より大きい値を入力してください。"},
    {1161, "値が不正です。 ±7.1°の範囲で角度を指定してください。"},
    {1178, "ファイル情報が取得できません。"},
    {1297, "%.2f から %.2f までの値を入力してください。"},
    {843, ", ±%d"},
    {854, "色の変更 (*.QCM)|*.QCM||"},
    {855, "色の抽出 (*.QCX)|*.QCX||"},
    {856, "色の削除 (*.QCD)|*.QCD||"},
    {1009, "色の抽出"},
    {1010, "色の削除"},
    {1011, "削除する色(&D):"},
    {1012, "読み込み"},
    {1013, "保存"},
    {1015, "イメージの更新"},
    {1016, "全体を表示"},
    {1017, "1:1表示"},
    {1018, "拡大"},
    {1019, "縮小"},
    {1020, "削除"},
    {1021, "追加"},
    {1022, "新しい色"},
    {1023, "パレットから選択"},
    {1024, "四角形で範囲を選択"},
    {1025, "多角形で範囲を選択"},
    {1026, "現在の色"},
    {1124, "ファイルに書き込めません。"},
    {1263, "パレット用のフォルダが作成できません。"},
    {1127, "ファイルが読み込めません。"},
    {1243, "変更前の色が重複しています。"},
    {1257, "色の削除に失敗しました。"},
    {1258, "色の抽出に失敗しました。"},
    {1259, "色の変更に失敗しました。"},
    {1269, "選択範囲が無効です。"},
    {1556, "色の削除を行っています。"},
    // The palette colour picker and the palette tool.
    {845, "インデックス"},
    {846, "明度"},
    {847, "色相"},
    {1039, "パレットの編集"},
    {1040, "パレットの編集と保存"},
    {1041, "パレットの表示と保存"},
    {1247, "正しいパレットファイルを指定してください。"},
    // The colour setter.
    {915, "色の作成"},
    {916, "色の作成を非表示"},
    {1558, "色の変更を行っています。"},
};

const plat::StringTable& Table() {
  static const plat::StringTable table(kStrings);
  return table;
}

}  // namespace

// The span points into a static array and stays valid for the whole run.
std::span<const plat::StringEntry> ImageCmdStringEntries() { return kStrings; }

std::string ImageCmdText(uint32_t id) {
  if (plat::ProgramStrings().Contains(id)) return std::string(plat::ProgramStrings().Get(id));
  if (!Table().Contains(id) && BeforeAfterStrings().Contains(id)) return std::string(BeforeAfterStrings().Get(id));
  // An id that none of the tables has also ends here, so its result is whatever Get gives for an
  // unknown id.
  return std::string(Table().Get(id));
}

}  // namespace kelda
