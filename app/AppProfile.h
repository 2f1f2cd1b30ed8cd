#pragma once
// The application profile of kelda (key "Veltrane"). Start-up may install another one, and tests
// install one in a scratch folder so that nothing reaches the user's settings.

#include "platform/core/Profile.h"

namespace kelda {

inline constexpr const char* kProfileKey = "Veltrane";
inline constexpr const char* kProgramName = "kelda";

// The profile in use: the installed one, else the user's own profile of the program.
plat::Profile& AppProfile();
// Installs `profile` (not owned; null goes back to the user's own).
void SetAppProfile(plat::Profile* profile);

}  // namespace kelda
