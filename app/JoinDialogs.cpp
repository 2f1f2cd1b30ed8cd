/*
 * Keeps one function object per dialog in a function-local static, created on first use, so a
 * setter may run before other statics of the program exist. Setting a hook replaces the one
 * before. While a hook is empty, its Run function returns FALSE and leaves the caller's structure
 * unchanged.
 */
#include "app/JoinDialogs.h"

#include <utility>

namespace kelda::joindialogs {
namespace {

Join& JoinHook() {
  static Join hook;
  return hook;
}
FourPoint& FourPointHook() {
  static FourPoint hook;
  return hook;
}
TwoPoint& TwoPointHook() {
  static TwoPoint hook;
  return hook;
}

}  // namespace

void SetJoinDialog(Join dialog) { JoinHook() = std::move(dialog); }

void SetPointCorrectDialogs(FourPoint fourPoint, TwoPoint twoPoint) {
  FourPointHook() = std::move(fourPoint);
  TwoPointHook() = std::move(twoPoint);
}

BOOL RunJoin(CQUILLARNDoc* current, JoinChoice* choice) {
  return JoinHook() ? JoinHook()(current, choice) : FALSE;
}

BOOL RunFourPoint(int resolution, FourPointFrame* frame) {
  return FourPointHook() ? FourPointHook()(resolution, frame) : FALSE;
}

BOOL RunTwoPoint(int resolution, TwoPointLength* length) {
  return TwoPointHook() ? TwoPointHook()(resolution, length) : FALSE;
}

}  // namespace kelda::joindialogs
