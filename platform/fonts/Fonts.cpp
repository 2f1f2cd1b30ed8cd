/*
 * Picks installed faces through fontconfig, opens them with FreeType and draws text as single
 * pixels handed to a callback. ChooseFace turns a request into a file and index, CFont::Create
 * derives the pixel metrics and first face from it, and FaceFor adds fallback faces as characters
 * need them. Advance, Extent and Render share the same rounded advances, so measured and drawn
 * widths agree. LibraryMutex guards face opening, matching and the static caches, while each
 * FaceEntry's mutex guards its face with the active size and glyph slot; neither is recursive, so
 * helpers that lock must be called without them.
 */
#include "platform/fonts/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace plat {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The slant of an italic made from an upright face.
constexpr double kSlant = 0.2;

std::mutex& LibraryMutex() {
  static std::mutex m;
  return m;
}

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// An open face shared by the fonts made of it; each font has its own size on it.
struct FaceEntry {
  FT_Face face = nullptr;
  std::mutex m;
  ~FaceEntry() {
    if (face) FT_Done_Face(face);
  }
};

// The cache holds weak references, so a file is opened once while some font uses it and closed
// with its last user. Equal file and index give the same entry as long as it lives, which FaceFor
// relies on when it compares entries.
std::shared_ptr<FaceEntry> OpenFace(const std::string& file, int index) {
  static std::map<std::pair<std::string, int>, std::weak_ptr<FaceEntry>> open;
  std::lock_guard<std::mutex> lock(LibraryMutex());
  auto& slot = open[{file, index}];
  if (auto kept = slot.lock()) return kept;
  FT_Library library = Library();
  if (!library) return nullptr;
  auto entry = std::make_shared<FaceEntry>();
  if (FT_New_Face(library, file.c_str(), index, &entry->face) != 0) {
    // Leaves the destructor of the failed entry nothing to free.
    entry->face = nullptr;
    return nullptr;
  }
  slot = entry;
  return entry;
}

// The Latin spelling is matched in any letter case through the lowered copy, the other one in the
// name as given.
bool IsMinchoName(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.find("\xE6\x98\x8E\xE6\x9C\x9D") != std::string::npos || lower.find("mincho") != std::string::npos;
}

// Null for the remaining character sets makes StylePattern ask for no language.
const char* LanguageOf(int charSet) {
  switch (charSet) {
    case 128: return "ja";
    case 129: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    default: return nullptr;
  }
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using UniquePattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The best face for a pattern, after the configuration's and the default substitutions.
UniquePattern Match(FcPattern* pattern) {
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // fontconfig answers with the nearest face even when the family is not installed, so a match
  // does not prove that the name exists. Callers that care test the characters with HasAll.
  return UniquePattern(FcFontMatch(nullptr, pattern, &result));
}

UniquePattern StylePattern(const char* family, const FontRequest& request, const char* language) {
  UniquePattern p(FcPatternCreate());
  if (!p) return nullptr;
  FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // Weights fold into two classes at 600, the same limit that ChooseFace uses in its cache key.
  FcPatternAddInteger(p.get(), FC_WEIGHT, request.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (language) {
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddLangSet(p.get(), FC_LANG, langs);
    FcLangSetDestroy(langs);
  }
  return p;
}

// Characters below 0x80 are taken as covered without a test, so a plain ASCII family name passes
// for any match that carries a character set.
bool HasAll(FcPattern* match, const std::vector<char32_t>& chars) {
  FcCharSet* set = nullptr;
  if (FcPatternGetCharSet(match, FC_CHARSET, 0, &set) != FcResultMatch) return false;
  for (char32_t c : chars)
    if (c >= 0x80 && !FcCharSetHasChar(set, c)) return false;
  return true;
}

// Copies the strings out, because fontconfig's pointers belong to the pattern and die with it. On
// false, `choice` is untouched.
bool Describe(FcPattern* match, FaceChoice* choice) {
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return false;
  choice->file = reinterpret_cast<const char*>(file);
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  FcChar8* family = nullptr;
  choice->family = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch
                       ? reinterpret_cast<const char*>(family)
                       : std::string();
  choice->index = index;
  choice->bold = weight >= FC_WEIGHT_DEMIBOLD;
  choice->italic = slant != FC_SLANT_ROMAN;
  return true;
}

// The face a vertical twin is made of.
std::string_view FaceWithoutTwinMark(std::string_view face) {
  return IsVerticalFace(face) ? face.substr(1) : face;
}

// Average character width over the cell height of a face: what a font of it set at a cell height
// draws unstretched.
double WidthRatioOf(const std::string& file, int index) {
  std::shared_ptr<FaceEntry> entry = OpenFace(file, index);
  if (!entry) return 1.0;
  std::lock_guard<std::mutex> lock(entry->m);
  FT_Face face = entry->face;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double cell = 0, average = 0;
  // Version 0xFFFF marks a face without an OS/2 table; its general ascender, descender and half
  // the widest advance serve instead. With ascent 900, descent 300 and average 500 the ratio is
  // 500 / 1200, about 0.42.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    cell = os2->usWinAscent + os2->usWinDescent;
    average = os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : face->units_per_EM / 2.0;
  } else {
    cell = face->ascender - face->descender;
    average = face->max_advance_width / 2.0;
  }
  return cell > 0 && average > 0 ? average / cell : 1.0;
}

struct ListedFace {
  std::string file;
  int index = 0;
  bool japanese = false;
  int distance = 0;  // from a regular upright face
};

}  // namespace

bool IsVerticalFace(std::string_view name) { return !name.empty() && name.front() == '@'; }

// The full-width block stops at 0xFF60, which leaves the half-width forms after it out. In a
// vertical face these characters are the ones that Upright turns.
bool IsWideCharacter(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::vector<FontFamily> EnumerateFontFamilies(const std::vector<std::string>& defaultNames) {
  // Per family name the face that stands for it (the one nearest to regular upright), and every
  // listed file with whether it covers Japanese.
  static std::map<std::string, ListedFace> families;
  static std::map<std::pair<std::string, int>, bool> japaneseFile;
  static bool listed = false;
  {
    std::lock_guard<std::mutex> lock(LibraryMutex());
    // fontconfig is listed once per process; families installed later do not appear.
    if (!listed) {
      listed = true;
      UniquePattern query(FcPatternCreate());
      FcPatternAddBool(query.get(), FC_OUTLINE, FcTrue);
      FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_LANG, nullptr);
      FcFontSet* set = FcFontList(nullptr, query.get(), objects);
      FcObjectSetDestroy(objects);
      for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        ListedFace face;
        FcChar8* file = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
        face.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(p, FC_INDEX, 0, &face.index);
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        // The 1000 for a slant outweighs the weight difference: an upright bold face, 120 away
        // from regular, is preferred to a regular italic one.
        face.distance = std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
        FcLangSet* langs = nullptr;
        face.japanese = FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch &&
                        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        japaneseFile[{face.file, face.index}] = face.japanese;
        FcChar8* family = nullptr;
        // A face can carry several family names, such as one per language, and is entered under
        // each.
        for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
          const std::string name = reinterpret_cast<const char*>(family);
          auto it = families.find(name);
          if (it == families.end()) {
            families.emplace(name, face);
          } else {
            // One Japanese face makes the whole family Japanese. The flag is carried over when a
            // nearer face replaces the stored one, which may not cover Japanese itself.
            it->second.japanese = it->second.japanese || face.japanese;
            if (face.distance < it->second.distance) {
              const bool japanese = it->second.japanese;
              it->second = face;
              it->second.japanese = japanese;
            }
          }
        }
      }
      if (set) FcFontSetDestroy(set);
    }
  }
  static std::map<std::string, FontFamily> described;  // the fontconfig part, twins included
  static std::once_flag once;
  // Runs after the lock above is released, because WidthRatioOf opens faces and OpenFace takes the
  // same mutex. By now `families` is complete and no longer changes.
  std::call_once(once, [] {
    for (const auto& [name, face] : families) {
      FontFamily f{name, face.japanese ? 128 : 0, WidthRatioOf(face.file, face.index)};
      described[name] = f;
      if (face.japanese) {
        // The vertical twin shares the character set and width ratio and differs only in its '@'
        // name.
        f.name = "@" + name;
        described[f.name] = f;
      }
    }
  });
  // A copy, so that the names one caller asks for do not show up in another caller's list.
  std::map<std::string, FontFamily> all = described;
  for (const std::string& name : defaultNames) {
    // Skips names already listed and the second of two equal default names.
    if (name.empty() || all.count(name)) continue;
    FontRequest request;
    request.face = name;
    FaceChoice choice;
    FontFamily f{name, 0, 1.0};
    if (ChooseFace(request, &choice)) {
      // ChooseFace locks LibraryMutex itself, so it can be taken here only after that call.
      std::lock_guard<std::mutex> lock(LibraryMutex());
      auto it = japaneseFile.find({choice.file, choice.index});
      f.charSet = it != japaneseFile.end() && it->second ? 128 : 0;
    }
    // If no face was found the file is still empty and the ratio stays 1.0.
    if (!choice.file.empty()) f.widthRatio = WidthRatioOf(choice.file, choice.index);
    all[name] = f;
  }
  std::vector<FontFamily> out;
  out.reserve(all.size());
  // The map yields the families in byte order of their names.
  for (auto& [name, f] : all) out.push_back(f);
  return out;
}

// The lead byte gives the length, and each following byte must have the form 10xxxxxx. A stray,
// malformed or cut-off sequence counts as one byte, so inside the text the result is never 0 and
// loops that step by it always advance. E3 81 82 gives 3; E3 81 at the end of the text gives 1.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  if (i >= text.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + n > text.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Keeps the payload bits of the lead byte and adds six from each following byte: E3 81 82 goes
    // 0x3, 0xC1, 0x3042. A malformed byte becomes the character of its own value.
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// ASCII counts 1 and any other sequence 2, so "a" followed by one kana gives 3.
int CountedLength(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); i += Utf8SequenceLength(text, i))
    n += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
  return n;
}

bool ChooseFace(const FontRequest& request, FaceChoice* choice) {
  std::lock_guard<std::mutex> lock(LibraryMutex());
  // The matcher is slow beside the fonts made from its answers: each question is asked once.
  static std::map<std::tuple<std::string, bool, bool, int>, FaceChoice> known;
  // Height, width and escapement are left out because the matched face does not depend on them.
  // Only successes are stored, so a failed question is asked again.
  const auto key = std::make_tuple(request.face, request.weight >= 600, request.italic, request.charSet);
  if (auto it = known.find(key); it != known.end()) {
    *choice = it->second;
    return true;
  }
  const std::string family = request.face.empty() ? "sans-serif" : std::string(FaceWithoutTwinMark(request.face));
  UniquePattern pattern = StylePattern(family.c_str(), request, LanguageOf(request.charSet));
  if (!pattern) return false;
  UniquePattern match = Match(pattern.get());
  const std::vector<char32_t> chars = DecodeUtf8(family);
  if (match && !HasAll(match.get(), chars)) {
    // A name of a face that is not here, whose own characters the face found cannot show: the
    // generic face of its kind in Japanese.
    UniquePattern generic = StylePattern(IsMinchoName(family) ? "serif" : "sans-serif", request, "ja");
    if (generic) {
      UniquePattern again = Match(generic.get());
      // The first match stays if the generic pattern finds nothing.
      if (again) match = std::move(again);
    }
  }
  if (!match || !Describe(match.get(), choice)) return false;
  known[key] = *choice;
  return true;
}

// One face at one font's size, with the styles that have to be imitated. The destructor body frees
// the size under the face's lock before `entry` is released, since closing the last reference also
// closes the face.
struct CFont::Glyphs {
  std::shared_ptr<FaceEntry> entry;
  FT_Size size = nullptr;
  bool bold = false;    // embolden the outlines
  bool italic = false;  // slant the outlines
  ~Glyphs() {
    if (size && entry) {
      std::lock_guard<std::mutex> lock(entry->m);
      FT_Done_Size(size);
    }
  }
};

namespace {

std::unique_ptr<CFont::Glyphs> MakeGlyphs(const FaceChoice& choice, const FontRequest& request, double emPixels) {
  auto g = std::make_unique<CFont::Glyphs>();
  g->entry = OpenFace(choice.file, choice.index);
  if (!g->entry) return nullptr;
  // Declared after `g`, so on an early return the mutex is released before the Glyphs destructor
  // locks it again.
  std::lock_guard<std::mutex> lock(g->entry->m);
  if (FT_New_Size(g->entry->face, &g->size) != 0) {
    g->size = nullptr;
    return nullptr;
  }
  // FT_Set_Char_Size changes the active size; without this it would resize another font that
  // shares the face.
  FT_Activate_Size(g->size);
  // FreeType takes 1/64 units, and at 72 dpi a point is a pixel: 12.5 pixels give 800. The lower
  // bound keeps a tiny font from rounding to 0.
  const FT_F26Dot6 em = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(std::lround(emPixels * 64)));
  if (FT_Set_Char_Size(g->entry->face, em, em, 72, 72) != 0) return nullptr;
  // What the face itself is, whatever the matcher said it would make of it.
  const FT_Face face = g->entry->face;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const bool boldFace = (face->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->usWeightClass >= 600);
  // Imitated only where the face lacks the style, so that a bold or italic face is not thickened
  // or slanted twice.
  g->bold = request.weight >= 600 && !boldFace;
  g->italic = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  (void)choice;
  return g;
}

}  // namespace

std::unique_ptr<CFont> CFont::Create(const FontRequest& request) {
  FaceChoice choice;
  if (!ChooseFace(request, &choice)) return nullptr;
  std::unique_ptr<CFont> font(new CFont);
  font->request_ = request;
  font->choice_ = choice;
  // Held until the end of the function, so MakeGlyphs finds this open face instead of reading the
  // file again.
  std::shared_ptr<FaceEntry> entry = OpenFace(choice.file, choice.index);
  if (!entry) return nullptr;
  double winAscent, winDescent, average, strikePos = 0, strikeSize = 0, upem;
  double underlinePos, underlineSize;
  {
    std::lock_guard<std::mutex> lock(entry->m);
    FT_Face face = entry->face;
    // Everything below scales from units_per_EM and outlines, which a bitmap-only face cannot
    // supply.
    if (!FT_IS_SCALABLE(face)) return nullptr;
    upem = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      winAscent = os2->usWinAscent;
      winDescent = os2->usWinDescent;
      average = os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
      strikePos = os2->yStrikeoutPosition;
      strikeSize = os2->yStrikeoutSize;
    } else {
      winAscent = face->ascender;
      winDescent = -face->descender;
      average = face->max_advance_width / 2.0;
    }
    // A face without usable heights is given one em of ascent, which keeps the division below away
    // from zero.
    if (winAscent + winDescent <= 0) winAscent = upem, winDescent = 0;
    // FreeType counts the underline position upwards from the baseline; the sign is turned so that
    // positive is down.
    underlinePos = -face->underline_position;
    underlineSize = face->underline_thickness;
  }
  // A positive height is the cell height, a negative one the em size, and 0 means a cell of 16.
  const int cell = request.height > 0 ? request.height : request.height < 0 ? 0 : 16;
  // With ascent 900, descent 300, 1000 units per em and height 24, the em is 24 * 1000 / 1200 = 20
  // pixels; height -20 gives the same em.
  font->emPixels_ = cell > 0 ? cell * upem / (winAscent + winDescent) : -request.height;
  const double unit = font->emPixels_ / upem;
  font->ascent_ = static_cast<int>(std::lround(winAscent * unit));
  // For a requested cell the descent is the remainder, so rounding cannot make the two miss the
  // height: ascent 18 leaves 24 - 18 = 6.
  font->descent_ = cell > 0 ? cell - font->ascent_ : static_cast<int>(std::lround(winDescent * unit));
  const double averagePixels = average * unit;
  if (request.width > 0 && averagePixels > 0) {
    // Stretches the face to the requested average width: 15 asked for where the face averages 10
    // gives 1.5.
    font->scaleX_ = request.width / averagePixels;
    font->averageWidth_ = request.width;
  } else {
    font->averageWidth_ = static_cast<int>(std::lround(averagePixels));
  }
  // The escapement is in tenths of a degree: 900 is 90 degrees, where sinA_ is 1 and the text runs
  // up the page.
  const double angle = request.escapement / 10.0 * kPi / 180.0;
  font->cosA_ = std::cos(angle);
  font->sinA_ = std::sin(angle);
  font->underlineThickness_ = std::max(1.0, std::round(underlineSize * unit));
  font->underlinePos_ = std::round(underlinePos * unit);
  // Keeps the underline off the baseline at small sizes.
  if (font->underlinePos_ < 1) font->underlinePos_ = 1;
  font->strikeThickness_ = std::max(1.0, std::round((strikeSize > 0 ? strikeSize : underlineSize) * unit));
  // Measured upwards from the baseline, unlike the underline. Without strikeout data a third of
  // the ascent is used.
  font->strikePos_ = std::round(strikeSize > 0 ? strikePos * unit : font->ascent_ / 3.0);
  auto glyphs = MakeGlyphs(choice, request, font->emPixels_);
  if (!glyphs) return nullptr;
  // FaceFor takes the front of faces_ as the primary face without a test, so a font is returned
  // only once this entry exists.
  font->faces_.push_back(std::move(glyphs));
  return font;
}

CFont::~CFont() = default;

// Returns the face to draw `c` with and its glyph index. Primary comes first; on a miss fontconfig
// is asked for a covering face, and the answer is remembered in fallbackOf_. If none is found the
// primary returns with glyph 0, the missing-glyph shape. faces_ and fallbackOf_ change here
// without a lock, so calls on one CFont must not overlap.
CFont::Glyphs* CFont::FaceFor(char32_t c, unsigned* glyph) {
  Glyphs* primary = faces_.front().get();
  {
    std::lock_guard<std::mutex> lock(primary->entry->m);
    *glyph = FT_Get_Char_Index(primary->entry->face, c);
  }
  // Control characters are not worth a search and stay with the primary face.
  if (*glyph || c < 0x20) return primary;
  int found = -1;
  auto known = std::find_if(fallbackOf_.begin(), fallbackOf_.end(), [c](const auto& p) { return p.first == c; });
  if (known != fallbackOf_.end()) {
    found = known->second;
  } else {
    FaceChoice choice;
    bool ok = false;
    {
      // Limited to this block because OpenFace and MakeGlyphs below lock LibraryMutex themselves.
      std::lock_guard<std::mutex> lock(LibraryMutex());
      const std::string family =
          request_.face.empty() ? std::string("sans-serif") : std::string(FaceWithoutTwinMark(request_.face));
      UniquePattern p = StylePattern(family.c_str(), request_, LanguageOf(request_.charSet));
      if (p) {
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, c);
        FcPatternAddCharSet(p.get(), FC_CHARSET, set);
        FcCharSetDestroy(set);
        UniquePattern match = Match(p.get());
        ok = match && HasAll(match.get(), {c}) && Describe(match.get(), &choice);
      }
    }
    if (ok) {
      for (size_t i = 0; i < faces_.size() && found < 0; ++i) {
        // A face already open for another character.
        if (faces_[i]->entry == OpenFace(choice.file, choice.index)) found = static_cast<int>(i);
      }
      if (found < 0) {
        auto more = MakeGlyphs(choice, request_, emPixels_);
        if (more) {
          faces_.push_back(std::move(more));
          found = static_cast<int>(faces_.size() - 1);
        }
      }
    }
    // Failures are stored too, as -1, so a character without any face costs one search. An index
    // stays valid because faces_ only grows.
    fallbackOf_.emplace_back(c, found);
  }
  if (found < 0) return primary;
  Glyphs* g = faces_[static_cast<size_t>(found)].get();
  std::lock_guard<std::mutex> lock(g->entry->m);
  *glyph = FT_Get_Char_Index(g->entry->face, c);
  return g;
}

bool CFont::HasGlyph(char32_t c) {
  unsigned glyph = 0;
  FaceFor(c, &glyph);
  return glyph != 0;
}

bool CFont::Upright(char32_t c) const { return IsVerticalFace(request_.face) && IsWideCharacter(c); }

int CFont::Advance(char32_t c) {
  // A turned character fills one line height along the baseline, whatever its own advance or the
  // width stretch.
  if (Upright(c)) return Height();
  unsigned glyph = 0;
  Glyphs* g = FaceFor(c, &glyph);
  std::lock_guard<std::mutex> lock(g->entry->m);
  FT_Activate_Size(g->size);
  if (FT_Load_Glyph(g->entry->face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return 0;
  // linearHoriAdvance is in 1/65536 pixels and unrounded. An advance of 10 stretched by 1.5 gives
  // 15, or 16 with imitated bold.
  const double advance = g->entry->face->glyph->linearHoriAdvance / 65536.0 * scaleX_;
  // Tested before the bold pixel is added, so marks with no advance do not move the pen even in
  // bold.
  if (advance <= 0) return 0;
  return static_cast<int>(std::lround(advance)) + (g->bold ? 1 : 0);
}

// Measured along the text, before any escapement. The advances are summed already rounded, as
// Render moves its pen.
SIZE CFont::Extent(std::string_view text) {
  int width = 0;
  for (char32_t c : DecodeUtf8(text)) width += Advance(c);
  return SIZE{width, Height()};
}

// Fills a rotated rectangle: its corners give a bounding box, which is clipped, and each pixel
// centre in the box is turned back into the text's axes and tested. Unrotated, with x 10, y 20,
// length 5, top 2 and thickness 1, it plots columns 10 to 14 of row 22.
void CFont::Bar(double x, double y, double length, double top, double thickness, int clipWidth, int clipHeight,
                const std::function<void(int, int)>& plot) const {
  // The bar's corners in the text's axes: along (cos, -sin), down (sin, cos).
  const double us[2] = {0, length}, vs[2] = {top, top + thickness};
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (double u : us)
    for (double v : vs) {
      const double px = x + u * cosA_ + v * sinA_, py = y - u * sinA_ + v * cosA_;
      minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
    }
  const int x0 = std::max(0, static_cast<int>(std::floor(minX))), x1 = std::min(clipWidth, static_cast<int>(std::ceil(maxX)));
  const int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(clipHeight, static_cast<int>(std::ceil(maxY)));
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      const double dx = px + 0.5 - x, dy = py + 0.5 - y;
      const double u = dx * cosA_ - dy * sinA_, v = dx * sinA_ + dy * cosA_;
      // The half-open ranges keep bars that touch from plotting the same pixel, and a length of 0
      // plots nothing.
      if (u >= 0 && u < length && v >= top && v < top + thickness) plot(px, py);
    }
}

void CFont::Render(std::string_view text, double x, double y, int clipWidth, int clipHeight,
                   const std::function<void(int, int)>& plot) {
  // The baseline's start: the ascent below the reading top-left corner.
  const double baseX = x + ascent_ * sinA_, baseY = y + ascent_ * cosA_;
  double penX = baseX, penY = baseY;
  double total = 0;
  for (char32_t c : DecodeUtf8(text)) {
    // Must come before the lock and the load below: Advance locks the same mutex and overwrites
    // the face's glyph slot.
    const int advance = Advance(c);
    unsigned glyph = 0;
    Glyphs* g = FaceFor(c, &glyph);
    {
      std::lock_guard<std::mutex> lock(g->entry->m);
      FT_Face face = g->entry->face;
      // The face is shared, and another font may have made its own size active since the last
      // character.
      FT_Activate_Size(g->size);
      if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
          face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &face->glyph->outline;
        // Thickens sideways only, by 1/24 of the em but at least one pixel (64 units): an em of 48
        // pixels gives 128, or two pixels.
        if (g->bold) FT_Outline_EmboldenXY(outline, std::max<FT_Pos>(64, std::lround(emPixels_ * 64 / 24)), 0);
        // Outline space has y upwards: slant, width, then the escapement.
        const double shear = g->italic ? kSlant : 0.0;
        const bool upright = Upright(c);
        const double sx = upright ? 1.0 : scaleX_;
        if (upright) {
          // A quarter turn counter-clockwise, the glyph's top to the start of its cell along the
          // baseline, its advance centred across the cell.
          const double ownAdvance = face->glyph->linearHoriAdvance / 65536.0;
          // Maps (x, y) to (-y, x), so a glyph top at ascent 18 lands at -18 and the shift by 18
          // brings it to 0. With descent 6, height 24 and an advance of 20, the glyph then spans
          // -4 to 16 inside a cell from -6 to 18.
          FT_Matrix turn{0, -65536, 65536, 0};
          FT_Outline_Transform(outline, &turn);
          FT_Outline_Translate(outline, std::lround(ascent_ * 64.0),
                               std::lround((-descent_ + (Height() - ownAdvance) / 2.0) * 64.0));
        }
        // The slant, width and rotation multiplied into one matrix. Without rotation, a width of
        // 1.5 and a shear of 0.2 give a 1.5, b 0.3, c2 0, d 1, so the point (0, 10) moves to (3,
        // 10).
        const double a = cosA_ * sx, b = cosA_ * sx * shear - sinA_;
        const double c2 = sinA_ * sx, d = sinA_ * sx * shear + cosA_;
        FT_Matrix m{static_cast<FT_Fixed>(std::lround(a * 65536)), static_cast<FT_Fixed>(std::lround(b * 65536)),
                    static_cast<FT_Fixed>(std::lround(c2 * 65536)), static_cast<FT_Fixed>(std::lround(d * 65536))};
        FT_Outline_Transform(outline, &m);
        // The bitmap can only be placed on whole pixels, so the fraction of the pen goes into the
        // outline: penX 10.25 gives 10 and a shift of 16/64. The y shift is negated because
        // outlines count upwards.
        const double ox = std::floor(penX), oy = std::floor(penY);
        FT_Outline_Translate(outline, std::lround((penX - ox) * 64), -std::lround((penY - oy) * 64));
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
          const FT_Bitmap& bm = face->glyph->bitmap;
          const int left = static_cast<int>(ox) + face->glyph->bitmap_left;
          const int top = static_cast<int>(oy) - face->glyph->bitmap_top;
          for (unsigned r = 0; r < bm.rows; ++r) {
            const int py = top + static_cast<int>(r);
            if (py < 0 || py >= clipHeight) continue;
            const unsigned char* row = bm.buffer + static_cast<long>(r) * bm.pitch;
            for (unsigned k = 0; k < bm.width; ++k) {
              // One bit per pixel, highest bit first: k = 10 tests 0x20 in byte 1.
              if (!(row[k >> 3] & (0x80 >> (k & 7)))) continue;
              const int px = left + static_cast<int>(k);
              if (px >= 0 && px < clipWidth) plot(px, py);
            }
          }
        }
      }
    }
    // Advances even when the glyph could not be loaded or drawn, so the rest of the line stays
    // where Extent puts it.
    penX += advance * cosA_;
    penY -= advance * sinA_;
    total += advance;
  }
  // Drawn once over the whole run, so there are no gaps between characters. The stored position is
  // the middle of the line, hence half the thickness off for its top. A pixel under both a glyph
  // and a bar reaches `plot` twice.
  if (request_.underline)
    Bar(baseX, baseY, total, underlinePos_ - underlineThickness_ / 2, underlineThickness_, clipWidth, clipHeight, plot);
  if (request_.strikeOut) Bar(baseX, baseY, total, -strikePos_, strikeThickness_, clipWidth, clipHeight, plot);
}

}  // namespace plat
