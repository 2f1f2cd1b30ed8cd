#pragma once
// The browser's texts and commands in kelda's string table and command ids.

#include <cstdint>

namespace browse {

enum : uint32_t {
  kIdsReadingFile = 1513,      // "読み込んでいます - %s (ESC キーで中止します)"
  kIdsMakingThumbnail = 1545,  // "サムネイルを作成中です - %s (ESC キーで中止します)"
  kIdsMakingPreview = 1574,    // "プレビュー情報を作成中です - %s (ESC キーで中止します)"
  kIdThumbnailClose = 32801,
  // The thumbnail pane's file commands.
  kIdCopy = 33400,
  kIdDelete = 33401,
  kIdMove = 33402,
  kIdRename = 33403,
  kIdInformation = 33404,
  kIdOpen = 33405,
  kIdPageSetup = 57605,
  kIdPrint = 57607,
  kIdRefresh = 57610,
  kIdFirstTool = 35001,
  kIdLastTool = 35010,   // "サムネイル表示ウィンドウを閉じる\\n閉じる"
  // The file commands' questions and reports.
  kIdsReplaceFile = 4060,      // "%s は既に存在します。..."
  kIdsConfirmTrash = 4061,     // "%d 個のファイルをごみ箱へ移動しますか?"
  kIdsDeleteForGood = 4062,    // "%s はごみ箱へ移動できません。..."
  kIdsFileOpFailed = 4063,     // "%s を処理できませんでした。\n%s"
  kIdsCopying = 4064,          // "コピーしています - %s (ESC キーで中止します)"
  kIdsMoving = 4065,           // "移動しています - %s (ESC キーで中止します)"
  kIdsDeleting = 4066,         // "削除しています - %s (ESC キーで中止します)"
};

}  // namespace browse
