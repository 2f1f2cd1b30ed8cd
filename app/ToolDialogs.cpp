/*
 * Keeps three replaceable dialog callbacks in function-local statics; the setters move new ones
 * in, and the Run functions forward their arguments to whichever is set at that moment.
 */
#include "app/ToolDialogs.h"

#include <utility>

namespace kelda::tooldialogs {
namespace {

// Built on the first call, so a setter run during another file's static initialisation still finds
// a constructed hook.
CropSize& CropSizeHook() {
  static CropSize hook;
  return hook;
}
MeasureBase& BaseHook() {
  static MeasureBase hook;
  return hook;
}
MeasureResult& ResultHook() {
  static MeasureResult hook;
  return hook;
}

}  // namespace

void SetCropSizeDialog(CropSize dialog) { CropSizeHook() = std::move(dialog); }

void SetMeasureDialogs(MeasureBase base, MeasureResult result) {
  BaseHook() = std::move(base);
  ResultHook() = std::move(result);
}

BOOL RunCropSize(double* widthMm, double* heightMm) { return CropSizeHook() ? CropSizeHook()(widthMm, heightMm) : FALSE; }

BOOL RunMeasureBase(POINT first, POINT second, int resolution, double* scale) {
  return BaseHook() ? BaseHook()(first, second, resolution, scale) : FALSE;
}

void RunMeasureResult(POINT first, POINT second, int resolution, double scale) {
  if (ResultHook()) ResultHook()(first, second, resolution, scale);
}

}  // namespace kelda::tooldialogs
