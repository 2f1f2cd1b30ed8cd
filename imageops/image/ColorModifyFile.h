#pragma once
// Where the colour-change files live and which of them the scan settings offer.

#include <string>
#include <vector>

namespace imgops {

// The extensions of the three kinds of colour-change file; one layout for all.
inline constexpr const char kColorChangeExtension[] = ".QCM";
inline constexpr const char kColorExtractExtension[] = ".QCX";
inline constexpr const char kColorDeleteExtension[] = ".QCD";

struct ColorModifyFileName {
  std::string path;
  std::string title;  // the file name without its extension
};

// The data folder followed by "Color/".
std::string GetColorModifyFolder();

// The change files (".QCM" in any case, folders skipped) of `folder`, or of the colour-change
// folder when it is empty, sorted by file name; count is their number.
std::vector<ColorModifyFileName> EnumColorModifyFiles(int& count, const std::string& folder = {});

}  // namespace imgops
