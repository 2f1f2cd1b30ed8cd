#pragma once
// The string table of kelda: every text the program shows, by id. Start-up registers it as the
// program's table (plat::RegisterProgramStrings); tests register it themselves.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/StringTable.h"

namespace kelda {

// Ids the code names.
enum : uint32_t {
  kIdsLegalNotice = 120,        // the About box
  kIdsDefaultMaker = 121,
  kIdsDefaultSoftware = 122,    // also the About box's version text
  kIdsRasterFiles = 610,
  kIdsAllFiles = 611,
  kIdsImageSize = 800,          // "幅: %d 高さ: %d"
  kIdsBitsPerPixel = 801,
  kIdsNoWorkMemory = 1106,
  kIdsBirdsEyeTitle = 1000,     // "全体図"
  kIdsCannotMagnify = 1177,     // the loupe's bitmaps could not be made
  kIdsPrintUpdateFailed = 1169, // the edits could not be burnt in before printing
  kIdsPrintJobFailed = 61702,   // "印刷ジョブを開始できませんでした。"
  kIdsCannotWrite = 1124,
  kIdsTypeNotSupported = 1125,
  kIdsFileNotFound = 1126,
  kIdsCannotRead = 1127,
  kIdsCannotCreate = 1129,
  kIdsBadHeader = 1134,
  kIdsTiled = 1137,
  kIdsLzw = 1140,
  kIdsRle = 1141,
  kIdsCals2 = 1142,
  kIdsQtxRle = 1143,
  kIdsG3 = 1144,
  kIdsCcitt1d = 1145,
  kIdsCcitt2d = 1146,
  kIdsIgrRaw = 1147,
  kIdsIgrRle = 1148,
  kIdsBadCompression = 1149,
  kIdsCannotSaveUpdate = 1163,
  kIdsDeleteCurrentPage = 805,  // "現在のページを削除しますか?"
  kIdsDeleteSelectedPages = 806,
  kIdsCannotCutPages = 1151,    // "切り取りできません。"
  kIdsCannotPastePages = 1152,
  kIdsCannotCopyPages = 1153,
  kIdsLimitExceeded = 1173,
  kIdsNoFileInfo = 1178,
  kIdsRenameFailed = 1179,     // the file browser's new name
  kIdsToolStartFailed = 1256,  // an external tool
  kIdsCommandLineError = 1175,  // "コマンドラインの指定に誤りがあります。"
  kIdsTooManyPages = 1182,      // "%dページ以上のページは作成できません。"
  kIdsUpdateFailed = 1183,      // the image could not be updated
  kIdsReadCancelled = 1227,
  kIdsNoMemoryOrDisk = 1244,
  kIdsReading = 1513,           // "読み込んでいます - %s (ESC キーで中止します)"
  kIdsWriting = 1514,
  kIdsRotating = 1522,
  kIdsUpdatingImage = 1523,
  kIdsPageOfPages = 1525,       // " [ページ %d / %d]"
  kIdsOpenTitle = 61440,
  kIdsSaveAsTitle = 61441,
  kIdsSaveChanges = 61699,      // "%1 への変更を保存しますか?"
  // Save As of a name that exists.
  kIdsAlreadyExists = 1156,     // "%s は既に存在します。\n上書きしますか?"
  // Printing.
  kIdsPrintRetryRange = 1118,    // "%d から %d までの整数を入力してください。"
  kIdsPrintFailed = 1174,        // "印刷できませんでした。"
  kIdsImageExceedsPrintableArea = 1302,
  kIdsPrintingProgress = 1561,   // "印刷しています - %s (ESC キーで中止します)"
  kIdsPrintToPortFormat = 61504, // "%1 へ出力中"
  kIdsPrintPageNumber = 61507,   // "ページ %u"
  kIdsPrintFileExtension = 61509,
  kIdsPrintFileFilter = 61511,
  kIdsPrintToFileTitle = 61512,
  kIdsPrintToFileFormat = 61513, // "%1 へ"
  kIdsPrintJobNotStarted = 61702,
  kIdsNotEnoughMemory = 61706,   // "メモリ不足のため実行できません。"
  kIdsScaleFit = 274,
  kIdsScaleRealSize = 275,
  kIdsScalePercent = 276,
  kIdsCommandRtl = 277,
  kIdsCommandRaster = 278,
  kIdsCommandRasterBinary = 279,
};

std::span<const plat::StringEntry> KeldaStrings();
// Registers the table as the program's.
void RegisterKeldaStrings();

// The text of `id` with "%1" replaced by `insert`, as the message boxes that name a file use it.
std::string FormatString1(uint32_t id, std::string_view insert);

}  // namespace kelda
