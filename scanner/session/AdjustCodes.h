#pragma once
// Result codes of the adjustment, calibration and service commands.

#include <cstdint>

namespace nk {

constexpr int32_t kAdjustNotOpen = 201;
constexpr int32_t kAdjustNotNow = 202;   // also: an argument or the model refused
constexpr int32_t kAdjustBusy = 203;
constexpr int32_t kAdjustNoTarget = 205;
constexpr int32_t kAdjustOutOfRange = 206;
constexpr int32_t kAdjustNoAnswer = 207;
constexpr int32_t kAdjustFailed = 208;
constexpr int32_t kAdjustNoMemory = 209;
constexpr int32_t kAdjustRunning = 210;
constexpr int32_t kAdjustCancelled = 211;
constexpr int32_t kAdjustBadImage = 212;
constexpr int32_t kAdjustNoCommand = 213;

// Diagnostics session.
constexpr int32_t kDiagNotOpen = 501;
constexpr int32_t kDiagNotSupported = 502;
constexpr int32_t kDiagOutsideSession = 503;
constexpr int32_t kDiagBadArgument = 504;
constexpr int32_t kDiagFailed = 505;
constexpr int32_t kDiagMotorRunning = 506;
constexpr int32_t kDiagNotReady = 507;

}  // namespace nk
