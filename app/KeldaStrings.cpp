/*
 * Holds the program's Japanese texts in one constant table and hands it out in two ways: as a span
 * for code that reads the rows, and to the platform's string table by registration. FormatString1
 * finds its text through plat::LoadText, so the table has to be registered before that function is
 * of use. It fills the %1 mark only; texts with %d or %s need a printf-style formatter instead.
 */
#include "app/KeldaStrings.h"

#include <iterator>

namespace kelda {

namespace {

// The rows are grouped by use and not sorted by id (620 to 657 stand before 600 to 609), so a
// search must not assume an order. The conversions inside a text are a contract with the caller:
// kIdsPageOfPages takes two integers and kIdsReading one string, and a reworded text must keep
// their number, kind and order. Row 824 packs pairs of description and patterns, separated by bars
// and closed by a double bar.
const plat::StringEntry kStrings[] = {
    // File types of the save lists.
    {620, "ビットマップ ファイル"},
    {621, "CAD Overlay ESP ファイル"},
    {623, "TIFF非圧縮(MSB) ファイル"},
    {624, "TIFF非圧縮(LSB) ファイル"},
    {625, "TIFF G4(MSB) ファイル"},
    {626, "TIFF G4(LSB) ファイル"},
    {627, "CALS G4 ファイル"},
    {629, "PCX ファイル"},
    {630, "TIFF非圧縮(MSB) マルチページ ファイル"},
    {631, "TIFF非圧縮(LSB) マルチページ ファイル"},
    {632, "TIFF G4(MSB) マルチページ ファイル"},
    {633, "TIFF G4(LSB) マルチページ ファイル"},
    {634, "TIFF PackBits(MSB) ファイル"},
    {635, "TIFF PackBits(LSB) ファイル"},
    {636, "TIFF CCITT G3(MSB) ファイル"},
    {637, "TIFF CCITT G3(LSB) ファイル"},
    {638, "TIFF G3(MSB) ファイル"},
    {639, "TIFF G3(LSB) ファイル"},
    {640, "TIFF PackBits(MSB) マルチページ ファイル"},
    {641, "TIFF PackBits(LSB) マルチページ ファイル"},
    {642, "TIFF CCITT G3(MSB) マルチページ ファイル"},
    {643, "TIFF CCITT G3(LSB) マルチページ ファイル"},
    {644, "TIFF G3(MSB) マルチページ ファイル"},
    {645, "TIFF G3(LSB) マルチページ ファイル"},
    {646, "INTERGRAPH G4 ファイル"},
    {647, "TIFF JPEG(MSB) ファイル"},
    {648, "TIFF JPEG(LSB) ファイル"},
    {649, "TIFF JPEG(MSB) マルチページ ファイル"},
    {650, "TIFF JPEG(LSB) マルチページ ファイル"},
    {651, "Sun Raster 非圧縮 ファイル"},
    {652, "Sun Raster Encode ファイル"},
    {653, "JPEG ファイル"},
    {654, "ビットマップ RLE ファイル"},
    {655, "TIFF(MSB) ファイル"},
    {656, "TIFF(LSB) ファイル"},
    {657, "PDF ファイル"},
    // File families of the read list.
    {600, "ビットマップ ファイル"},
    {601, "CAD Overlay ESP ファイル"},
    {603, "TIFF ファイル"},
    {604, "CALS G4 ファイル"},
    {606, "PCX ファイル"},
    {607, "INTERGRAPH ファイル"},
    {608, "Sun Raster ファイル"},
    {609, "JPEG ファイル"},
    // Format and compression names.
    {700, "Windows ビットマップ"},
    {701, "Cad Overlay ESP"},
    {703, "Tagged Image File - MSB"},
    {704, "Tagged Image File - LSB"},
    {705, "CALS Type I"},
    {707, "PCX"},
    {708, "INTERGRAPH"},
    {709, "Sun Raster"},
    {710, "JPEG"},
    {711, "PDF"},
    {720, "非圧縮"},
    {721, "ランレングス圧縮"},
    {722, "Group 4"},
    {723, "PackBits"},
    {724, "CCITT FAX Group 3 1D"},
    {725, "Group 3 1D"},
    {726, "JPEG"},
    {733, "PDF"},
    // Saved scan-setting slots, the text tool's face, the user-tool and name dialogs.
    {750, "設定1"},
    {751, "設定2"},
    {752, "設定3"},
    {753, "設定4"},
    {754, "設定5"},
    {755, "設定6"},
    {756, "設定7"},
    {757, "設定8"},
    {758, "設定9"},
    {759, "設定10"},
    {760, "設定11"},
    {761, "設定12"},
    {762, "設定13"},
    {763, "設定14"},
    {764, "設定15"},
    {765, "設定16"},
    {804, "フォルダの選択"},
    {810, "ＭＳ 明朝"},
    {824, "実行可能ファイル (*.exe)|*.exe|コマンド (*.com)|*.com|PIF (*.pif)|*.pif|バッチ (*.bat;*.cmd)|*.bat; *.cmd|すべてのファイル (*.*)|*.*||"},
    {1001, "参照"},
    {1042, "名前を付けて保存"},
    {1156, "%s は既に存在します。\n上書きしますか?"},
    {1254, "項目名が設定されていません。"},
    {1255, "コマンドが設定されていません。"},
    {1308, "使用できない文字が含まれています。"},
    // The file dialog.
    {kIdsRasterFiles, "ラスタ ファイル"},
    {kIdsAllFiles, "すべてのファイル"},
    {kIdsImageSize, "幅: %d 高さ: %d"},
    {kIdsBitsPerPixel, "%d ビット / ピクセル"},
    {kIdsOpenTitle, "開く"},
    {kIdsSaveAsTitle, "名前を付けて保存"},
    {kIdsNoFileInfo, "ファイル情報が取得できません。"},
    // Reading and writing files.
    {kIdsDefaultMaker, "VELTRANE"},
    {kIdsDefaultSoftware, "Orvanta Pro Color Version 8.70"},
    {kIdsNoWorkMemory, "作業用のメモリが確保できません。"},
    {kIdsCannotWrite, "ファイルに書き込めません。"},
    {kIdsTypeNotSupported, "このファイルの種類には対応していません。"},
    {kIdsFileNotFound, "ファイルが見つかりません。\n正しいファイル名を入力してください。"},
    {kIdsCannotRead, "ファイルが読み込めません。"},
    {kIdsCannotCreate, "ファイルが作成できません。"},
    {kIdsBadHeader, "ヘッダ情報に誤りがあります。"},
    {kIdsTiled, "タイル分割されたファイルは読めません。"},
    {kIdsLzw, "LZWで圧縮されたファイルは読めません。"},
    {kIdsRle, "RLEで圧縮されたファイルは読めません。"},
    {kIdsCals2, "CALS Type2のファイルは読めません。"},
    {kIdsQtxRle, "QTXランレングスのファイルは読めません。"},
    {kIdsG3, "G3で圧縮されたファイルは読めません。"},
    {kIdsCcitt1d, "CCITT 1Dで圧縮されたファイルは読めません。"},
    {kIdsCcitt2d, "CCITT 2Dで圧縮されたファイルは読めません。"},
    {kIdsIgrRaw, "INTERGRAPH 非圧縮のファイルは読めません。"},
    {kIdsIgrRle, "INTERGRAPH RLE圧縮のファイルは読めません。"},
    {kIdsBadCompression, "ファイルの圧縮に誤りがあります。"},
    {kIdsCannotSaveUpdate, "イメージの更新に失敗しました。保存できません。"},
    {kIdsLimitExceeded, "ファイルの制限を越えています。保存できません。"},
    {kIdsReadCancelled, "読み込みを中止しました。"},
    {kIdsNoMemoryOrDisk, "作業用のメモリ、またはディスク領域が確保できません。"},
    {kIdsReading, "読み込んでいます - %s (ESC キーで中止します)"},
    {kIdsWriting, "書き込んでいます - %s"},
    // Documents and pages.
    {kIdsTooManyPages, "%dページ以上のページは作成できません。"},
    {kIdsUpdateFailed, "イメージの更新に失敗しました。"},
    {kIdsRotating, "回転しています"},
    {kIdsUpdatingImage, "イメージを更新中です"},
    {kIdsPageOfPages, " [ページ %d / %d]"},
    {kIdsSaveChanges, "%1 への変更を保存しますか?"},
};

}  // namespace

// The span views the static array, which lives as long as the program, so callers may keep it.
std::span<const plat::StringEntry> KeldaStrings() { return kStrings; }

void RegisterKeldaStrings() { plat::RegisterProgramStrings(kStrings); }

// Walks the text once and puts the insert in place of each mark. With the insert a.tif, "%1
// への変更を保存しますか?" becomes "a.tif への変更を保存しますか?". A text without the mark comes back unchanged.
std::string FormatString1(uint32_t id, std::string_view insert) {
  std::string text(plat::LoadText(id));
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The length test comes before the look at the next byte, so a percent sign at the very end is
    // copied as it is. There is no escape: %%1 gives a percent sign followed by the insert, and
    // %10 gives the insert followed by 0.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
      // The insert goes straight to the output and is not scanned again, so a file name that
      // itself contains %1 stays as it is.
      out += insert;
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace kelda
