#pragma once
// A colour-change entry and the list of them that drives colour change, deletion and extraction.
// The four list options belong to the list's owner: copying a list copies its entries only.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace imgops {

struct ColorModifyData {
  COLORREF crBefore = 0;  // the colour changed, deleted or kept
  COLORREF crAfter = 0;   // what a match becomes; crBefore when the entry only selects
  int32_t nRange = 0;     // tolerance 0..255 per channel
};

class CColorModifyDataArray {
 public:
  CColorModifyDataArray() = default;
  CColorModifyDataArray(const CColorModifyDataArray& other) : entries_(other.entries_) {}
  CColorModifyDataArray& operator=(const CColorModifyDataArray& other) {
    entries_ = other.entries_;
    return *this;
  }

  int64_t GetSize() const { return int64_t(entries_.size()); }
  bool IsEmpty() const { return entries_.empty(); }
  // Out-of-range indices throw std::out_of_range.
  const ColorModifyData& GetAt(int64_t index) const { return entries_.at(Checked(index)); }
  ColorModifyData& ElementAt(int64_t index) { return entries_.at(Checked(index)); }
  void SetAt(int64_t index, ColorModifyData entry) { entries_.at(Checked(index)) = entry; }
  const ColorModifyData& operator[](int64_t index) const { return GetAt(index); }
  ColorModifyData& operator[](int64_t index) { return ElementAt(index); }
  int64_t Add(ColorModifyData entry) {
    entries_.push_back(entry);
    return GetSize() - 1;
  }
  void RemoveAt(int64_t index) { entries_.erase(entries_.begin() + int64_t(Checked(index))); }
  void RemoveAll() { entries_.clear(); }

  // The colour-change file (ColorModifyFile.cpp): a 256-byte header with the four options, then
  // 12 bytes per entry. LoadFile empties the list first and answers the number of entries read,
  // 0 for any failure (and for a file without entries); the options change only on success.
  // SaveFile replaces the file whole or leaves it as it was, and answers the entries written
  // (0 for an empty list, whose file is still written).
  int LoadFile(const std::string& path);
  int SaveFile(const std::string& path) const;

  BOOL m_bModifyOtherColor = FALSE;
  COLORREF m_crOtherColor = 0;
  BOOL m_bModifyOutOfArea = FALSE;
  BOOL m_bColorRangeAll = FALSE;

 private:
  size_t Checked(int64_t index) const {
    if (index < 0 || index >= GetSize()) throw std::out_of_range("colour-change entry index");
    return size_t(index);
  }

  std::vector<ColorModifyData> entries_;
};

}  // namespace imgops
