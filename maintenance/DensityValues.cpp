/*
 * Converts density settings to and from a packed big-endian byte block. Both directions use the
 * same offsets, 30 bytes per channel and 6 per slot, holding level, gain and brightness in that
 * order, so a layout change must be made in both.
 */
#include "maintenance/DensityValues.h"

namespace maint {
namespace {

// Keeps only the low 16 bits; a negative value is stored in two's complement.
void Put16(uint8_t* p, int value) {
  p[0] = static_cast<uint8_t>((value >> 8) & 0xFF);
  p[1] = static_cast<uint8_t>(value & 0xFF);
}

int Get16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

}  // namespace

std::vector<uint8_t> PackDensityValues(const DensityValues& values, int channels) {
  const int n = DensityChannels(channels);
  std::vector<uint8_t> wire(static_cast<size_t>(DensityWireBytes(n)));
  for (int c = 0; c < n; ++c) {
    for (int s = 0; s < kDensitySlots; ++s) {
      uint8_t* p = wire.data() + 30 * c + 6 * s;
      const int i = DensityIndex(s, c);
      Put16(p, values.level[i]);
      Put16(p + 2, values.gain[i]);
      Put16(p + 4, values.brightness[i]);
    }
  }
  return wire;
}

bool UnpackDensityValues(std::span<const uint8_t> wire, int channels, DensityValues& values) {
  const int n = DensityChannels(channels);
  // Checked before anything is written, so a short block leaves the values untouched; extra bytes
  // are ignored.
  if (wire.size() < static_cast<size_t>(DensityWireBytes(n))) return false;
  for (int c = 0; c < n; ++c) {
    for (int s = 0; s < kDensitySlots; ++s) {
      const uint8_t* p = wire.data() + 30 * c + 6 * s;
      const int i = DensityIndex(s, c);
      // Only the level is signed: bytes FF FE give a level of -2, but a gain or brightness of
      // 65534.
      values.level[i] = static_cast<int16_t>(Get16(p));
      values.gain[i] = Get16(p + 2);
      values.brightness[i] = Get16(p + 4);
    }
  }
  return true;
}

}  // namespace maint
