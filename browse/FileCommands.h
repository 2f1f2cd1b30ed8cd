#pragma once
// The file commands of the browser's panes over a list of files, shared by the thumbnail pane
// and the search result list: copy and move into a picked folder, delete to the trash, a new
// name, the file's information, opening, the external tools, printing and the page setup.

#include <optional>
#include <string>
#include <vector>

#include "platform/shell/FileOperations.h"

namespace ui {
class CommandState;
class View;
class Window;
}  // namespace ui

namespace browse {

class CBrowseDoc;
class CThumbnail;

// Copies or moves the files into a folder the user picks, starting at the options' copy or move
// folder (which keeps the choice). Nullopt when the picker was cancelled.
std::optional<plat::FileOperationResult> TransferFiles(const std::vector<std::string>& paths, bool move,
                                                       ui::Window* owner);
plat::FileOperationResult TrashFiles(const std::vector<std::string>& paths);
// The file's new name in its folder (never replacing a file): the new path, or nullopt after
// message 1179. The same name gives the path unchanged.
std::optional<std::string> RenameFileTo(const std::string& path, const std::string& newName);
// The new name asked with dialog 6300 first; nullopt also when it was cancelled.
std::optional<std::string> AskAndRenameFile(const std::string& path, ui::Window* owner);
// Message 1178 when the file's information cannot be read.
void ShowFileInformation(const std::string& path);
void OpenFiles(const std::vector<std::string>& paths);
// Tool `tool` (0-based) of the options on the file; message 1256 when it cannot start.
void StartTool(int tool, const std::string& firstPath);
// A tool place's update (35001-35010): the configured tool's name, enabled when asked and the
// place has a tool.
void UpdateToolState(ui::CommandState& state, bool enable);
// The document's entries, in the order given, each through the print dialog's settings of the
// first (stopped by Cancel, Escape or a page that cannot be read).
void PrintEntries(CBrowseDoc& doc, const std::vector<int>& entries, ui::View* owner);
// The page setup over the entry's thumbnail; its print button posts the print command.
void RunEntryPageSetup(CThumbnail& entry, ui::Window* owner);

}  // namespace browse
