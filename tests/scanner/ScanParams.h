#pragma once
// The one builder of scan parameter blocks for tests and benchmarks: a block every model accepts
// (400 dpi grey, the narrowest and shortest window), changed field by field.

#include <cstring>

#include "scanner/include/norvik32.h"

namespace nk::test {

class ScanParams {
 public:
  ScanParams() {
    std::memset(&p_, 0, sizeof p_);
    p_.size = sizeof p_;
    p_.resolution = 400;
    p_.threshold = 128;
    p_.contrast = 1;
    p_.brightness = 128;
    p_.width = 2362;   // 1/1200 inch
    p_.length = 1416;  // 1/1200 inch
    p_.imageType = 2;
    p_.speed = 1;
    p_.whiteLevel = 255;
    p_.partnerResolution = 100;
    p_.sensorMode = 1;
  }

  ScanParams& Resolution(int16_t dpi) { return Set(p_.resolution, dpi); }
  ScanParams& ImageType(int16_t type) { return Set(p_.imageType, type); }
  ScanParams& Window(int32_t width, int32_t length) {
    p_.width = width;
    p_.length = length;
    return *this;
  }
  ScanParams& Contrast(int16_t value) { return Set(p_.contrast, value); }
  ScanParams& Brightness(int16_t value) { return Set(p_.brightness, value); }
  ScanParams& Halftone(int16_t pattern) { return Set(p_.halftonePattern, pattern); }
  ScanParams& Flags(uint16_t flags) { return Set(p_.scanFlags, flags); }

  NKScanParams Build() const { return p_; }
  operator NKScanParams() const { return p_; }

 private:
  template <class Field, class Value>
  ScanParams& Set(Field& field, Value value) {
    field = static_cast<Field>(value);
    return *this;
  }

  NKScanParams p_;
};

}  // namespace nk::test
