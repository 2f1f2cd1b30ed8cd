#pragma once
// Image helpers the scan engine's files share. Private to scan/.

#include <memory>

#include "image/Dib.h"

namespace scan {

// A new, not yet created image of the class that holds lines of `bits` for the output type.
std::unique_ptr<img::CDib> NewScanImage(int bits, int output);

// The value that fills uncovered parts of a page: white in every image kind of the output.
int BackgroundValue(int output);

}  // namespace scan
