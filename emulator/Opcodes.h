#pragma once
// The opcodes the emulated scanner answers.

#include "platform/core/Types.h"

namespace emu {

constexpr BYTE kOpTestUnitReady = 0x00;
constexpr BYTE kOpRequestSense = 0x03;
constexpr BYTE kOpInquiry = 0x12;
constexpr BYTE kOpReserveUnit = 0x16;
constexpr BYTE kOpReleaseUnit = 0x17;
constexpr BYTE kOpScan = 0x1B;
constexpr BYTE kOpReceiveDiagnostic = 0x1C;
constexpr BYTE kOpSendDiagnostic = 0x1D;
constexpr BYTE kOpSetWindow = 0x24;
constexpr BYTE kOpRead = 0x28;
constexpr BYTE kOpSend = 0x2A;
constexpr BYTE kOpObjectPosition = 0x31;
constexpr BYTE kOpGetDataBufferStatus = 0x34;
constexpr BYTE kOpGetSensorControl = 0xC5;
constexpr BYTE kOpSensorYOffsetSwitch = 0xC9;
constexpr BYTE kOpSetAutoRewind = 0xCA;
constexpr BYTE kOpGetUserMemory = 0xCF;
constexpr BYTE kOpGetPixelLength = 0xD0;
constexpr BYTE kOpLoadImageControl = 0xE1;

}  // namespace emu
