#pragma once
// The scanner's density correction values (its image sensors' parameters): per sensor slot s
// (0..4) and channel c (0..5) a level, a gain and a brightness value, held at index s * 6 + c.
// On the wire they are channel-major: for each channel, for each slot, three big-endian 16-bit
// values level, gain, brightness, so that channel c starts at byte 30c and its slot s at
// 30c + 6s. Levels are signed, gains and brightness values unsigned.

#include <cstdint>
#include <span>
#include <vector>

namespace maint {

constexpr int kDensitySlots = 5;
constexpr int kDensityChannelsMax = 6;
constexpr int kDensityValueCount = kDensitySlots * kDensityChannelsMax;

struct DensityValues {
  int level[kDensityValueCount] = {};
  int gain[kDensityValueCount] = {};
  int brightness[kDensityValueCount] = {};
};

constexpr int DensityIndex(int slot, int channel) { return slot * kDensityChannelsMax + channel; }
// 3 or 6 channels; any other count is taken as 3.
constexpr int DensityChannels(int count) { return count == 6 ? 6 : 3; }
// 90 bytes for three channels, 180 for six.
constexpr int DensityWireBytes(int channels) { return DensityChannels(channels) * kDensitySlots * 6; }

std::vector<uint8_t> PackDensityValues(const DensityValues& values, int channels);
// False when the buffer is shorter than the channels need.
bool UnpackDensityValues(std::span<const uint8_t> wire, int channels, DensityValues& values);

}  // namespace maint
