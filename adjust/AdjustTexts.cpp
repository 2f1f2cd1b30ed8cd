/*
 * Turns numeric ids into the program's Japanese texts. A lookup first translates a maintenance
 * dialog's id into this program's own, then searches the string table, and last tries the id as a
 * model name. The prompt and device-name functions compute an id and go through the same lookup,
 * and the form hands all three functions to the maintenance dialogs.
 */
#include "adjust/AdjustTexts.h"

#include "adjust/AdjustStrings.h"
#include "maintenance/AdjustStrings.h"
#include "scan/ScannerModels.h"

namespace adjust {
namespace {

struct Entry {
  uint32_t id;
  const char* text;
};

// Searched from the top, so the order is free but the first of two equal ids would win. The %s and
// %d in 500 and 501 are placeholders, and their order and types must stay as the formatting code
// expects.
constexpr Entry kStrings[] = {
    {100, "自動認識"},
    {IDS_DOC_TITLE, kDocTitle},
    {300, "スキャナが見つかりません。"},
    {301, "スキャナは既に使用されています。\n他のアプリケーションを終了してください。"},
    {302, "SCSIアダプタが見つかりません。"},
    {303, "SCSIを初期化できません。"},
    {304, "作業用のメモリが確保できません。"},
    {305, "スキャナが準備されていません。スキャナにキャリブレーション用紙を挿入してください。\n続けますか?"},
    {306, "スキャナが準備されていません。スキャナに色補正用の用紙を挿入してください。\n続けますか?"},
    {307, "スキャナにエラーが発生しました。"},
    {308, "キャリブレーションを実行するには、スキャナのファームウエアの更新が必要です。"},
    {309, "ネットワークアダプタが見つかりません。"},
    {311, "色補正データが取得できません。"},
    {312, "キャリブレーションを中止しました。"},
    {315, "この機種では色補正を行うことはできません。"},
    {316, "スキャナが見つかりません。\nスキャナが正しく接続されているか、または省電力モードに入っていないか確認してください。"},
    {317, "スキャナが2台以上接続されています。\n使用しないスキャナを取り外してください。"},
    {318, "スキャナをネットワークに接続できません。"},
    {319, "スキャナをネットワークから切断できません。"},
    {320, "別のプログラムがスキャナを使用中です。\n該当するプログラムを終了してから接続しなおしてください。\n"
          "(Veltrane Port Weaverをご利用の場合は、[切断]ボタンで切断してください。)"},
    {321, "他のユーザがスキャナを利用しています。"},
    {322, "スキャナとして認識できません。"},
    {323, "スキャナとネットワーク通信ができません。"},
    {352, "ネットワーク"},
    {356, "USB / Port Weaver"},
    {360, "登録サーバ名"},
    {361, "アドレス"},
    {362, "ステータス"},
    {400, "キャリブレーションを実行する位置を指定してください。"},
    {401, "スキャンを行っています。"},
    {402, "キャリブレーションを行っています"},
    {403, "スキャナのファームウエアを更新しています"},
    {404, "色の補正を行います。基準点1を指定してください。"},
    {405, "色の補正を行います。基準点2を指定してください。"},
    {406, "色の補正を行います。基準点3を指定してください。"},
    {407, "色の補正を行います。基準点4を指定してください。"},
    {408, "色の補正を行います。基準点5を指定してください。"},
    {409, "色の補正を行います。基準点6を指定してください。"},
    {410, "接続できます。"},
    {411, "別のプログラムが使用中です。"},
    {412, "他のユーザーが利用中です。"},
    {413, "スキャナとして認識できません。"},
    {414, "通信ができない状態です。"},
    {500, "スキャナ %s が SCSI ID %d に見つかりました。"},
    {501, "スキャナ %s が見つかりました。"},
    {600, "キャリブレーションを実行します。\nスキャナにキャリブレーション用紙を挿入します。用紙の切り欠きが右手前になるようにセットしてください。\nこの作業には、しばらく時間がかかります。"},
    {601, "確認のためスキャンを実行します。\nスキャナにキャリブレーション用紙を挿入します。用紙の切り欠きが右手前になるようにセットしてください。"},
    {602, "色の補正のためスキャンを実行します。\nスキャナに色補正用の用紙を挿入します。番号が先頭になるようにスキャナの中央にセットしてください。"},
    {603, "確認のためスキャンを実行します。\nスキャナに色補正用の用紙を挿入します。番号が先頭になるようにスキャナの中央にセットしてください。"},
    {607, "キャリブレーションを実行します。\nスキャナにキャリブレーション用紙を挿入します。用紙の切り欠きが左手前になるようにセットしてください。\nこの作業には、しばらく時間がかかります。"},
    {608, "確認のためスキャンを実行します。\nスキャナにキャリブレーション用紙を挿入します。用紙の切り欠きが左手前になるようにセットしてください。"},
    {609, "キャリブレーションを実行します。\nスキャナーにキャリブレーション用紙を挿入します。矢印が先頭になるようにセットしてください。\nこの作業には、しばらく時間がかかります。"},
    {610, "確認のためスキャン実行します。\nスキャナーにキャリブレーション用紙を挿入します。矢印が先頭になるようにセットしてください。"},
    {700, "キャリブレーションが終了しました。\n[確認] ボタンをクリックし、確認を行ってください。"},
    {702, "色の補正が終了しました。\n[確認] ボタンをクリックし、確認を行ってください。"},
    {703, "ファームウエアの更新が終了しました。\nスキャナの電源を切ってください。"},
    {801, "スキャナのファームウエアを更新します。\nスキャナ本体がダウンロードモードになっていることを確認してください。"},
    {802, "スキャナのファームウエアを更新します。"},
    {57345, "レディ"},
};

// The maintenance dialogs' ids and this program's text for the same message.
constexpr std::pair<uint32_t, uint32_t> kMaintenanceIds[] = {
    {maint::kIdsAdjustCaption, IDS_DOC_TITLE}, {maint::kIdsScannerNotFound, 300}, {maint::kIdsScannerInUse, 301},
    {maint::kIdsNoScsiAdapter, 302},           {maint::kIdsScsiInitFailed, 303},  {maint::kIdsNoWorkMemory, 304},
    {maint::kIdsNotReadyContinue, 305},        {maint::kIdsInsertColorSheet, 306}, {maint::kIdsScannerError, 307},
    {maint::kIdsNoNetworkAdapter, 309},        {maint::kIdsScanning, 401},        {maint::kIdsIdlePrompt, 57345},
};

// The model of a model-name string: 191 + code, 192 + code and 190 + code in their ranges.
int ModelOfNameString(uint32_t id) {
  // The offsets differ because the name ids and model codes have gaps in different places: 216 to
  // 236 are codes 25 to 45, 238 to 250 are 46 to 58, and 251 to 253 are 61 to 63. Id 237 belongs
  // to no model and gives -1.
  if (id >= 216 && id <= 236) return static_cast<int>(id) - 191;
  if (id >= 238 && id <= 250) return static_cast<int>(id) - 192;
  if (id >= 251 && id <= 253) return static_cast<int>(id) - 190;
  return -1;
}

// Narrower than the range of name strings: codes 26, 28, 30, 32, 37 and 39 have a name id but are
// not served, so AdjustDeviceName returns an empty text for them.
bool Served(int model) {
  return model == 25 || model == 27 || model == 29 || model == 31 || (model >= 33 && model <= 36) || model == 38 ||
         (model >= 40 && model <= 58) || (model >= 61 && model <= 63);
}

}  // namespace

std::string AdjustProgramText(uint32_t id) {
  // The loop goes on after a match, so an id on the right of a pair must not stand on the left of
  // a later one, or it would be translated twice.
  for (const auto& [from, to] : kMaintenanceIds)
    if (from == id) id = to;
  for (const Entry& e : kStrings)
    if (e.id == id) return e.text;
  // The model names are the scanner set-up's own.
  if (const int model = ModelOfNameString(id); model >= 0) return scan::ModelDisplayName(model);
  return {};
}

std::string AdjustPromptText(int step) {
  if (step == 0) return AdjustProgramText(57345);
  if (step == 1) return AdjustProgramText(400);
  // Steps 2 to 7 map to ids 404 to 409, the six reference points in order.
  if (step >= 2 && step <= 7) return AdjustProgramText(static_cast<uint32_t>(402 + step));
  return {};
}

std::string AdjustDeviceName(int model) {
  if (!Served(model)) return {};
  // The reverse of ModelOfNameString, with the same offsets: 45 gives 236, 46 gives 238 and 61
  // gives 251. Change both together.
  if (model <= 45) return AdjustProgramText(static_cast<uint32_t>(191 + model));
  if (model <= 58) return AdjustProgramText(static_cast<uint32_t>(192 + model));
  return AdjustProgramText(static_cast<uint32_t>(190 + model));
}

// Built at the first call and shared by reference from then on. It holds pointers to the functions
// above, so the texts are looked up when a dialog asks for them.
const maint::AdjustProgramForm& AdjustForm() {
  // The first pixel is repaired for 18..58 and 61..63, the last for 61..63.
  static const maint::AdjustProgramForm form{
      IDS_DOC_TITLE, AdjustProgramText, AdjustPromptText, AdjustDeviceName, maint::RepairSet{18, 63, 61, 63, 59, 60},
      401};
  return form;
}

}  // namespace adjust
