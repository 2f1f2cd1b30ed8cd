#pragma once
// What each emulated model answers to INQUIRY.

#include <span>
#include <string>

#include "platform/core/Types.h"

namespace emu {

struct ModelIdentity {
  const char* model;    // the name the library's model table uses
  const char* vendor;   // INQUIRY vendor field (blank-padded to 8)
  const char* product;  // INQUIRY product field (blank-padded to 16)
  BYTE partnerByte;     // INQUIRY byte 36 of the older partner family
};

// Every model, in the order of the library's model table.
std::span<const ModelIdentity> ModelIdentities();

// The identity of a model (names compared without regard to case), or null.
const ModelIdentity* FindModelIdentity(const std::string& model);

}  // namespace emu
