#pragma once
// The dialogs the main view's Tool-menu interaction opens (the crop size, the measuring base and
// result), as hooks that start-up fills from the dialog library above the views. Without a hook
// (tests of the views alone) each dialog answers Cancel.

#include <functional>

#include "platform/core/Types.h"

namespace kelda {

namespace tooldialogs {

// Width and height in millimetres in and out; TRUE on OK.
using CropSize = std::function<BOOL(double* widthMm, double* heightMm)>;
// The two points in page pixels, the resolution and the measuring scale (pixels per unit, 0:
// none); the base dialog gives the new scale back on OK (TRUE).
using MeasureBase = std::function<BOOL(POINT first, POINT second, int resolution, double* scale)>;
using MeasureResult = std::function<void(POINT first, POINT second, int resolution, double scale)>;

void SetCropSizeDialog(CropSize dialog);
void SetMeasureDialogs(MeasureBase base, MeasureResult result);

BOOL RunCropSize(double* widthMm, double* heightMm);
BOOL RunMeasureBase(POINT first, POINT second, int resolution, double* scale);
void RunMeasureResult(POINT first, POINT second, int resolution, double scale);

}  // namespace tooldialogs

}  // namespace kelda
