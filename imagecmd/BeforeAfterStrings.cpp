// The texts of the before/after dialogs (colour reduction, adjustment, edge sharpening) and of
// their shared integer reader.
#include "imagecmd/ImageCmdStrings.h"

namespace kelda {

namespace {

const plat::StringEntry kStrings[] = {
    {820, "パレットを作成しています。"},
    {1118, "%d から %d までの整数を入力してください。"},
    {1119, "整数を入力してください。"},
    {1187, "2値白黒化に失敗しました。"},
    {1191, "調整に失敗しました。"},
    {1216, "境界強調に失敗しました。"},
    {1230, "8ビット カラー化に失敗しました。"},
    {1234, "黒レベルには白レベルより小さい値を設定してください。"},
    {1261, "パレットファイルが見つかりません。"},
    {1533, "2値白黒化を行っています"},
    {1536, "調整を行っています"},
    {1537, "境界強調を行っています"},
    {1547, "8ビット カラー化を行っています"},
};

}  // namespace

const plat::StringTable& BeforeAfterStrings() {
  static const plat::StringTable table(kStrings);
  return table;
}

}  // namespace kelda
