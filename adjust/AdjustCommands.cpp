/*
 * Decides which scanner procedures may be started, from the dialog state, the model code and the
 * loaded firmware, and formats the caption for a tracked point. The functions keep no state, so
 * callers must ask again whenever one of those inputs changes.
 */
#include "adjust/AdjustCommands.h"

#include <cstdio>

namespace adjust {

namespace {

bool In(int m, int lo, int hi) { return m >= lo && m <= hi; }

// A failed detection blocks only while automatic detection is on; with a model chosen by hand the
// flag is ignored.
bool Blocked(const ProcedureState& s) { return s.dialogOpen || (s.autoModelDetect && s.detectionFailed); }

}  // namespace

int GetSensorCount(int m) {
  if (m == 18 || m == 19 || In(m, 37, 40) || m == 50) return 3;
  if (In(m, 20, 36) || In(m, 41, 49) || In(m, 51, 58) || In(m, 61, 63)) return 5;
  return 0;
}

bool SetupEnabled(const ProcedureState& s) { return !s.dialogOpen; }
bool CalibrationEnabled(const ProcedureState& s) { return !s.dialogOpen; }

bool ColorMatchEnabled(const ProcedureState& s, int m) {
  if (Blocked(s)) return false;
  return In(m, 18, 31) || m == 35 || m == 37 || m == 38 || m == 40 || m == 42 || m == 44 || m == 45 ||
         In(m, 48, 50) || m == 52 || In(m, 54, 56);
}

bool FirmwareUpdateEnabled(const ProcedureState& s, int m, int interfaceNo, const FirmwareSlots& slots) {
  if (Blocked(s)) return false;
  const int slot = FirmwareSlotForModel(m);
  // The negative slot of a model without firmware must be caught before it is used as an index.
  if (slot < 0 || !slots[slot].loaded) return false;
  // The USB models of the first two families only update over their own USB port.
  const bool usbOnly = m == 18 || m == 20 || m == 22 || m == 24 || m == 26 || m == 28 || m == 30 ||
                       m == 32 || m == 34 || m == 43 || m == 44;
  if (usbOnly) return interfaceNo == 4;
  return true;
}

std::string TrackedTitle(const std::string& title, std::optional<std::pair<int, int>> point) {
  // Two ints of up to 11 characters each and the fixed text stay well within 64 bytes. The point
  // (12, 340) gives " - (    12 ,   340 )".
  char buf[64];
  if (point)
    std::snprintf(buf, sizeof buf, " - ( %5d , %5d )", point->first, point->second);
  else
    std::snprintf(buf, sizeof buf, " - ( ***** , ***** )");
  return title + buf;
}

}  // namespace adjust
