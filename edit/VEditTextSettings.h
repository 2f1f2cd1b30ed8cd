#pragma once
// The settings of the two text operations as their settings dialogs show them, kept by the main
// frame in section "Edit" of the profile (FrameOptions), and the dialogs as a hook that start-up
// fills from the dialog library above the views. Without a hook each dialog answers Cancel.

#include <functional>
#include <string>

#include "platform/core/Types.h"

namespace kelda {

struct TextSettings {
  int height = 8;  // millimetres, 1 to 52
  std::string faceName;
  std::string text;  // at most 256 counted characters
  BOOL bold = FALSE;
  BOOL italic = FALSE;
  BOOL strikeOut = FALSE;
  BOOL underline = FALSE;
  BOOL baseFill = FALSE;
  // Text along a line only.
  BOOL autoSize = FALSE;
  int arrange = 0;  // 0 start, 1 end, 2 spread, 3 centred
  int place = 2;    // 0 left, 1 right, 2 above, 3 below
  int dir = 1;      // 0 vertical, 1 horizontal
  POINT position{-1, -1};  // the dialog's last top-left corner on the screen; -1: not stored
  // What the dialog's face lookup found for the face (not stored).
  BYTE charSet = 0;
  float widthRatio = 1.0f;
};

// The frame's stored values, and storing them back: all of them, or (`positionOnly`) the
// dialog's position alone.
TextSettings LoadTextSettings();
void StoreTextSettings(const TextSettings& settings, BOOL positionOnly);

// The settings dialog: the plain one (`alongLine` FALSE) or the one of the text along a line;
// the values in and out, TRUE on OK. The position is written back in both cases.
using TextSettingsDialog = std::function<BOOL(TextSettings* settings, BOOL alongLine)>;
void SetTextSettingsDialog(TextSettingsDialog dialog);
BOOL RunTextSettingsDialog(TextSettings* settings, BOOL alongLine);

}  // namespace kelda
