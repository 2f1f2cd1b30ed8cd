/*
 * Splits the palette's path into folder, name and extension, lets the operator change folder and
 * name in a modal dialog, and writes the entries under the result. The extension is cut off before
 * the dialog and appended again after it. The path is assigned last, after the write has
 * succeeded.
 */
#include "imagecmd/PaletteSave.h"

#include <filesystem>
#include <system_error>

#include "frame/NameDialogs.h"
#include "image/PaletteFile.h"
#include "imagecmd/ImageCmdStrings.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kIdsCannotWrite = 1124;
constexpr uint32_t kIdsNoPaletteFolder = 1263;

}  // namespace

BOOL SavePaletteAs(ui::Window* owner, std::string& path, const RGBQUAD* palette) {
  img::CPaletteFile file;
  std::string start = path;
  if (start.empty()) file.GetDefaultPath(start);
  // The slash stays with the folder and the dot with the extension, so the parts join again by
  // plain concatenation: "/a/b.c.pal" becomes "/a/", "b.c" and ".pal".
  const size_t slash = start.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : start.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? start : start.substr(slash + 1);
  std::string extension;
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) {
    extension = name.substr(dot);
    name.resize(dot);
  }

  CRenameDialog dialog(owner);
  dialog.m_strFolder = folder;
  dialog.m_strName = name;
  dialog.m_strExtension = extension;
  dialog.m_bRenameMode = FALSE;
  if (dialog.DoModal() != ui::IDOK) return FALSE;

  // The dialog may have moved to another folder.
  std::string target = dialog.m_strFolder;
  if (!target.empty() && target.back() != '/') target += '/';
  std::error_code ec;
  if (!target.empty() && !fs::exists(target, ec)) fs::create_directories(target, ec);
  // The error of a failed creation is tested before is_directory overwrites it.
  if (!target.empty() && (ec || !fs::is_directory(target, ec))) {
    ui::MessageBox(ImageCmdText(kIdsNoPaletteFolder), ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  target += dialog.m_strName + extension;
  if (!file.Write(target, palette, img::CPaletteFile::kEntries)) {
    ui::MessageBox(ImageCmdText(kIdsCannotWrite), ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  path = target;
  return TRUE;
}

}  // namespace kelda
