#pragma once
// Pixels of 1-bit scan lines: the platform's helpers, under the library's names.

#include "platform/core/LineBits.h"

namespace nk {

using plat::BitAt;
using plat::ClearBit;
using plat::SetBit;

}  // namespace nk
