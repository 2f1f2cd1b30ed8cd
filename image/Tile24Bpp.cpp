/*
 * Writes and filters rows of three-byte pixels, taking the rest of its behaviour from the
 * eight-bit tile.
 */
#include "image/Tile24Bpp.h"

namespace img {

std::unique_ptr<CTile> CTile24Bpp::NewTile() const { return std::make_unique<CTile24Bpp>(); }

void CTile24Bpp::FillLine(BYTE* row, int value, int width) {
  for (int i = 0; i < width; ++i) {
    row[3 * i] = static_cast<BYTE>(value);
    row[3 * i + 1] = static_cast<BYTE>(value >> 8);
    row[3 * i + 2] = static_cast<BYTE>(value >> 16);
  }
}

int CTile24Bpp::CopyTransparent(BYTE* dst, const BYTE* src, int width, uint32_t key) {
  for (int i = 0; i < width; ++i) {
    const BYTE* s = src + 3 * i;
    // The first byte goes highest here, the reverse of FillLine: pure red is key 0x0000FF here but
    // value 0xFF0000 there.
    const uint32_t colour = static_cast<uint32_t>(s[0]) << 16 | s[1] << 8 | s[2];
    if (colour == key) continue;
    dst[3 * i] = s[0];
    dst[3 * i + 1] = s[1];
    dst[3 * i + 2] = s[2];
  }
  return 1;
}

}  // namespace img
