#pragma once
// The browser's texts and commands in kelda's string table and command ids.

#include <cstdint>

namespace browse {

enum : uint32_t {
  kIdsReadingFile = 1513,      // "読み込んでいます - %s (ESC キーで中止します)"
  kIdsMakingThumbnail = 1545,  // "サムネイルを作成中です - %s (ESC キーで中止します)"
  kIdsMakingPreview = 1574,    // "プレビュー情報を作成中です - %s (ESC キーで中止します)"
  kIdThumbnailClose = 32801,   // "サムネイル表示ウィンドウを閉じる\\n閉じる"
};

}  // namespace browse
