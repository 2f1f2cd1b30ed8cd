// The enable rules of the calibration program's four scanner procedures and the model tables
// they read.
#pragma once

#include <optional>
#include <string>

#include "adjust/FirmwareSlots.h"

namespace adjust {

// Command ids of the "スキャナ" menu and the view's zoom commands.
inline constexpr unsigned ID_SCAN_SETUP = 32771;
inline constexpr unsigned ID_SCAN_CALIBRATION = 32772;
inline constexpr unsigned ID_SCAN_COLOR_MATCH = 32773;
inline constexpr unsigned ID_SCAN_FIRMWARE = 32774;
inline constexpr unsigned ID_VIEW_FIT = 32775;
inline constexpr unsigned ID_VIEW_ZOOM_1_16 = 32776;
inline constexpr unsigned ID_VIEW_ZOOM_1_8 = 32777;
inline constexpr unsigned ID_VIEW_ZOOM_1_4 = 32778;
inline constexpr unsigned ID_VIEW_ZOOM_1_2 = 32779;
inline constexpr unsigned ID_VIEW_ZOOM_1_1 = 32780;
inline constexpr unsigned ID_VIEW_ZOOM_2 = 32781;
inline constexpr unsigned ID_VIEW_ZOOM_4 = 32782;
inline constexpr unsigned ID_VIEW_ENLARGE = 32783;
inline constexpr unsigned ID_VIEW_REDUCE = 32784;
inline constexpr unsigned ID_INDICATOR_POINT = 10000;
inline constexpr unsigned ID_INDICATOR_ZOOM = 10001;

// What the procedure commands' enabling looks at besides the model.
struct ProcedureState {
  bool dialogOpen = false;
  bool autoModelDetect = false;
  bool detectionFailed = false;
};

// The number of image sensors of a model code; 0 for an unknown code.
int GetSensorCount(int model);

bool SetupEnabled(const ProcedureState& state);
bool CalibrationEnabled(const ProcedureState& state);
bool ColorMatchEnabled(const ProcedureState& state, int model);
bool FirmwareUpdateEnabled(const ProcedureState& state, int model, int interfaceNo, const FirmwareSlots& slots);

// The caption while a point is tracked: the title and the point, or stars without one.
std::string TrackedTitle(const std::string& title, std::optional<std::pair<int, int>> point);

}  // namespace adjust
