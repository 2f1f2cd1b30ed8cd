/*
 * Turns a type code into the full path of the plug-in that serves it, for the dispatcher to load.
 * The dispatcher passes ModuleFolder's result on as the folder, and an empty string stands for
 * failure from either step.
 */
#include "filters/dispatcher/FilterLibrary.h"

#include <filesystem>

#include "filters/include/imgfilter.h"
#include "platform/core/KnownFolders.h"

namespace flt {

const char* FilterLibraryName(int type) {
  switch (type) {
    case FLT_TYPE_BMP:
    case FLT_TYPE_BMP_RLE8: return "imgfilter_bmp.so";
    case FLT_TYPE_RLC: return "imgfilter_rlc.so";
    case FLT_TYPE_IMG: return "imgfilter_img.so";
    case FLT_TYPE_CALS: return "imgfilter_cals.so";
    case FLT_TYPE_QTX: return "imgfilter_g4.so";
    case FLT_TYPE_PCX:
    case FLT_TYPE_DCX: return "imgfilter_pcx.so";
    case FLT_TYPE_SUN:
    case FLT_TYPE_SUN_RLE: return "imgfilter_sun.so";
    case FLT_TYPE_IGR:
    case FLT_TYPE_IGR_G4:
    case FLT_TYPE_IGR_RLE:
    case FLT_TYPE_IGR_RLE2: return "imgfilter_igr.so";
    case FLT_TYPE_JPEG: return "imgfilter_jpeg.so";
    case FLT_TYPE_PDF: return "imgfilter_pdf.so";
    default: return "imgfilter_tiff.so";
  }
}

std::string FilterLibraryPath(const std::string& folder, int type, size_t limit) {
  std::string path = folder + FilterLibraryName(type);
  // A bare name would send dlopen to the system's search path, so an empty folder gives no path;
  // >= leaves room for the terminating null.
  if (folder.empty() || path.size() >= limit) return {};
  return path;
}

std::string ModuleFolder(const void* address) {
  std::filesystem::path folder = plat::ModuleFolder(address);
  return folder.empty() ? std::string() : folder.string() + "/";
}

}  // namespace flt
