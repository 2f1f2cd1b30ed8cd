#pragma once
// The application profile: the per-user settings of a program, in named sections of typed
// values as the registry holds them. A name holds one value of one type (int, string or binary);
// a read of another type than the stored one gives the caller's default, as does a missing
// value. Stored as an INI file, $XDG_CONFIG_HOME/<key>/<program>.ini (else ~/.config/...), in
// which every value carries its type ("int:5", "str:text", "hex:0A1B") and the characters that
// would break a line are written as %XX, so that any name and any text round-trip.
//
// Each write replaces the file whole (its folder is created when missing); a failed write
// returns false and leaves the old file. Inside a batch, writes go to memory and the file is
// written once, when the outermost batch ends.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/IniFile.h"

namespace plat {

class Profile {
 public:
  // The profile of `program` under the registry key `key` (e.g. "Veltrane").
  Profile(std::string_view key, std::string_view program);
  // The profile kept in `file`.
  explicit Profile(std::filesystem::path file);
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // Where the profile of `program` under `key` lives.
  static std::filesystem::path DefaultPath(std::string_view key, std::string_view program);
  const std::filesystem::path& Path() const { return path_; }

  int GetInt(std::string_view section, std::string_view name, int def) const;
  std::string GetString(std::string_view section, std::string_view name, std::string_view def) const;
  // Empty when the value is missing or not binary.
  std::optional<std::vector<uint8_t>> GetBinary(std::string_view section, std::string_view name) const;

  bool WriteInt(std::string_view section, std::string_view name, int value);
  bool WriteString(std::string_view section, std::string_view name, std::string_view value);
  bool WriteBinary(std::string_view section, std::string_view name, std::span<const uint8_t> value);
  // Deleting what is not there succeeds.
  bool DeleteValue(std::string_view section, std::string_view name);
  bool DeleteSection(std::string_view section);

  // Value names of a section and section names, in the order they were first written.
  std::vector<std::string> ValueNames(std::string_view section) const;
  std::vector<std::string> SectionNames() const;

  // Batches nest; EndBatch of the outermost one writes the file and reports whether every write
  // of the batch reached it.
  void BeginBatch();
  bool EndBatch();

  class Batch {
   public:
    explicit Batch(Profile& profile) : profile_(profile) { profile_.BeginBatch(); }
    ~Batch() { profile_.EndBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Profile& profile_;
  };

 private:
  std::optional<std::string> FindRaw(std::string_view section, std::string_view name) const;
  bool Store(std::string_view section, std::string_view name, const std::string& value);
  template <typename F>
  bool Update(F&& change);
  // False when the file is there but cannot be read.
  bool Load(IniFile& ini) const;
  bool Save(const IniFile& ini);

  std::filesystem::path path_;
  int batchDepth_ = 0;
  IniFile pending_;
  bool pendingLoaded_ = false;
  bool pendingDirty_ = false;
  bool pendingFailed_ = false;
};

}  // namespace plat
