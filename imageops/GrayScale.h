#pragma once
// 1-bit, 8-bit palette and 24-bit rows to 8-bit grey rows. 8-bit rows go through the caller's grey
// table (256 entries, kept by pointer: the caller keeps it alive while converting); 1-bit rows become
// the destination palette's indices of the page's colours.

#include "imageops/ConvertDepth.h"

namespace imgops {

class CGrayScale : public CConvertDepth {
 public:
  CGrayScale() = default;
  ~CGrayScale() override = default;

  // Always TRUE.
  BOOL Init(const ConvertDepthInfo* info) override;
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 protected:
  int setIndex = 1;
  int clearIndex = 0;
  const BYTE* greyTable = nullptr;  // not owned; null: 8-bit pixels are their own grey

 private:
  void FindPageColors(const ConvertDepthInfo& info);
};

}  // namespace imgops
