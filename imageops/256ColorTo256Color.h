#pragma once
// 8-bit palette rows onto the same palette after the scan-scale colour adjustment: each index is
// redirected to the entry nearest to its adjusted colour.

#include <memory>

#include "imageops/FullColorTo256Color.h"

namespace imgops {

class C256ColorTo256Color : public CFullColorTo256Color {
 public:
  BOOL Init(const ConvertDepthInfo* info) override;
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 private:
  std::unique_ptr<BYTE[]> remap_;  // 256 entries
};

}  // namespace imgops
