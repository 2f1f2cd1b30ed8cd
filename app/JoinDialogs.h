#pragma once
// The dialogs of the view's join and point corrections, as hooks that start-up fills from the
// dialog library above the views. Without a hook (tests of the views alone) each answers Cancel.

#include <functional>

#include "platform/core/Types.h"

namespace kelda {

class CQUILLARNDoc;

namespace joindialogs {

// The join dialog's values: the five stored settings in and out, then what this run does.
struct JoinChoice {
  int direction = 2;           // 0 top, 1 right, 2 bottom, 3 left; -1 when none was picked
  BOOL setPoint = FALSE;       // join by reference points
  BOOL setSubPoint = FALSE;    // a second reference pair
  BOOL sizeMatch = TRUE;       // scale the joining image to the pairs
  int cutMode = 0;             // cut off the overlap
  // Out: the switches of this run and the chosen entry among the other open images.
  BOOL useSecond = FALSE;
  BOOL matchSize = FALSE;
  BOOL cut = FALSE;
  int imageIndex = 0;
};
// The four-point dialog: the frame in pixels (Y counted up from the bottom row) in and out, the
// crop switch out; TRUE on OK.
struct FourPointFrame {
  int x = 0, y = 0, width = 0, length = 0;
  BOOL crop = FALSE;
};
// The two-point dialog: the measured length in, the new length and the two switches out.
struct TwoPointLength {
  int measured = 0;
  int length = 0;
  BOOL correctSkew = FALSE;
  BOOL keepSize = FALSE;
};

using Join = std::function<BOOL(CQUILLARNDoc* current, JoinChoice* choice)>;
using FourPoint = std::function<BOOL(int resolution, FourPointFrame* frame)>;
using TwoPoint = std::function<BOOL(int resolution, TwoPointLength* length)>;

void SetJoinDialog(Join dialog);
void SetPointCorrectDialogs(FourPoint fourPoint, TwoPoint twoPoint);

BOOL RunJoin(CQUILLARNDoc* current, JoinChoice* choice);
BOOL RunFourPoint(int resolution, FourPointFrame* frame);
BOOL RunTwoPoint(int resolution, TwoPointLength* length);

}  // namespace joindialogs

}  // namespace kelda
