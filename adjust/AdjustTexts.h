// The calibration program's string table: captions, messages, prompts and the model names of its
// device list, and the form its maintenance dialogs take (caption, prompts, device names, the
// pixel repairs of the chart scan).
#pragma once

#include <cstdint>
#include <string>

#include "maintenance/AdjustDialog.h"

namespace adjust {

inline constexpr uint32_t IDS_CAPTION = 129;
inline constexpr uint32_t IDS_AUTO_DETECT = 100;
inline constexpr uint32_t IDS_SCANNER_NOT_FOUND = 300;
inline constexpr uint32_t IDS_SCANNER_ERROR = 307;
inline constexpr uint32_t IDS_NO_SCANNER_CHECK = 316;
inline constexpr uint32_t IDS_TWO_SCANNERS = 317;
inline constexpr uint32_t IDS_CONNECT_FAILED = 318;
inline constexpr uint32_t IDS_DISCONNECT_FAILED = 319;
inline constexpr uint32_t IDS_CONNECTED_ELSEWHERE = 320;
inline constexpr uint32_t IDS_USED_BY_OTHER = 321;
inline constexpr uint32_t IDS_NOT_A_SCANNER = 322;
inline constexpr uint32_t IDS_NO_NETWORK = 323;
inline constexpr uint32_t IDS_METHOD_NETWORK = 352;
inline constexpr uint32_t IDS_METHOD_CABLED = 356;
inline constexpr uint32_t IDS_FIRMWARE_PROGRESS = 403;
inline constexpr uint32_t IDS_SERVER_STATUS_FREE = 410;
inline constexpr uint32_t IDS_FOUND_AT_ID = 500;
inline constexpr uint32_t IDS_FOUND = 501;
inline constexpr uint32_t IDS_FIRMWARE_DONE = 703;
inline constexpr uint32_t IDS_FIRMWARE_NOTE_MODE = 801;
inline constexpr uint32_t IDS_FIRMWARE_NOTE = 802;

// The text of an id; the maintenance dialogs' own ids give this program's text for the same
// message. Empty for an id the table does not hold.
std::string AdjustProgramText(uint32_t id);
// The prompt of a picking step: 0 idle, 1 the calibration columns, 2..7 the colour points.
std::string AdjustPromptText(int step);
// The device name the scanner library opens for a model code; empty for a code this program
// does not serve.
std::string AdjustDeviceName(int model);

const maint::AdjustProgramForm& AdjustForm();

}  // namespace adjust
