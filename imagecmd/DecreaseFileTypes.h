#pragma once
// The file-type list of the colour reduction dialogs: the save types of the result's image kind
// for a single page, or for a multi-page document only the twelve multi-page TIFF types of its
// byte order, the remembered type first replaced by its twin of that order.

#include <cstdint>

#include "platform/core/Types.h"

namespace ui {
class Dialog;
}

namespace kelda {

// The types of a multi-page list in the byte order asked for.
const int* MultiPageTypes(BOOL lsb);
inline constexpr int kMultiPageTypeCount = 12;

// Fills combo `id` (names, item data the type codes) and selects `fileType`, which a multi-page
// document first turns into its twin of the `lsb` order.
void FillFileTypeList(ui::Dialog& dlg, uint32_t id, int kind, BOOL multiPage, BOOL lsb, int& fileType);

}  // namespace kelda
