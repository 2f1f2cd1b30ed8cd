/*
 * Holds the three dialog hooks in one shared object and runs them for the views. An empty hook
 * gives the same answer as Cancel, null or FALSE.
 */
#include "app/AreaDialogs.h"

#include <utility>

#include "image/Dib.h"

namespace kelda::areadialogs {
namespace {

struct Hooks {
  Filter edge, adjust;
  ColorModify colors;
};
// A function-local static is built on first use, so setters may run during static initialisation
// too.
Hooks& Installed() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

void SetFilterDialogs(Filter edgeEnhance, Filter colorAdjust) {
  Installed().edge = std::move(edgeEnhance);
  Installed().adjust = std::move(colorAdjust);
}

void SetColorModifyDialog(ColorModify dialog) { Installed().colors = std::move(dialog); }

std::unique_ptr<img::CDib> RunEdgeEnhance(const FilterRequest& request) {
  // Testing first matters, since calling an empty std::function throws.
  return Installed().edge ? Installed().edge(request) : nullptr;
}

std::unique_ptr<img::CDib> RunColorAdjust(const FilterRequest& request) {
  return Installed().adjust ? Installed().adjust(request) : nullptr;
}

BOOL RunColorModify(ColorModifyRequest& request) {
  return Installed().colors ? Installed().colors(request) : FALSE;
}

}  // namespace kelda::areadialogs
