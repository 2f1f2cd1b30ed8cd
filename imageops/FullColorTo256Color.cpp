/*
 * Maps 24-bit rows to palette indexes, one byte per pixel. Init copies the palette and tests
 * whether it begins with the standard colours. ConvertLine adjusts each pixel if needed, then asks
 * the mapper, or FindIndex when there is none; FindIndex relies on what Init found to choose
 * between arithmetic and search. CreatePaletteMapper puts a ready converter together around a
 * mapper built from the given palette.
 */
#include "imageops/FullColorTo256Color.h"

#include <new>
#include <vector>

#include "imageops/DecPaletteTreePalHue.h"

#include <algorithm>

namespace imgops {

namespace {

std::array<RGBQUAD, 237> MakeStandardPalette() {
  constexpr BYTE kLevel[6] = {0, 51, 102, 153, 204, 255};
  std::array<RGBQUAD, 237> pal{};
  for (int i = 0; i < 216; ++i) pal[i] = RGBQUAD{kLevel[i / 36], kLevel[(i / 6) % 6], kLevel[i % 6], 0};
  int i = 216;
  // Each level adds seven entries, with grey last, so the greys stand at 222, 229 and 236.
  for (BYTE v : {BYTE{192}, BYTE{128}, BYTE{64}}) {
    for (const auto& [b, g, r] : {std::array<BYTE, 3>{0, 0, v}, {0, v, 0}, {v, 0, 0}, {0, v, v}, {v, v, 0}, {v, 0, v}, {v, v, v}})
      pal[i++] = RGBQUAD{b, g, r, 0};
  }
  return pal;
}

// The reserved byte is left out, so palettes that differ only there still match.
bool SameColour(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

}  // namespace

const std::array<RGBQUAD, 237>& CFullColorTo256Color::StandardPalette() {
  static const std::array<RGBQUAD, 237> pal = MakeStandardPalette();
  return pal;
}

CFullColorTo256Color::CFullColorTo256Color() = default;
CFullColorTo256Color::~CFullColorTo256Color() = default;

void CFullColorTo256Color::SetConvertIndex(std::unique_ptr<CConvertIndex> mapper) { mapper_ = std::move(mapper); }

BOOL CFullColorTo256Color::Init(const ConvertDepthInfo* info) {
  if (info == nullptr || !CConvertColorDepth::Init(info)) return FALSE;
  const int count = std::clamp(info->paletteEntries, 0, 256);
  if (count > 0 && info->palette == nullptr) return FALSE;
  palette_.fill(RGBQUAD{0, 0, 0, 0});
  std::copy(info->palette, info->palette + count, palette_.begin());
  paletteCount_ = count;
  const auto& standard = StandardPalette();
  cube_ = count >= 216 && std::equal(palette_.begin(), palette_.begin() + 216, standard.begin(), SameColour);
  const int extras = std::min(count, 237);
  // cube_ has to be tested first, because without it extras may be below 216. A palette of exactly
  // 216 entries passes on an empty range, and entries from 237 on are not compared.
  extras_ = cube_ && std::equal(palette_.begin() + 216, palette_.begin() + extras, standard.begin() + 216, SameColour);
  return TRUE;
}

int64_t CFullColorTo256Color::Distance(int entry, int red, int green, int blue, int unit) const {
  const RGBQUAD& e = palette_[entry];
  const int64_t db = blue - unit * e.rgbBlue, dg = green - unit * e.rgbGreen, dr = red - unit * e.rgbRed;
  return db * db + dg * dg + dr * dr;
}

// Only a smaller distance replaces the best entry, so ties go to the earlier candidate. An empty
// palette gives 0.
int CFullColorTo256Color::FindIndex(int red, int green, int blue, int unit) const {
  int best = 0;
  int first = 0;
  int64_t bestDist = INT64_MAX;
  if (cube_) {
    // Adding half rounds to the nearest level: at unit 1, 25 gives level 0 and 26 gives level 1;
    // at unit 16 the change comes at 408. The largest values, 255 and 4080, still give level 5.
    const int half = unit == 1 ? 25 : 408, step = 51 * unit;
    best = (red + half) / step + 6 * ((green + half) / step) + 36 * ((blue + half) / step);
    bestDist = Distance(best, red, green, blue, unit);
    // For grey 130 the cube gives entry 129 (153 in each channel) at distance 3 * 23 * 23 = 1587;
    // the search from 216 then finds grey 128, entry 229, at distance 12. If the extras did not
    // match, the cube entry stands.
    if (!extras_ || bestDist == 0) return best;
    first = 216;
  }
  for (int e = first; e < paletteCount_; ++e) {
    const int64_t d = Distance(e, red, green, blue, unit);
    if (d >= bestDist) continue;
    best = e;
    bestDist = d;
    if (d == 0) break;
  }
  return best;
}

int CFullColorTo256Color::ConvertLine(BYTE* dst, const BYTE* src) {
  for (int x = 0; x < width; ++x, src += 3) {
    int blue = src[0], green = src[1], red = src[2];
    if (changed) AdjustPixel(red, green, blue);
    dst[x] = static_cast<BYTE>(mapper_ ? mapper_->Map(red, green, blue) : FindIndex(red, green, blue, 1));
  }
  return width;
}

std::unique_ptr<CFullColorTo256Color> CreatePaletteMapper(int height, int width, int lineBytes, int entries,
                                                          const RGBQUAD* palette) {
  try {
    CDecPaletteTreePalHue builder;
    if (!builder.BeginWithPalette(height, width, lineBytes, entries, palette) || !builder.Build(true)) return nullptr;
    std::unique_ptr<CConvertIndex> mapper = builder.CreateConvertIndex();
    if (!mapper) return nullptr;
    auto converter = std::make_unique<CFullColorTo256Color>();
    converter->SetConvertIndex(std::move(mapper));
    // Init copies these entries into palette_, so FindIndex and Distance do not depend on this
    // vector or the caller's array.
    std::vector<RGBQUAD> destination(palette, palette + entries);
    ConvertDepthInfo info;
    info.height = height;
    info.width = width;
    info.bitsPerPixel = 8;
    info.paletteEntries = entries;
    info.palette = destination.data();
    for (int c = 0; c < 3; ++c) {
      info.brightness[c] = 50;
      info.contrast[c] = 50;
      info.gamma[c] = 100;
      info.whiteThreshold[c] = 255;
      info.blackThreshold[c] = 0;
    }
    info.nearWhiteLevel = 255;
    info.nearWhiteSpread = 0;
    if (!converter->Init(&info)) return nullptr;
    return converter;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace imgops
