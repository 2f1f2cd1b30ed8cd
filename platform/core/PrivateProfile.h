#pragma once
// Private profile files: INI files read and written key by key, each call on the file as it is
// on disk at that moment. A file that is missing or cannot be read gives the defaults; a write
// creates the file and the section as needed and replaces the file whole, so a failed write
// leaves the old file as it was. The file's folder is not created.
//
// Inside a batch the file is read once when the batch begins, reads and writes go to that copy,
// and the file is written once, when the outermost batch ends.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class IniFile;

// The integer of a profile text as the profile's integer read takes it: blanks, an optional
// sign and the decimal digits that follow; no digits gives 0, an empty text `def`. Values beyond
// the int range are held at its ends.
int ParseProfileInt(std::string_view text, int def);

class PrivateProfile {
 public:
  explicit PrivateProfile(std::filesystem::path file);
  ~PrivateProfile();
  PrivateProfile(PrivateProfile&&) noexcept;
  PrivateProfile& operator=(PrivateProfile&&) noexcept;
  const std::filesystem::path& Path() const { return path_; }

  std::string GetString(std::string_view section, std::string_view key, std::string_view def) const;
  // A missing key or an empty value gives `def`.
  int GetInt(std::string_view section, std::string_view key, int def) const;

  // False when the file could not be written (or the name cannot be stored); nothing changed then.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // "%d" of the value.
  bool WriteInt(std::string_view section, std::string_view key, int value);
  // Deleting what is not there succeeds without touching the file.
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

  std::vector<std::string> KeyNames(std::string_view section) const;
  std::vector<std::string> SectionNames() const;

  // Batches nest; EndBatch of the outermost one writes the file (when anything changed) and
  // reports whether every write of the batch reached it.
  void BeginBatch();
  bool EndBatch();

 private:
  struct Pending;

  // Calls read(const IniFile&) with the batch's document, or with the file read now: a batch
  // hands its document over without a copy.
  template <typename F>
  auto Read(F&& read) const;
  // Reads the file, lets `change` edit it (false: refused) and writes it back when it changed.
  template <typename F>
  bool Update(F&& change);

  std::filesystem::path path_;
  int batchDepth_ = 0;
  std::unique_ptr<Pending> pending_;
};

}  // namespace plat
