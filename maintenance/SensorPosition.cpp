/*
 * Converts the positions of five sensors between the 30-byte record, absolute start bits and
 * lines, and the origin with one overlap and offset per joint. ShownOf derives the last form and
 * CheckPositions turns it back, which works only with the same model, because the model's group
 * sets the sign of each offset. The functions share no state.
 */
#include "maintenance/SensorPosition.h"

#include <algorithm>
#include <cmath>

namespace maint {
namespace {

uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Keeps only the low 16 bits, so 65536 would be written as 0; values must be in range before
// packing.
void PutBe16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>((v >> 8) & 0xFF);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

int Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Y offset of joint j (0..3) is lines[j + 1] - lines[j] when the joint's right sensor trails,
// else lines[j] - lines[j + 1]. Group A: sensors 2 and 4 trail; group B: 1, 3 and 5 trail.
bool RightTrails(int joint, bool groupA) { return groupA ? joint % 2 == 0 : joint % 2 == 1; }

}  // namespace

AutoPrecision DecodeAutoPrecision(const uint8_t block[8]) {
  AutoPrecision out;
  // The FF FF FF FF that EncodeAutoActual writes for 0 or below has this bit set and so reads back
  // as 0.
  out.actual = (block[0] & 0x80) ? 0 : Be32(block);
  out.theoretical = Be32(block + 4);
  return out;
}

bool EncodeAutoActual(double mm, uint8_t out[4]) {
  if (std::isnan(mm)) return false;
  if (mm <= 0) {
    std::fill(out, out + 4, 0xFF);
    return true;
  }
  const double hundredths = std::trunc(mm * 100.0);
  // The limit is 2^32, beyond which the cast below would be undefined. The negated form also
  // refuses infinity.
  if (!(hundredths < 4294967296.0)) return false;
  const auto v = static_cast<uint32_t>(hundredths);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  return true;
}

std::array<uint8_t, kPositionRecordBytes> PackSensorControl(const SensorPositions& p) {
  std::array<uint8_t, kPositionRecordBytes> out{};
  for (int s = 0; s < kPositionSensors; ++s) {
    PutBe16(out.data() + 6 * s, p.startBit[s]);
    PutBe16(out.data() + 6 * s + 2, p.transferBytes[s]);
    PutBe16(out.data() + 6 * s + 4, p.startLine[s]);
  }
  return out;
}

SensorPositions UnpackSensorControl(const uint8_t record[kPositionRecordBytes]) {
  SensorPositions p;
  for (int s = 0; s < kPositionSensors; ++s) {
    p.startBit[s] = Be16(record + 6 * s);
    p.transferBytes[s] = Be16(record + 6 * s + 2);
    p.startLine[s] = Be16(record + 6 * s + 4);
  }
  return p;
}

bool IsPositionGroupA(int m) { return In(m, 41, 47) || In(m, 57, 65); }

int MaxStartBit(int model) { return model == 63 ? 2000 : 1000; }

SensorPositions DefaultSensorPositions(int m) {
  SensorPositions p;
  if (In(m, 41, 45)) {
    p.startLine = {0, 1200, 0, 1200, 0};
    p.startBit = {0, 1600, 0, 0, 1600};
    p.transferBytes.fill(5152);
  } else if (m == 46 || m == 47 || m == 57 || m == 58) {
    p.startLine = {0, 822, 0, 822, 0};
    p.startBit.fill(700);
    p.transferBytes.fill(5152);
  } else if (In(m, 59, 62) || m == 64 || m == 65) {
    p.startLine = {0, 822, 0, 822, 0};
    p.startBit.fill(700);
    p.transferBytes.fill(5107);
  } else if (m == 63) {
    // Twice the line and bit values of the branch above: 1644 for 822 and 1400 for 700.
    p.startLine = {0, 1644, 0, 1644, 0};
    p.startBit.fill(1400);
    p.transferBytes.fill(10208);
  } else {
    p.startLine = {600, 0, 600, 0, 600};
    p.transferBytes.fill(5152);
  }
  return p;
}

ShownPositions ShownOf(const SensorPositions& p, int model) {
  const bool a = IsPositionGroupA(model);
  ShownPositions s;
  const auto& l = p.startLine;
  s.originY = a ? std::min({l[0], l[2], l[4]}) : std::min(l[1], l[3]);
  for (int j = 0; j < kPositionJoints; ++j) {
    // The first sensor's start bit has no joint and is not shown; CheckPositions sets it to 0.
    s.overlap[j] = p.startBit[j + 1];
    s.offset[j] = RightTrails(j, a) ? l[j + 1] - l[j] : l[j] - l[j + 1];
  }
  return s;
}

PositionRefusal CheckPositions(const ShownPositions& shown, int model, SensorPositions* p) {
  const bool a = IsPositionGroupA(model);
  // Lines relative to sensor 1 in 64 bits (typed offsets may be anything), then shifted so that
  // the leading sensors' first line is the origin.
  std::array<int64_t, kPositionSensors> line{};
  for (int j = 0; j < kPositionJoints; ++j)
    line[j + 1] = RightTrails(j, a) ? line[j] + shown.offset[j] : line[j] - shown.offset[j];
  const int64_t lead = a ? std::min({line[0], line[2], line[4]}) : std::min(line[1], line[3]);
  if (shown.originY < 0 || shown.originY > kPositionMaxLine) return {PositionRefusal::kOriginY, 0};
  for (int s = 0; s < kPositionSensors; ++s) {
    // Moves all sensors by the same amount. With origin 100 and lead 0 those lines become 100,
    // 922, 100, 922, 100.
    line[s] += shown.originY - lead;
    // A sensor is blamed on the joint to its left; sensor 1 has none, so joint 0 is named.
    if (line[s] < 0 || line[s] > kPositionMaxLine) return {PositionRefusal::kOffset, s == 0 ? 0 : s - 1};
  }
  for (int j = 0; j < kPositionJoints; ++j)
    if (shown.overlap[j] < 0) return {PositionRefusal::kOverlap, j};
  // Written only after the last check, so a refusal leaves *p as it was.
  for (int s = 0; s < kPositionSensors; ++s) p->startLine[s] = static_cast<int>(line[s]);
  p->startBit[0] = 0;
  for (int j = 0; j < kPositionJoints; ++j) p->startBit[j + 1] = shown.overlap[j];
  return {};
}

void ApplyJointPick(int joint, int model, int x1, int y1, int x2, int y2, ShownPositions* shown) {
  shown->overlap[joint] += x2 - x1;
  // In group A, y1 = 10 and y2 = 14 add 4 at joint 0 but take 4 away at joint 1.
  shown->offset[joint] += RightTrails(joint, IsPositionGroupA(model)) ? y2 - y1 : y1 - y2;
}

}  // namespace maint
