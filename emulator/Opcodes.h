/*
 * Gives the one-byte command codes shared names, so that the code installing handlers agrees on
 * the value of each command. ImageFeed.cpp and ScanCommands.cpp both install handlers for SCAN,
 * GET DATA BUFFER STATUS, READ and SEND.
 */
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
// Byte 5 of the block picks the action: 0 stops the scan in both sets of handlers, and 2 clears
// the image in ImageFeed.cpp.
constexpr BYTE kOpSend = 0x2A;
constexpr BYTE kOpObjectPosition = 0x31;
constexpr BYTE kOpGetDataBufferStatus = 0x34;
constexpr BYTE kOpWriteBuffer = 0x38;
constexpr BYTE kOpSleepSet = 0x40;
constexpr BYTE kOpSleepGet = 0x41;
constexpr BYTE kOpSetUniqueRecord = 0x42;
constexpr BYTE kOpGetUniqueRecord = 0x43;
constexpr BYTE kOpSetAdjustmentInfo = 0x44;
constexpr BYTE kOpGetAdjustmentInfo = 0x45;
// SCSI leaves codes from 0xC0 up to the vendor, so the device gives them their meaning.
constexpr BYTE kOpReadImageSensor = 0xC2;
constexpr BYTE kOpWriteShadingData = 0xC3;
constexpr BYTE kOpSetSensorControl = 0xC4;
constexpr BYTE kOpGetSensorControl = 0xC5;
constexpr BYTE kOpSetVerticalPrecision = 0xC6;
constexpr BYTE kOpGetVerticalPrecision = 0xC7;
constexpr BYTE kOpLightSource = 0xC8;
constexpr BYTE kOpSetCisParameter = 0xCB;
constexpr BYTE kOpGetCisParameter = 0xCC;
constexpr BYTE kOpSetUserMemory = 0xCE;
constexpr BYTE kOpGetEdgeInfo = 0xD2;
constexpr BYTE kOpGetWidthSensorStatus = 0xD3;
constexpr BYTE kOpGetPaperType = 0xD6;
constexpr BYTE kOpSetAutoVerticalPrecision = 0xD7;
constexpr BYTE kOpGetAutoVerticalPrecision = 0xD8;
constexpr BYTE kOpLoadFirmware = 0xE0;
constexpr BYTE kOpGetPixelData = 0xE2;
constexpr BYTE kOpSendMonitorCommand = 0xED;
// From here on the codes fill gaps in the run above, so search the whole list before adding one.
constexpr BYTE kOpSensorYOffsetSwitch = 0xC9;
constexpr BYTE kOpSetAutoRewind = 0xCA;
constexpr BYTE kOpGetUserMemory = 0xCF;
constexpr BYTE kOpGetPixelLength = 0xD0;
constexpr BYTE kOpLoadImageControl = 0xE1;

}  // namespace emu
