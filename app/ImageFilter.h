#pragma once
// The file types the program offers and recognises: an ordered list built from the static save
// and read tables for an image kind and page mode, extensions matched by path, the per-family
// extension overrides of the profile, format and compression names, byte-order twins.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Types.h"

namespace kelda {

struct ImageFileTypeRow {
  uint32_t description;  // string id
  char extension[4];     // upper case, no dot
  int32_t type;          // file type code of the filters
  uint32_t formatName;   // string id
  uint32_t compressionName;  // string id
};

struct ImageFilterEntry {
  std::string description;
  std::string extension;  // with the dot: ".TIF"
  int type = 0;
};

class CImageFilter {
 public:
  // Image kinds.
  enum : int { kBilevel = 0, kGrey = 1, kPalette = 2, kColor = 4 };
  static constexpr const char* kProfileSection = "Option\\File";

  // The single-page list for bilevel images.
  CImageFilter();
  // Nonzero: the read families; zero: as the default constructor.
  explicit CImageFilter(int readMode);
  virtual ~CImageFilter();

  // Drops the list and builds another: the TIFF-only pair when asked, else the read families in
  // read mode, else the save types of `kind` for the page mode; extensions from the profile.
  // Stores the entry count and returns the entries (owned by the list).
  const ImageFilterEntry* BuildList(int readMode, int* count, int kind, BOOL multiPage, BOOL tiffOnly);

  // Type of the first entry whose extension is the path's (any case); -1 when none is.
  int GetTypeFromPath(std::string_view path) const;
  // Index of that entry; -1 when none is.
  int FindExtension(std::string_view path) const;
  // Ignored for an index outside the list.
  void SetExtension(int index, std::string_view extension);
  // Gives the file name (folders dropped) the extension of the first entry of that type; left
  // unchanged when no entry has it, or when it has that extension already in any case.
  void ChangeExtension(std::string& fileName, int type) const;
  void LoadExtensions();
  // Meant for the read families, whose types are the family codes.
  bool SaveExtensions() const;

  // From the save table; empty for a type that has no row.
  static std::string GetFormatName(int type);
  static std::string GetCompressionName(int type);
  // The TIFF type of the same compression and page mode in the byte order asked for; 4 (LSB)
  // or 3 (MSB) for a type that is not one of the twelve pairs.
  static int GetByteOrderVariant(BOOL lsb, int type);
  // The multi-page TIFF types, the only ones of the multi-page lists.
  static bool IsMultiPageType(int type);
  // Every TIFF type (3 to 6, 10 to 25, 35 to 38), and those of them in LSB byte order.
  static bool IsTiffType(int type);
  static bool IsLsbTiffType(int type);
  // The name with the extension of `type` from the list of the image kind in that type's page
  // mode; unchanged when the list has no such type.
  static std::string WithExtensionOf(std::string name, int type, int kind);
  // The family whose profile value gives the type its extension.
  static int GetExtensionGroup(int type);

  // The file dialog's filter: per entry its description and "*" with its extension.
  std::vector<std::pair<std::string, std::string>> GetFilterPairs() const;

  int GetCount() const { return static_cast<int>(entries_.size()); }
  const ImageFilterEntry& GetEntry(int index) const { return entries_.at(static_cast<size_t>(index)); }
  const std::vector<ImageFilterEntry>& Entries() const { return entries_; }

  static const ImageFileTypeRow kSaveTypes[34];
  static const ImageFileTypeRow kReadTypes[8];
  static const ImageFileTypeRow kTiffOnlyTypes[2];

 private:
  void Append(const ImageFileTypeRow& row);

  std::vector<ImageFilterEntry> entries_;
};

}  // namespace kelda
