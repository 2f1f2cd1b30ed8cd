#pragma once
// The texts of the image-command dialogs: the program's table when it has the id, else this
// library's own (so that the dialogs speak without the program around them, as in tests).

#include <cstdint>
#include <span>
#include <string>

#include "platform/core/StringTable.h"

namespace kelda {

std::span<const plat::StringEntry> ImageCmdStringEntries();
std::string ImageCmdText(uint32_t id);
// The before/after dialogs' own texts (BeforeAfterStrings.cpp).
const plat::StringTable& BeforeAfterStrings();

}  // namespace kelda
