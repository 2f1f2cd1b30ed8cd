/*
 * Holds the converter's one out-of-line member, its destructor.
 */
#include "scanner/color/ColorManager.h"

namespace nk {

// As the key function, it keeps the vtable in this unit.
CColorManager::~CColorManager() = default;

}  // namespace nk
