#pragma once
// The colour-space converter of a scanner session. It carries no conversion data: its presence
// tells the scan start to have the colour-matching tables converted to standard RGB.

#include <cstdint>

namespace nk {

class CColorManager {
 public:
  CColorManager() = default;
  virtual ~CColorManager();

 private:
  int32_t reserved0_ = 0;
  int32_t reserved1_ = 0;
};

}  // namespace nk
