#pragma once
// The standard dialogs behind a seam: choosing files, a colour, a folder. The desktop's are Qt's
// (a non-native file dialog, so that an extra panel and its hooks work everywhere); tests install
// scripted ones.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

namespace ui {

struct DialogTemplate;
class Dialog;
class Window;

struct FileFilter {
  std::string description;  // "TIFF ファイル"
  std::string patterns;     // "*.tif;*.tiff"
};

// Control id of a file dialog's name box.
inline constexpr uint32_t kFileNameBox = 1152;

struct FileRequest {
  bool save = false;
  std::string title;
  std::vector<FileFilter> filters;
  int filterIndex = 0;  // in and out
  std::string defaultExtension;
  std::string folder;
  std::string fileName;  // initial name
  bool multiple = false;
  bool overwritePrompt = true;
  bool fileMustExist = true;
  // An extra panel below the dialog's own controls, with its hooks.
  Dialog* panel = nullptr;
  std::function<void(Dialog& panel)> onInit;
  std::function<void(Dialog& panel, const std::string& path)> onSelectionChange;
  // The user chose another filter (0-based), with or without a panel. `fileName` is the text of
  // the name box (control 1152) as typed; the hook may rewrite it, and defaultExtension, and the
  // dialog shows the new name at once.
  std::function<void(int filterIndex, std::string& fileName)> onTypeChange;
  Window* owner = nullptr;
  // Out: the chosen paths (one unless multiple).
  std::vector<std::string> paths;
};

struct ColorRequest {
  COLORREF color = 0;  // in and out
  std::array<COLORREF, 16> custom{};  // in and out
  bool fullOpen = false;
  Window* owner = nullptr;
};

struct FolderRequest {
  std::string title;
  std::string folder;  // in and out
  Window* owner = nullptr;
};

class StandardDialogs {
 public:
  virtual ~StandardDialogs() = default;
  // False when cancelled.
  virtual bool ChooseFile(FileRequest& request) = 0;
  virtual bool ChooseColor(ColorRequest& request) = 0;
  virtual bool ChooseFolder(FolderRequest& request) = 0;
};

// A filter string of the string tables, "description|patterns|description|patterns||", as the
// file dialog's filters (blanks in the patterns dropped).
std::vector<FileFilter> ParseFileFilters(std::string_view text);

// The desktop's unless one is installed; SetStandardDialogs(nullptr) restores it.
StandardDialogs& CurrentStandardDialogs();
void SetStandardDialogs(StandardDialogs* dialogs);

// The help viewer behind a seam: topics of the program's help and control help by context id.
class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  virtual bool ShowTopic(uint32_t contextId) = 0;
  // A small pop-up under the control.
  virtual bool ShowControlHelp(Window& control, uint32_t contextId) = 0;
};
// A viewer that shows nothing (and says so) unless one is installed.
HelpViewer& CurrentHelpViewer();
void SetHelpViewer(HelpViewer* viewer);

}  // namespace ui
