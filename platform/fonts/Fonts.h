#pragma once
// Fonts of the raster stand-in: a face found by name through fontconfig, set at a cell height
// and an average character width in pixels, turned by an escapement in tenths of a degree
// (counter-clockwise as seen on the screen, the characters turned along), in weight 400 or 700,
// italic, underlined or struck out. What the face lacks is made: a slanted or emboldened outline,
// the underline and strike-out bars. Glyphs are always monochrome, so that what is drawn is exact.
//
// Text is UTF-8: one code point is one character. A character the face has no glyph for is taken
// from the face fontconfig offers for it. A Japanese name that fontconfig would only map to a face
// without Japanese glyphs is asked as serif (a Mincho name) or sans (a Gothic one), language ja.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

namespace plat {

// Code points of a UTF-8 string; a byte that starts no valid sequence stands for itself.
std::vector<char32_t> DecodeUtf8(std::string_view text);
// Byte length of the UTF-8 sequence starting at text[i] (at least 1, at most what is left).
size_t Utf8SequenceLength(std::string_view text, size_t i);
// The length the double-byte limits count: 1 for an ASCII character, 2 for any other.
int CountedLength(std::string_view text);

struct FontRequest {
  int height = 0;      // cell height in pixels; 0: 16; negative: the em height
  int width = 0;       // average character width; 0: the face's proportions
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charSet = 0;  // helps only to choose a face (128, 129, 134, 136: the CJK languages)
  std::string face;
};

// The face fontconfig chooses for a request's name and style: its file and index in it.
struct FaceChoice {
  std::string file;
  int index = 0;
  std::string family;
  bool bold = false;    // the face itself is bold
  bool italic = false;  // the face itself is slanted
};
// False when fontconfig finds nothing at all.
bool ChooseFace(const FontRequest& request, FaceChoice* choice);

// One face of the enumeration of the display's outline fonts.
struct FontFamily {
  std::string name;
  int charSet = 0;          // 128 when the face covers Japanese, else 0
  double widthRatio = 1.0;  // average character width over the cell height
};
// A face whose name begins with "@" is the vertical twin of the face without it: set along a
// baseline turned to run downwards, its wide characters stand upright (each turned a quarter
// counter-clockwise against the baseline) and advance by the cell height.
bool IsVerticalFace(std::string_view name);
// Whether a character is wide (set upright by a vertical twin).
bool IsWideCharacter(char32_t c);
// fontconfig's outline faces, each of its family names once, then an "@" twin of every face that
// covers Japanese, then each of `defaultNames` not listed yet (described by the face fontconfig
// chooses for it). Sorted by name. The fontconfig part is read once.
std::vector<FontFamily> EnumerateFontFamilies(const std::vector<std::string>& defaultNames = {});

class CFontFace;

class CFont {
 public:
  // Null when no face can be opened.
  static std::unique_ptr<CFont> Create(const FontRequest& request);
  ~CFont();
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // One open face at the font's size (the chosen face, or one found for a character).
  struct Glyphs;

  const FontRequest& Request() const { return request_; }
  const FaceChoice& Face() const { return choice_; }
  int Height() const { return ascent_ + descent_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int AverageWidth() const { return averageWidth_; }
  // The advance of one character along the baseline, whole pixels.
  int Advance(char32_t c);
  // Width: the sum of the advances; height: the cell height.
  SIZE Extent(std::string_view text);
  // Whether a face of this font has a glyph for c.
  bool HasGlyph(char32_t c);
  // Sets the text with the cell's reading top-left corner at (x, y): `plot` gets each ink pixel
  // inside [0, clipWidth) x [0, clipHeight).
  void Render(std::string_view text, double x, double y, int clipWidth, int clipHeight,
              const std::function<void(int, int)>& plot);

 private:
  CFont() = default;
  Glyphs* FaceFor(char32_t c, unsigned* glyph);
  // A wide character of a vertical twin: set upright.
  bool Upright(char32_t c) const;
  void Bar(double x, double y, double length, double top, double thickness, int clipWidth, int clipHeight,
           const std::function<void(int, int)>& plot) const;

  FontRequest request_;
  FaceChoice choice_;
  std::vector<std::unique_ptr<Glyphs>> faces_;  // the chosen face first, then those found per character
  std::vector<std::pair<char32_t, int>> fallbackOf_;
  int ascent_ = 0;
  int descent_ = 0;
  int averageWidth_ = 0;
  double emPixels_ = 0;  // em size in pixels
  double scaleX_ = 1;    // width factor
  double cosA_ = 1, sinA_ = 0;
  double underlinePos_ = 0, underlineThickness_ = 1;  // pixels below the baseline, thickness
  double strikePos_ = 0, strikeThickness_ = 1;        // pixels above the baseline
};

}  // namespace plat
