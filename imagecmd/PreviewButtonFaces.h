#pragma once
// Our own pictures of the before/after dialogs' five bitmap buttons ("PREVIEW", "VIEWFIT",
// "VIEWNORMAL", "VIEWZOOMIN", "VIEWZOOMOUT"), each up, down and disabled: a grey face with a
// small motif (a refresh arrow, a frame with corners, "1:1" as two bars, a plus, a minus).

#include "platform/raster/Gdi.h"

namespace kelda {

enum class PreviewFace { kUpdate, kFit, kNormal, kZoomIn, kZoomOut };
enum class PreviewFaceState { kUp, kDown, kDisabled };

plat::UniqueBitmap MakePreviewFace(PreviewFace face, PreviewFaceState state);

}  // namespace kelda
