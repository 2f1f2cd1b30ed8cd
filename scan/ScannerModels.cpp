/*
 * Answers the set-up dialog's questions about scanner models from constant tables: which name
 * belongs to a code, which transports a model can use and whether it is supported. Names are
 * resolved through SetupText, which joins the local texts with the scan strings, and
 * LookupModelByName goes the other way by comparing those same texts. The tables are constant, so
 * the lookups need no set-up and no order of calls.
 */
#include "scan/ScannerModels.h"

#include "platform/core/StringTable.h"
#include "scan/ScanStrings.h"

namespace scan {
namespace {

// LookupModelByName stops at the first matching name, so row order decides between equal names.
constexpr ModelNameRow kModelNames[] = {
    {400, 999}, {528, 25}, {530, 27}, {532, 29}, {534, 31}, {536, 33}, {538, 35}, {537, 34}, {539, 36},
    {546, 38},  {548, 40}, {549, 41}, {550, 42}, {551, 43}, {552, 44}, {553, 45}, {554, 46}, {555, 47},
    {556, 48},  {557, 49}, {558, 50}, {559, 51}, {560, 52}, {561, 53}, {562, 54}, {563, 55}, {564, 56},
    {565, 57},  {566, 58}, {567, 59}, {568, 60}, {569, 61}, {570, 62}, {571, 63}, {572, 64}, {573, 65},
};
static_assert(sizeof kModelNames / sizeof kModelNames[0] == 36);

constexpr ConnectionMethod kConnections[] = {{951, kConnectCabled}, {947, kConnectNetwork}, {544, kConnectTwain}};

constexpr InterfaceChoice kAspi{945, 0};
constexpr InterfaceChoice kNetwork{947, 2};
constexpr InterfaceChoice kUsb{949, 4};
constexpr InterfaceChoice k1394{950, 5};
constexpr InterfaceChoice kPortWeaver{951, 6};

// The tests run in order and each relies on those before it: 15 and 17 must be caught before the
// range below 18. Model 26 is even and gets USB and IEEE1394, 27 is odd and gets Port Weaver, 45
// passes every test and ends at USB.
constexpr ModelInterfaces RowOf(int model) {
  if (model == 15 || model == 17) return {1, {kNetwork}};
  if (model < 18) return {1, {kAspi}};
  if (model <= 35) return model % 2 == 0 ? ModelInterfaces{2, {kUsb, k1394}} : ModelInterfaces{1, {kPortWeaver}};
  if (model <= 40 || (model >= 48 && model <= 56) || model == 63) return {1, {kPortWeaver}};
  return {1, {kUsb}};
}

struct InterfaceTable {
  ModelInterfaces rows[66];
  // Filled at compile time, one row for each code from 0 to 65, so ModelInterfaceList can hand out
  // pointers that stay valid for the whole run.
  constexpr InterfaceTable() : rows() {
    for (int model = 0; model < 66; ++model) rows[model] = RowOf(model);
  }
};
constexpr InterfaceTable kInterfaces;

// The set-up's own texts; the model names come from the scan strings.
constexpr plat::StringEntry kSetupEntries[] = {
    {270, "スキャナ %s Ver.%2d.%02d が SCSI ID %d に見つかりました。"},
    {272, "スキャナ %s Ver.%2d.%02d が見つかりました。"},
    {400, "自動認識"},
    {544, "TWAINデバイス"},
    {945, "SCSI - ASPI"},
    {946, "SCSI - SPTI"},
    {947, "ネットワーク"},
    {948, "SCSI - STI"},
    {949, "USB"},
    {950, "IEEE1394"},
    {951, "USB / Port Weaver"},
    {1036, "登録サーバ名"},
    {1037, "アドレス"},
    {1051, "ステータス"},
    {1303, "スキャナを選択してください。"},
    {1316, "スキャナが見つかりません。\nスキャナが正しく接続されていること、省電力モードに入っていないことを確認してください。"},
    {1317, "スキャナが2台以上接続されています。\n使用しないスキャナを取り外してください。"},
    {1320, "スキャナをネットワークに接続できません。"},
    {1321, "スキャナをネットワークから切断できません。"},
    {1322, "別のプログラムがスキャナを使用中です。\n該当するプログラムを終了してから接続しなおしてください。\n(Veltrane "
           "Port Weaverをご利用の場合は、[切断]ボタンで切断してください。)"},
    {1323, "他のユーザがスキャナを利用しています。"},
    {1324, "スキャナとして認識できません。"},
    {1325, "スキャナとネットワーク通信ができません。"},
    {1596, "接続できます。"},
    {1597, "別のプログラムが使用中です。"},
    {1598, "他のユーザーが利用中です。"},
    {1599, "スキャナとして認識できません。"},
    {1600, "通信ができない状態です。"},
};

}  // namespace

std::span<const ModelNameRow> ModelNameTable() { return kModelNames; }

// The local table wins over the scan strings: 544 is found here, while a model name such as 528
// comes from ScanStrings.
std::string SetupText(int id) {
  static const plat::StringTable table(kSetupEntries);
  const auto key = static_cast<uint32_t>(id);
  return std::string(table.Contains(key) ? table.Get(key) : ScanStrings().Get(key));
}

std::string ModelNameText(int stringId) { return SetupText(stringId); }

std::string ModelDisplayName(int model) {
  for (const ModelNameRow& row : kModelNames)
    if (row.nModel == model) return ModelNameText(row.nStringId);
  return {};
}

const ModelInterfaces* ModelInterfaceList(int model) {
  return model >= 0 && model < 66 ? &kInterfaces.rows[model] : nullptr;
}

std::span<const ConnectionMethod> ConnectionMethodTable() { return kConnections; }

BOOL IsModelSupported(int model, BOOL factoryMode, BOOL noAutoDetect) {
  switch (model) {
    case 25: case 27: case 29: case 31: case 33: case 35: case 38: case 40: case 45: case 46:
    case 48: case 49: case 50: case 51: case 52: case 55: case 56: case 61: case 62: case 63:
      return TRUE;
    case 34: case 58:
      // These two models count as supported in factory mode alone.
      return factoryMode ? TRUE : FALSE;
    case kAutoDetectModel:
      return noAutoDetect ? FALSE : TRUE;
    default:
      return FALSE;
  }
}

BOOL IsInterfaceSupported(int model, int interfaceCode) {
  const ModelInterfaces* row = ModelInterfaceList(model);
  // Automatic recognition (999) has no row, so no transport is supported for it.
  if (!row) return FALSE;
  for (int i = 0; i < row->nCount; ++i)
    if (row->aChoices[i].nInterface == interfaceCode) return TRUE;
  return FALSE;
}

BOOL LookupModelByName(const std::string& name, int* model, BOOL factoryMode) {
  if (model) *model = -1;
  for (const ModelNameRow& row : kModelNames) {
    if (ModelNameText(row.nStringId) != name) continue;
    if (model) *model = row.nModel;
    // The code is stored even when the answer is FALSE: the name of model 34 outside factory mode
    // sets 34 and returns FALSE. Callers must test the result, not the code.
    return IsModelSupported(row.nModel, factoryMode, FALSE);
  }
  return FALSE;
}

}  // namespace scan
