#pragma once
// Text drawn into a raster context in the desktop's default GUI font: Qt's text on the bits of the
// 32-bit bitmap selected into the context. The cell of the text (its advance by the font's
// height) is filled with the context's background colour first and the glyphs drawn in its text
// colour, without smoothing, so that a repaint gives the same pixels.

#include <string_view>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace ui {

// Left and top of the text's cell at (x, y); false when the context has no 32-bit bitmap.
bool TextOut(plat::HDC dc, int x, int y, std::string_view text);
// The size of the text's cell.
SIZE GetTextExtent(std::string_view text);

}  // namespace ui
