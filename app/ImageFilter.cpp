/*
 * Holds the tables of image file types and answers questions about a type number, such as its
 * extension, names and byte order. BuildList fills entries_ from one of three tables and ends with
 * LoadExtensions, which lets the program's profile replace the tables' extensions. Lookups,
 * renaming and filter pairs then work on that list, so a type it does not contain is unknown to
 * them. The static functions need no existing list; WithExtensionOf builds one for itself.
 */
#include "app/ImageFilter.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app/AppProfile.h"
#include "platform/core/StringTable.h"

namespace kelda {

namespace {

// Lists a save row belongs to: the image kinds (bilevel, grey, palette, colour).
enum : uint8_t { B = 1, G = 2, P = 4, C = 8 };

// Per row of the save table; the multi-page rows are exactly the multi-page TIFF types.
constexpr uint8_t kSaveKinds[34] = {
    B | G | P | C, G | P, B, B | G | P | C, B | G | P | C, B, B, B | G | P | C, B | G | P | C, B, B, B, B,
    G | C, G | C,                                            // single-page
    B | G | P | C, B | G | P | C, B, B, B | G | P | C, B | G | P | C, B, B, B, B, G | C, G | C,  // multi-page
    B, B | G | P | C, B, B | G | P | C, B | G | P, G | C, B | G | P | C,  // single-page
};

// An unknown kind gives 0, which matches no row and so leaves a save list empty.
uint8_t KindBit(int kind) {
  switch (kind) {
    case CImageFilter::kBilevel: return B;
    case CImageFilter::kGrey: return G;
    case CImageFilter::kPalette: return P;
    case CImageFilter::kColor: return C;
    default: return 0;
  }
}

// The extension of the path's last component with its dot; empty when it has none.
std::string_view PathExtension(std::string_view path) {
  // A dot in a folder name does not count: in "a.b/c" the dot is at 1 and the name starts at 4, so
  // the result is empty. The returned view points into the caller's text.
  const size_t slash = path.find_last_of('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || dot < start) return {};
  return path.substr(dot);
}

// The sizes are compared first because std::equal reads b as far as a reaches. The casts matter
// for bytes above 127, since tolower is undefined for negative values.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Null for a type that has no save row; the name functions turn that into an empty text.
const ImageFileTypeRow* SaveRowOf(int type) {
  for (const ImageFileTypeRow& row : CImageFilter::kSaveTypes)
    if (row.type == type) return &row;
  return nullptr;
}

// Pairs of types that differ in byte order, the second being the one GetByteOrderVariant returns
// for lsb.
constexpr int kTwins[][2] = {{3, 4},   {5, 6},   {10, 11}, {12, 13}, {14, 15}, {16, 17},
                             {18, 19}, {20, 21}, {22, 23}, {24, 25}, {35, 36}, {37, 38}};

}  // namespace

// Runs parallel to kSaveKinds by index: a row added, moved or removed here needs the same change
// there, or the kinds shift to other types.
const ImageFileTypeRow CImageFilter::kSaveTypes[34] = {
    {620, "BMP", 0, 700, 720},  {654, "BMP", 34, 700, 721}, {621, "RLC", 1, 701, 721},
    {623, "TIF", 3, 703, 720},  {624, "TIF", 4, 704, 720},  {625, "TIF", 5, 703, 722},
    {626, "TIF", 6, 704, 722},  {634, "TIF", 14, 703, 723}, {635, "TIF", 15, 704, 723},
    {636, "TIF", 18, 703, 724}, {637, "TIF", 19, 704, 724}, {638, "TIF", 22, 703, 725},
    {639, "TIF", 23, 704, 725}, {647, "TIF", 35, 703, 726}, {648, "TIF", 36, 704, 726},
    {630, "TIF", 10, 703, 720}, {631, "TIF", 11, 704, 720}, {632, "TIF", 12, 703, 722},
    {633, "TIF", 13, 704, 722}, {640, "TIF", 16, 703, 723}, {641, "TIF", 17, 704, 723},
    {642, "TIF", 20, 703, 724}, {643, "TIF", 21, 704, 724}, {644, "TIF", 24, 703, 725},
    {645, "TIF", 25, 704, 725}, {649, "TIF", 37, 703, 726}, {650, "TIF", 38, 704, 726},
    {627, "CG4", 7, 705, 722},  {629, "PCX", 9, 707, 721},  {646, "CIT", 29, 708, 722},
    {651, "RAS", 26, 709, 720}, {652, "RAS", 27, 709, 721}, {653, "JPG", 33, 710, 726},
    {657, "PDF", 39, 711, 733},
};

// One row for each family: type 3 stands for every TIFF file found by its extension.
const ImageFileTypeRow CImageFilter::kReadTypes[8] = {
    {600, "BMP", 0, 700, 720}, {601, "RLC", 1, 701, 721},  {603, "TIF", 3, 703, 720},
    {604, "CG4", 7, 705, 722}, {606, "PCX", 9, 707, 721},  {607, "CIT", 29, 708, 722},
    {608, "RAS", 26, 709, 720}, {609, "JPG", 33, 710, 726},
};

// The name ids can be 0 because these rows only feed Append; the names of types 10 and 11 come
// from kSaveTypes.
const ImageFileTypeRow CImageFilter::kTiffOnlyTypes[2] = {
    {655, "TIF", 10, 0, 0},
    {656, "TIF", 11, 0, 0},
};

CImageFilter::CImageFilter() : CImageFilter(0) {}

// The kind matters only when readMode is 0, which gives the single-page types for bilevel images.
CImageFilter::CImageFilter(int readMode) {
  int count = 0;
  BuildList(readMode, &count, kBilevel, FALSE, FALSE);
}

CImageFilter::~CImageFilter() = default;

void CImageFilter::Append(const ImageFileTypeRow& row) {
  entries_.push_back({std::string(plat::LoadText(row.description)), std::string(".") + row.extension, row.type});
}

// tiffOnly comes before readMode, and both make kind and multiPage irrelevant. The returned
// pointer is into entries_, so it holds only until the list is built again.
const ImageFilterEntry* CImageFilter::BuildList(int readMode, int* count, int kind, BOOL multiPage, BOOL tiffOnly) {
  entries_.clear();
  if (tiffOnly) {
    for (const ImageFileTypeRow& row : kTiffOnlyTypes) Append(row);
  } else if (readMode) {
    for (const ImageFileTypeRow& row : kReadTypes) Append(row);
  } else {
    const uint8_t bit = KindBit(kind);
    for (size_t i = 0; i < std::size(kSaveTypes); ++i) {
      const ImageFileTypeRow& row = kSaveTypes[i];
      // For a bilevel image the bit is 1; JPG has G | C = 10, and 10 & 1 = 0 leaves it out. bool()
      // lets any nonzero BOOL count as multi-page.
      if ((kSaveKinds[i] & bit) && IsMultiPageType(row.type) == bool(multiPage)) Append(row);
    }
  }
  LoadExtensions();
  if (count) *count = GetCount();
  return entries_.data();
}

// The first match wins. Several save rows share an extension, so with the tables' own extensions
// ".tif" in the bilevel single-page list gives type 3.
int CImageFilter::FindExtension(std::string_view path) const {
  const std::string_view extension = PathExtension(path);
  if (extension.empty()) return -1;
  for (int i = 0; i < GetCount(); ++i)
    if (EqualNoCase(entries_[i].extension, extension)) return i;
  return -1;
}

int CImageFilter::GetTypeFromPath(std::string_view path) const {
  const int index = FindExtension(path);
  return index < 0 ? -1 : entries_[index].type;
}

// The text is stored as given and should start with a dot, since FindExtension compares it with
// extensions that include theirs. It stays in memory until SaveExtensions.
void CImageFilter::SetExtension(int index, std::string_view extension) {
  if (index < 0 || index >= GetCount()) return;
  entries_[index].extension = std::string(extension);
}

// Also drops the folder: with the default extension, "scans/page.bmp" and type 3 give "page.TIF",
// while "scans/page.tif" gives "page.tif". A name without an extension gets one added. If the type
// is not in the list, the name keeps even its folder.
void CImageFilter::ChangeExtension(std::string& fileName, int type) const {
  for (const ImageFilterEntry& entry : entries_) {
    if (entry.type != type) continue;
    const size_t slash = fileName.find_last_of('/');
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::string_view extension = PathExtension(name);
    // The type's extension typed in another case stays as typed: on a file system that tells
    // cases apart it names another file, the one the user asked for.
    if (EqualNoCase(extension, entry.extension)) {
      fileName = name;
      return;
    }
    name.resize(name.size() - extension.size());
    fileName = name + entry.extension;
    return;
  }
}

bool CImageFilter::IsTiffType(int type) {
  return (type >= 3 && type <= 6) || (type >= 10 && type <= 25) || (type >= 35 && type <= 38);
}

// A type is lsb when asking for its lsb variant gives the type itself: 6 gives 6, but 5 gives 6 as
// well and so is not.
bool CImageFilter::IsLsbTiffType(int type) { return IsTiffType(type) && GetByteOrderVariant(TRUE, type) == type; }

// The list depends on kind, so a type that kind cannot be saved as leaves the name unchanged, such
// as type 33 for a bilevel image.
std::string CImageFilter::WithExtensionOf(std::string name, int type, int kind) {
  CImageFilter list;
  int count = 0;
  list.BuildList(0, &count, kind, IsMultiPageType(type), FALSE);
  list.ChangeExtension(name, type);
  return name;
}

// BuildList divides the save rows by this list, so a new multi-page type has to be entered here
// too.
bool CImageFilter::IsMultiPageType(int type) {
  switch (type) {
    case 10: case 11: case 12: case 13: case 16: case 17: case 20: case 21: case 24: case 25: case 37: case 38:
      return true;
    default:
      return false;
  }
}

// The number is the profile key LoadExtensions reads, so types of one group take the same setting:
// 0 and 34 both read "0", 26 and 27 both read "26".
int CImageFilter::GetExtensionGroup(int type) {
  if (type == 0 || type == 34) return 0;
  if ((type >= 3 && type <= 6) || (type >= 10 && type <= 25)) return 3;
  if (type == 26 || type == 27) return 26;
  return type;
}

void CImageFilter::LoadExtensions() {
  const plat::Profile& profile = AppProfile();
  for (ImageFilterEntry& entry : entries_) {
    // The profile's values carry no dot, so it is taken off for the default and put back on the
    // result. Without a setting the extension stays as it was.
    const std::string current = entry.extension.size() > 0 && entry.extension[0] == '.' ? entry.extension.substr(1)
                                                                                           : entry.extension;
    entry.extension = "." + profile.GetString(kProfileSection, std::to_string(GetExtensionGroup(entry.type)), current);
  }
}

bool CImageFilter::SaveExtensions() const {
  plat::Profile& profile = AppProfile();
  profile.BeginBatch();
  for (const ImageFilterEntry& entry : entries_) {
    // starts_with gives 0 or 1, used as the offset: ".TIF" is written as "TIF", and "TIF" stays
    // whole.
    const std::string_view extension = std::string_view(entry.extension).substr(entry.extension.starts_with('.'));
    profile.WriteString(kProfileSection, std::to_string(entry.type), extension);
  }
  return profile.EndBatch();
}

std::string CImageFilter::GetFormatName(int type) {
  const ImageFileTypeRow* row = SaveRowOf(type);
  return row ? std::string(plat::LoadText(row->formatName)) : std::string();
}

// Type 5, for example, finds row 625 and loads text 722; its format name is text 703.
std::string CImageFilter::GetCompressionName(int type) {
  const ImageFileTypeRow* row = SaveRowOf(type);
  return row ? std::string(plat::LoadText(row->compressionName)) : std::string();
}

// Either type of a pair may be passed: 5 and 6 both give 6 for lsb and 5 otherwise. A type outside
// the pairs falls back to 4 or 3.
int CImageFilter::GetByteOrderVariant(BOOL lsb, int type) {
  for (const auto& pair : kTwins)
    if (type == pair[0] || type == pair[1]) return lsb ? pair[1] : pair[0];
  return lsb ? 4 : 3;
}

std::vector<std::pair<std::string, std::string>> CImageFilter::GetFilterPairs() const {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const ImageFilterEntry& entry : entries_) pairs.emplace_back(entry.description, "*" + entry.extension);
  return pairs;
}

}  // namespace kelda
