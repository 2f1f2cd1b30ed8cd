#pragma once
// The windowless side of the automatic adjustment and the sensor position correction: the
// automatic precision block, and the sensor control record with the values a technician works
// with (the document's origin and, per joint of two neighbouring sensors, an X overlap and a Y
// offset), their defaults by model, the check that turns them back into the record and the
// picked corrections.

#include <array>
#include <cstdint>

namespace maint {

// ---- The automatic precision block ----

// Eight bytes: the actual and the theoretical dimension (1/100 mm), big-endian unsigned 32 bits
// each; an actual one with bit 7 of its first byte set counts as 0.
struct AutoPrecision {
  uint32_t actual = 0;
  uint32_t theoretical = 0;
};
AutoPrecision DecodeAutoPrecision(const uint8_t block[8]);
// The four bytes that write an actual dimension of `mm`: FF FF FF FF for 0 or below, else
// mm x 100 truncated. False when that has no unsigned 32-bit form (or is no number).
bool EncodeAutoActual(double mm, uint8_t out[4]);

// ---- The sensor control record ----

constexpr int kPositionSensors = 5;
constexpr int kPositionJoints = 4;
constexpr int kPositionRecordBytes = 30;
constexpr int kPositionMaxLine = 65535;

struct SensorPositions {
  std::array<int, kPositionSensors> startLine{};
  std::array<int, kPositionSensors> startBit{};
  std::array<int, kPositionSensors> transferBytes{};
};

// For each sensor in turn: start bit, transfer bytes, start line, big-endian 16 bits each.
std::array<uint8_t, kPositionRecordBytes> PackSensorControl(const SensorPositions& p);
SensorPositions UnpackSensorControl(const uint8_t record[kPositionRecordBytes]);

// Group A (sensors 1, 3 and 5 lead): 41..47 and 57..65; the others are group B (2 and 4 lead).
bool IsPositionGroupA(int model);
SensorPositions DefaultSensorPositions(int model);
// The largest start bit a model takes (the smallest is 0).
int MaxStartBit(int model);

struct ShownPositions {
  int originX = 0;
  int originY = 0;
  std::array<int, kPositionJoints> overlap{};
  std::array<int, kPositionJoints> offset{};
};
ShownPositions ShownOf(const SensorPositions& p, int model);

// The check: start lines and bits rebuilt from the shown values (transfer bytes kept). A refusal
// names the field to put the user on.
struct PositionRefusal {
  enum Field { kNone, kOriginY, kOverlap, kOffset } field = kNone;
  int joint = 0;  // 0..3 for an overlap or offset
};
PositionRefusal CheckPositions(const ShownPositions& shown, int model, SensorPositions* p);

// A pair of points picked across joint 0..3: what it adds to the joint's overlap and offset.
void ApplyJointPick(int joint, int model, int x1, int y1, int x2, int y2, ShownPositions* shown);

}  // namespace maint
