/*
 * Returns the installed profile if there is one, else a static one created on first use.
 */
#include "app/AppProfile.h"

namespace kelda {

namespace {

plat::Profile* installed = nullptr;

}  // namespace

plat::Profile& AppProfile() {
  if (installed) return *installed;
  static plat::Profile own(kProfileKey, kProgramName);
  return own;
}

void SetAppProfile(plat::Profile* profile) { installed = profile; }

}  // namespace kelda
