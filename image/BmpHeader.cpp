#include "image/BmpHeader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kInfoHeaderSize = static_cast<int>(sizeof(BITMAPINFOHEADER));
constexpr std::size_t kCoreHeaderSize = 12;

#pragma pack(push, 1)
struct CoreHeader {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
#pragma pack(pop)
static_assert(sizeof(CoreHeader) == kCoreHeaderSize);

DWORD EntryValue(const RGBQUAD& q) {
  return static_cast<DWORD>(q.rgbBlue) | (static_cast<DWORD>(q.rgbGreen) << 8) |
         (static_cast<DWORD>(q.rgbRed) << 16);
}

int Brightness(const RGBQUAD& q) { return q.rgbBlue + q.rgbGreen + q.rgbRed; }

// The number of entries a colour table of that depth can address; 0 above 8 bits.
int MaxColors(int bits) { return bits >= 1 && bits <= 8 ? 1 << bits : (bits == 0 ? 1 : 0); }

}  // namespace

void CBmpHeader::AllocateBlock(int colorCount) {
  const int blockSize = kInfoHeaderSize + colorCount * static_cast<int>(sizeof(RGBQUAD));
  auto info = std::make_unique<BYTE[]>(blockSize);  // zeroed
  m_info = std::move(info);
  m_header = reinterpret_cast<BITMAPINFOHEADER*>(m_info.get());
  m_blockSize = blockSize;
  m_colorCount = colorCount;
  m_palette = nullptr;
  m_paletteSize = 0;
  m_order.reset();
  m_ranks.reset();
  m_header->biSize = kInfoHeaderSize;
}

void CBmpHeader::AdoptPalette() {
  if (m_colorCount == 0) return;
  m_palette = reinterpret_cast<RGBQUAD*>(m_info.get() + kInfoHeaderSize);
  m_paletteSize = m_colorCount * static_cast<int>(sizeof(RGBQUAD));
  for (int i = 0; i < m_colorCount; ++i) m_palette[i].rgbReserved = 0;
  BuildBrightnessOrder();
}

int CBmpHeader::Create(int width, int height, const RGBQUAD* palette, int bits, DWORD compression) {
  int count = 0;
  switch (bits) {
    case 1:
    case 4:
    case 8:
      if (!palette) return 0;
      count = 1 << bits;
      break;
    case 16:
    case 24:
    case 32:
      break;
    default:
      return 0;
  }
  AllocateBlock(count);
  m_header->biWidth = width;
  m_header->biHeight = height;
  m_header->biPlanes = 1;
  m_header->biBitCount = static_cast<WORD>(bits);
  m_header->biCompression = compression;
  if (!palette || count == 0) return 1;
  std::memcpy(m_info.get() + kInfoHeaderSize, palette, static_cast<std::size_t>(count) * sizeof(RGBQUAD));
  AdoptPalette();
  return 1;
}

int CBmpHeader::CreateFromInfo(const void* source, std::size_t sourceSize) {
  if (!source || sourceSize < sizeof(DWORD)) return 0;
  const auto* bytes = static_cast<const BYTE*>(source);
  DWORD headerSize;
  std::memcpy(&headerSize, bytes, sizeof headerSize);
  if (headerSize == kCoreHeaderSize) return CreateFromCore(bytes, sourceSize);
  return CreateFromInfoHeader(bytes, sourceSize);
}

int CBmpHeader::CreateFromCore(const BYTE* source, std::size_t sourceSize) {
  if (sourceSize < kCoreHeaderSize) return 0;
  CoreHeader core;
  std::memcpy(&core, source, sizeof core);
  const std::size_t available = (sourceSize - kCoreHeaderSize) / 3;
  const int count = static_cast<int>(std::min<std::size_t>(MaxColors(core.bcBitCount), available));
  AllocateBlock(count);
  m_header->biWidth = core.bcWidth;
  m_header->biHeight = core.bcHeight;
  m_header->biPlanes = core.bcPlanes;
  m_header->biBitCount = core.bcBitCount;
  m_header->biClrUsed = static_cast<DWORD>(count);
  const BYTE* triple = source + kCoreHeaderSize;
  auto* quads = reinterpret_cast<RGBQUAD*>(m_info.get() + kInfoHeaderSize);
  for (int i = 0; i < count; ++i, triple += 3) quads[i] = RGBQUAD{triple[0], triple[1], triple[2], 0};
  AdoptPalette();
  return 1;
}

int CBmpHeader::CreateFromInfoHeader(const BYTE* source, std::size_t sourceSize) {
  BITMAPINFOHEADER in;
  if (sourceSize < sizeof in) return 0;
  std::memcpy(&in, source, sizeof in);
  if (in.biSize < sizeof in || in.biSize > sourceSize) return 0;
  // A foreign biClrUsed may claim more entries than the depth addresses or the source holds.
  const int maxColors = MaxColors(in.biBitCount);
  std::size_t wanted = in.biBitCount <= 8 ? (in.biClrUsed != 0 ? in.biClrUsed : static_cast<DWORD>(maxColors)) : 0;
  wanted = std::min<std::size_t>(wanted, static_cast<std::size_t>(maxColors));
  wanted = std::min<std::size_t>(wanted, (sourceSize - in.biSize) / sizeof(RGBQUAD));
  const int count = static_cast<int>(wanted);
  AllocateBlock(count);
  m_header->biWidth = in.biWidth;
  m_header->biHeight = in.biHeight;
  m_header->biPlanes = in.biPlanes;
  m_header->biBitCount = in.biBitCount;
  m_header->biCompression = in.biCompression;
  const bool tableAsDeclared = in.biClrUsed == static_cast<DWORD>(count) ||
                               (in.biClrUsed == 0 && count == maxColors && count != 0);
  m_header->biClrUsed = tableAsDeclared ? in.biClrUsed : static_cast<DWORD>(count);
  std::memcpy(m_info.get() + kInfoHeaderSize, source + in.biSize, static_cast<std::size_t>(count) * sizeof(RGBQUAD));
  AdoptPalette();
  return 1;
}

std::unique_ptr<CBmpHeader> CBmpHeader::Clone() const {
  auto copy = std::make_unique<CBmpHeader>();
  if (!m_info || !copy->CreateFromInfo(m_info.get(), static_cast<std::size_t>(m_blockSize))) return nullptr;
  return copy;
}

std::unique_ptr<CBmpHeader> CBmpHeader::CloneNegative() const {
  std::unique_ptr<CBmpHeader> copy;
  try {
    copy = Clone();
    if (!copy) return nullptr;
    if (m_palette && m_colorCount > 0) {
      auto inverted = NewInvertedPalette();
      std::memcpy(copy->m_palette, inverted.get(), static_cast<std::size_t>(m_paletteSize));
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  copy->m_order.reset();
  copy->m_ranks.reset();
  if (m_order && m_ranks) {
    copy->m_order.reset(new (std::nothrow) int[m_colorCount]);
    copy->m_ranks.reset(new (std::nothrow) int[m_colorCount]);
    if (!copy->m_order || !copy->m_ranks) {
      copy->m_ranks.reset();
      return copy;
    }
    for (int k = 0; k < m_colorCount; ++k) copy->m_order[k] = m_order[m_colorCount - 1 - k];
    for (int i = 0; i < m_colorCount; ++i) copy->m_ranks[i] = m_colorCount - 1 - m_ranks[i];
  }
  return copy;
}

int CBmpHeader::CopyInfoTo(void* destination, LONG width, LONG height, DWORD compression, DWORD imageSize) const {
  if (!destination || !m_info) return 0;
  std::memcpy(destination, m_info.get(), static_cast<std::size_t>(m_blockSize));
  auto* out = static_cast<BYTE*>(destination);
  BITMAPINFOHEADER h;
  std::memcpy(&h, out, sizeof h);
  h.biSize = kInfoHeaderSize;
  h.biWidth = width;
  h.biHeight = height;
  h.biCompression = compression;
  h.biSizeImage = imageSize;
  std::memcpy(out, &h, sizeof h);
  return 1;
}

std::unique_ptr<RGBQUAD[]> CBmpHeader::NewInvertedPalette() const {
  if (!m_palette || m_colorCount == 0) return nullptr;
  auto inverted = std::make_unique<RGBQUAD[]>(static_cast<std::size_t>(m_colorCount));
  for (int i = 0; i < m_colorCount; ++i) {
    const RGBQUAD& q = m_palette[i];
    inverted[i] = RGBQUAD{static_cast<BYTE>(~q.rgbBlue), static_cast<BYTE>(~q.rgbGreen), static_cast<BYTE>(~q.rgbRed), 0};
  }
  return inverted;
}

int CBmpHeader::BuildBrightnessOrder() {
  m_order.reset();
  m_ranks.reset();
  if (!m_palette || m_colorCount == 0) return 0;
  // Without the order the rank queries fall back to the index, so a failed allocation is harmless.
  m_order.reset(new (std::nothrow) int[m_colorCount]);
  if (!m_order) return 1;
  m_ranks.reset(new (std::nothrow) int[m_colorCount]);
  if (!m_ranks) return 1;
  for (int i = 0; i < m_colorCount; ++i) m_order[i] = i;
  SortByBrightness(m_order.get(), 0, m_colorCount - 1);
  for (int k = 0; k < m_colorCount; ++k) m_ranks[m_order[k]] = k;
  return 1;
}

int CBmpHeader::GetBrightnessRank(int index) const {
  if (!m_ranks || index < 0 || index >= m_colorCount) return index;
  return m_ranks[index];
}

int CBmpHeader::GetDarknessRank(int index) const {
  if (!m_ranks || index < 0 || index >= m_colorCount) return index;
  return m_colorCount - m_ranks[index] - 1;
}

int CBmpHeader::CompareBrightness(const RGBQUAD& a, const RGBQUAD& b) {
  const int d = Brightness(b) - Brightness(a);
  if (d != 0) return d;
  return static_cast<int>(EntryValue(b)) - static_cast<int>(EntryValue(a));
}

void CBmpHeader::SortByBrightness(int* indices, int first, int last) const {
  if (!indices || !m_palette || first >= last) return;
  const RGBQUAD* pal = m_palette;
  std::sort(indices + first, indices + last + 1,
            [pal](int a, int b) { return CompareBrightness(pal[a], pal[b]) > 0; });
}

void CBmpHeader::ReverseInts(int* values, int count) {
  if (!values || count <= 1) return;
  std::reverse(values, values + count);
}
