#pragma once
// The interface of every palette builder: colours are collected from streamed 24-bit rows, a palette
// of the requested size is computed, and a mapper answers the palette index of any colour.

#include <cstdint>
#include <memory>

#include "imageops/ConvertIndex.h"
#include "platform/core/Types.h"

namespace imgops {

class CDecreasePalette {
 public:
  CDecreasePalette() = default;
  virtual ~CDecreasePalette() = default;
  CDecreasePalette(const CDecreasePalette&) = delete;
  CDecreasePalette& operator=(const CDecreasePalette&) = delete;

  virtual bool Init(int height, int width, int stride, int colors) = 0;
  // count 24-bit rows (blue, green, red), row i at rows + i x stride.
  virtual bool AddLines(const BYTE* rows, UINT count) = 0;
  virtual bool Build(bool compute) = 0;
  // -1 before the palette is built; else the palette as blue, green, red triples and its count.
  virtual int GetPaletteTriples(BYTE* out) = 0;
  // -1 without a palette; the count alone when out is null.
  virtual int GetPalette(RGBQUAD* out) = 0;
  // A copy of the inverse colour table (kIndexCells entries), or null.
  virtual std::unique_ptr<int32_t[]> CopyIndexTable(int* count) {
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  virtual std::unique_ptr<int32_t[]> CopyRemapTable(int* count) {
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  // The mapper for the built palette, or null when there is none (the row converter then searches).
  virtual std::unique_ptr<CConvertIndex> CreateConvertIndex() { return nullptr; }

 protected:
  virtual int ComputePalette() = 0;
  virtual bool AllocateWork() = 0;
  virtual void FreeWork(bool all) = 0;

  int width_ = 0;
  int rowsAdded_ = 0;
  int stride_ = 0;
  int resultCount_ = 0;
  bool built_ = false;
};

}  // namespace imgops
