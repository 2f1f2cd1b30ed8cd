#pragma once
// A snapshot of the attached Still Image scanners that name a supported model, each with the
// model name of the model table and the interface to open it with.

#include <cstdint>
#include <vector>

#include "scanner/include/norvik32.h"

namespace nk {

class CDeviceList {
 public:
  CDeviceList();
  virtual ~CDeviceList() = default;

  void Clear() { records_.clear(); }
  // 0 when listed; 6 when the record names no model the filter lets through; 10 without memory.
  int32_t Add(const NKDeviceInfo& record);
  int32_t GetCount() const { return static_cast<int32_t>(records_.size()); }
  // 0, or 1 for an index not below the count. Copies the valid flag, interface and the texts.
  int32_t GetAt(uint32_t index, NKDeviceInfo* out) const;
  void SetFilter(const NKDeviceFilter& filter) { filter_ = filter; }
  const NKDeviceFilter& Filter() const { return filter_; }
  int32_t MatchModel(NKDeviceInfo& record) const;

 private:
  std::vector<NKDeviceInfo> records_;
  NKDeviceFilter filter_;
};

}  // namespace nk
