#pragma once
// The stock pieces of owner-drawn rows: the fixed-pitch font (a monospace face, made once and
// never deleted), one line of text drawn without clipping, and the focus rectangle.

#include <string_view>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Text.h"

namespace plat {

// The stock fixed-pitch font; null when no monospace face can be had.
HFONT GetStockFixedFont();
// One line of `text` from the left of `rect`, vertically centred in it, no prefix processing and
// no clipping: what falls outside the rectangle is drawn as well.
BOOL DrawTextUnclipped(HDC dc, std::string_view text, const RECT& rect);
// The focus frame: a dotted outline of [left, right) x [top, bottom) that inverts the pixels it
// touches, each once, so that drawing it twice removes it.
BOOL DrawFocusRect(HDC dc, const RECT& rect);

}  // namespace plat
