#pragma once
// The colour-to-index mapper that a palette builder hands to a palette row converter.

#include <cstdint>
#include <memory>

namespace imgops {

// Cells of the inverse colour table: each channel halved, blue slowest and red fastest.
inline constexpr int64_t kIndexCells = 128 * 128 * 128;

inline constexpr int64_t IndexCell(int blue, int green, int red) {
  return static_cast<int64_t>(blue >> 1) * 16384 + (green >> 1) * 128 + (red >> 1);
}

class CConvertIndex {
 public:
  CConvertIndex() = default;
  explicit CConvertIndex(std::unique_ptr<int32_t[]> table) : table_(std::move(table)) {}
  virtual ~CConvertIndex() = default;
  CConvertIndex(const CConvertIndex&) = delete;
  CConvertIndex& operator=(const CConvertIndex&) = delete;

  // Channel values 0..255; the palette index to use for that colour.
  virtual int Map(int red, int green, int blue) const = 0;

  // The inverse colour table when the mapper has one (kIndexCells entries), else null.
  const int32_t* Table() const { return table_.get(); }

 protected:
  std::unique_ptr<int32_t[]> table_;
};

}  // namespace imgops
