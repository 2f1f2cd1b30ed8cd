#pragma once
// Rows of a bilevel image as lists of changing elements: the positions at which the colour changes,
// starting with the first black pixel (a row begins white), closed by `width` repeated.

#include <cstdint>
#include <memory>

namespace flt {

class ChangingElements {
 public:
  // Copies of `width` after the last element, so that look-ahead stays inside the list: a decoder
  // reads up to four elements past where a search may stop, the first terminator of a0's colour.
  static constexpr uint32_t kTerminators = 6;

  // Room for a row of `width` pixels; throws std::bad_alloc.
  explicit ChangingElements(uint32_t width);

  uint32_t Width() const { return width_; }
  uint32_t Count() const { return count_; }
  // Data()[-1] is 0 and stays so: a search for b1 that steps back from the first element finds it
  // before a0 and steps on, with no test for the list's start.
  uint32_t* Data() { return data_; }
  const uint32_t* Data() const { return data_; }
  uint32_t operator[](uint32_t i) const { return data_[i]; }

  // The all-white row.
  void SetWhite();
  // Lists a packed row (most significant bit first, 1 black); bits after `width` do not count.
  void FromRow(const uint8_t* row);
  // Adds one element while decoding; false when the row holds more than a row can.
  bool Push(uint32_t x) {
    if (count_ >= capacity_) return false;
    data_[count_++] = x;
    return true;
  }
  void Clear() { count_ = 0; }
  // How many elements a row can hold.
  uint32_t Capacity() const { return capacity_; }
  // Closes the list after decoding.
  void Terminate();
  // Closes the list after `count` elements were written straight into Data().
  void Terminate(uint32_t count) {
    count_ = count;
    Terminate();
  }
  // Writes the row: cleared, then every black run set.
  void ToRow(uint8_t* row);

 private:
  uint32_t width_;
  uint32_t capacity_;
  uint32_t count_ = 0;
  std::unique_ptr<uint32_t[]> list_;
  uint32_t* data_;  // list_ after its leading 0

  void ToggledToRow(uint8_t* row);
};

}  // namespace flt
