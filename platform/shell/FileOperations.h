#pragma once
// File operations the programs ask of the shell, without a window system.

#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// Renames a file or folder, never replacing an existing target: false (with errno's text in
// *error when given) when the target exists or the rename fails; nothing then changes.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

// What a copy, move or delete asks and tells while it runs: the caller's questions, progress
// and error messages.
class FileOperationPrompts {
 public:
  enum class Reply { Yes, No, Cancel };
  virtual ~FileOperationPrompts() = default;
  // The target exists: Yes replaces it, No skips the file, Cancel stops the operation.
  virtual Reply AskReplace(const std::string& target) = 0;
  // Once before a delete: false keeps every file.
  virtual bool ConfirmDelete(size_t count) = 0;
  // The trash cannot take the file: true deletes it for good.
  virtual bool AskDeleteForGood(const std::string& path) = 0;
  // Before each file (done of total); false stops the operation (the user's Escape).
  virtual bool Progress(size_t done, size_t total, const std::string& path) = 0;
  // One file failed; the operation goes on with the next.
  virtual void Failed(const std::string& path, const std::string& reason) = 0;
};

enum class FileOperationResult { Done, Stopped, Failed };

// Copies or moves files into a folder, keeping their names and times. An existing name asks;
// a file onto itself is skipped; a move across file systems copies, then deletes the source. A
// file is written under a temporary name and takes its own only when complete.
FileOperationResult CopyFiles(const std::vector<std::string>& files, const std::string& folder,
                              FileOperationPrompts& prompts);
FileOperationResult MoveFiles(const std::vector<std::string>& files, const std::string& folder,
                              FileOperationPrompts& prompts);
// Moves files into the user's desktop trash (with the record that restores them) after one
// confirmation.
FileOperationResult DeleteToTrash(const std::vector<std::string>& files, FileOperationPrompts& prompts);

// The user's trash folder: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string UserTrashFolder();

}  // namespace plat
