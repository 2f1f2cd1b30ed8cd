#pragma once
// The command images of kelda: the table that gives each command its picture (in menus, tool
// bars and the customisation dialog), the standard tool bar's default buttons, and the program's
// bitmap resources (the 16 x 15 command pictures 3501 + number, and whatever other bitmaps the
// panes and dialogs register).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "platform/raster/Gdi.h"

namespace kelda {

struct CommandImage {
  uint32_t command;
  int bitmap;  // the picture is bitmap resource kFirstCommandBitmap + bitmap
};

constexpr uint32_t kFirstCommandBitmap = 3501;
constexpr int kCommandBitmapCount = 138;  // numbers 0 .. 137 (86 has no row)
constexpr int kCommandImageWidth = 16;
constexpr int kCommandImageHeight = 15;
constexpr int kSeparatorEntry = -1;

// 137 rows, in order; row i is image base + i of the bar that loads them.
std::span<const CommandImage> CommandImageTable();
// The standard bar's default buttons as bitmap numbers, -1 a separator (28 entries).
std::span<const int> DefaultToolButtons();
// The first row with that bitmap number; -1 when none.
int FindCommandImageRow(int bitmap);

// Bitmap resources by id: a new bitmap each time (the caller owns it), null when there is none.
plat::UniqueBitmap LoadBitmapResource(uint32_t id);
// Named bitmap resources: the pictures buttons load by their caption ("SELECTU", "SELECTD",
// "SELECTX": the pick button's face up, down and disabled; "VIEWLIST", "VIEWICON" and
// "VIEWDETAILS" with the same suffixes: the search list's mode buttons; all sized to the dialogs'
// 16 x 14 unit button); null when there is none.
plat::UniqueBitmap LoadBitmapResource(std::string_view name);
// Adds (or replaces) a bitmap resource; the maker is called at every load.
void RegisterBitmapResource(uint32_t id, std::function<plat::UniqueBitmap()> maker);

// The command picture of a bitmap number (0 .. 137): a 16 x 15 32-bit bitmap; null outside.
plat::UniqueBitmap MakeCommandBitmap(int number);

}  // namespace kelda
