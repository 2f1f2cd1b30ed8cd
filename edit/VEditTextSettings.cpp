/*
 * Copies text settings between the frame's options and a separate struct, and passes dialog
 * requests to one shared hook. Edits to a loaded struct reach the options only through the store
 * function.
 */
#include "edit/VEditTextSettings.h"

#include <utility>

#include "app/FrameOptions.h"

namespace kelda {
namespace {

// Built on first call, so a setter running during static initialisation still finds a constructed
// object.
TextSettingsDialog& Hook() {
  static TextSettingsDialog hook;
  return hook;
}

}  // namespace

TextSettings LoadTextSettings() {
  const FrameOptions& o = GetFrameOptions();
  TextSettings s;
  s.height = o.textHeight;
  s.faceName = o.textFaceName;
  s.text = o.textString;
  s.bold = o.textBold, s.italic = o.textItalic, s.strikeOut = o.textStrikeOut, s.underline = o.textUnderLine;
  s.baseFill = o.textBaseFill, s.autoSize = o.textAutoSize;
  s.arrange = o.textArrange, s.place = o.textPlace, s.dir = o.textDir;
  s.position = POINT{o.textDialogX, o.textDialogY};
  // charSet and widthRatio keep their defaults, 0 and 1.0, until a face lookup fills them.
  return s;
}

void StoreTextSettings(const TextSettings& s, BOOL positionOnly) {
  FrameOptions& o = GetFrameOptions();
  o.textDialogX = s.position.x, o.textDialogY = s.position.y;
  // The position is already copied here, so both modes keep it.
  if (positionOnly) return;
  o.textHeight = s.height;
  o.textFaceName = s.faceName;
  o.textString = s.text;
  o.textBold = s.bold, o.textItalic = s.italic, o.textStrikeOut = s.strikeOut, o.textUnderLine = s.underline;
  o.textBaseFill = s.baseFill, o.textAutoSize = s.autoSize;
  o.textArrange = s.arrange, o.textPlace = s.place, o.textDir = s.dir;
}

void SetTextSettingsDialog(TextSettingsDialog dialog) { Hook() = std::move(dialog); }

BOOL RunTextSettingsDialog(TextSettings* settings, BOOL alongLine) {
  // Calling an empty std::function would throw, hence the test first.
  return settings && Hook() ? Hook()(settings, alongLine) : FALSE;
}

}  // namespace kelda
