#pragma once
// What the raster stand-in's other targets keep per device context learn here when one goes (the
// text calls keep the selected font and the background mode beside the context).

namespace plat {

class CDeviceContext;

namespace raster {

// Called by every context's destructor while set.
extern void (*onContextGone)(const CDeviceContext* dc);

}  // namespace raster
}  // namespace plat
