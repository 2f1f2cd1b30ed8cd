#pragma once
// The mappers onto a given palette, one per palette structure that CDecPaletteTreePalHue recognises.
// Each holds copies of the tables its strategy reads, so it outlives the builder.

#include <array>
#include <cstdint>
#include <memory>

#include "imageops/DecPaletteTreePalHue.h"

namespace imgops {

class CDecPaletteTreePalHue::CConvertIndexTreePalHue : public CConvertIndex {
 public:
  ~CConvertIndexTreePalHue() override;

 protected:
  static int Channel(int channel, int red, int green, int blue) {
    return channel == 0 ? blue : (channel == 1 ? green : red);
  }
  // candidate in place of current only when strictly nearer to the colour.
  int Nearer(int current, int candidate, int red, int green, int blue) const;
  int Cube(int red, int green, int blue) const {
    return grey_[36 * level_[blue] + 6 * level_[green] + level_[red]];
  }
  int Plane(int table, int first, int second) const { return lookup_[table * 65536 + first * 256 + second]; }
  int Line(int table, int value) const { return lookup_[table * 65536 + value]; }
  int Group(int group, int red, int green, int blue) const;
  int Index(int red, int green, int blue) const { return table_[IndexCell(blue, green, red)]; }

 private:
  friend class CDecPaletteTreePalHue;

 protected:
  std::unique_ptr<RGBQUAD[]> palette_;
  std::unique_ptr<BYTE[]> lookup_;
  std::unique_ptr<int32_t[]> level_;
  std::unique_ptr<int32_t[]> grey_;  // grey lookup, or the cube table in its first 216 places
  std::array<int, 2> free_{};
  std::array<GroupRecord, 2> groups_{};
  bool noIndexTable_ = false;
};

// Kind 1: the general table.
class CDecPaletteTreePalHue::CConvertIndexTreePalHuePalB final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override { return Index(red, green, blue); }
};

// Kind 2: the 6 x 6 x 6 cube alone.
class CDecPaletteTreePalHue::CConvertIndexTreePalHueStdA final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override { return Cube(red, green, blue); }
};

// Kind 3: the cube and other entries.
class CDecPaletteTreePalHue::CConvertIndexTreePalHueStdB final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override {
    return Nearer(Index(red, green, blue), Cube(red, green, blue), red, green, blue);
  }
};

// Kind 4: greys only.
class CDecPaletteTreePalHue::CConvertIndexTreePalHueGray final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override { return grey_[(151 * green + 77 * red + 28 * blue + 128) >> 8]; }
};

// Kind 5: mostly greys, and other entries.
class CDecPaletteTreePalHue::CConvertIndexTreePalHueGrayMeny final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override {
    return Nearer(Index(red, green, blue), grey_[(151 * green + 77 * red + 28 * blue + 127) >> 8], red, green, blue);
  }
};

// Kind 6: two channels fixed.
class CDecPaletteTreePalHue::CConvertIndexTreePalHueLineA final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override { return Line(0, Channel(free_[0], red, green, blue)); }
};

// Kind 7: two channels fixed, and other entries.
class CDecPaletteTreePalHue::CConvertIndexTreePalHueLineB final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override {
    return Nearer(Index(red, green, blue), Line(0, Channel(free_[0], red, green, blue)), red, green, blue);
  }
};

// Kind 8: one channel fixed.
class CDecPaletteTreePalHue::CConvertIndexTreePalHuePhaseA final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override {
    return Plane(0, Channel(free_[0], red, green, blue), Channel(free_[1], red, green, blue));
  }
};

// Kind 9: one channel fixed, and other entries.
class CDecPaletteTreePalHue::CConvertIndexTreePalHuePhaseB final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override {
    const int plane = Plane(0, Channel(free_[0], red, green, blue), Channel(free_[1], red, green, blue));
    return Nearer(Index(red, green, blue), plane, red, green, blue);
  }
};

// Kinds 10 and 11: two groups, with other entries when there is an index table.
class CDecPaletteTreePalHue::CConvertIndexTreePalHueOther final : public CConvertIndexTreePalHue {
 public:
  int Map(int red, int green, int blue) const override {
    const int g0 = Group(0, red, green, blue), g1 = Group(1, red, green, blue);
    if (noIndexTable_) return Nearer(g0, g1, red, green, blue);
    return Nearer(Nearer(Index(red, green, blue), g0, red, green, blue), g1, red, green, blue);
  }
};

}  // namespace imgops
