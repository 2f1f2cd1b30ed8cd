/*
 * Reads and edits an INI file through two helpers: Read hands a parsed document to a lambda, and
 * Update lets a lambda edit one and stores the result. Outside a batch both start from the file on
 * each call. Between BeginBatch and its matching EndBatch both use the one document in pending_,
 * and only the outermost EndBatch writes it. Whether pending_ is set is what tells the helpers
 * which way to go.
 */
#include "platform/core/PrivateProfile.h"

#include <climits>
#include <cstdint>

#include "platform/core/AtomicFile.h"
#include "platform/core/IniFile.h"

namespace plat {

int ParseProfileInt(std::string_view text, int def) {
  text = IniFile::TrimBlanks(text);
  if (text.empty()) return def;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    magnitude = magnitude * 10 + (c - '0');
    // A magnitude of INT_MAX + 1 is let through so that -2147483648 comes out exact. Anything
    // larger stops here, long before int64_t could overflow, and is clamped below: 99999999999
    // stops at 9999999999 and gives INT_MAX.
    if (magnitude > static_cast<int64_t>(INT_MAX) + 1) break;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

struct PrivateProfile::Pending {
  IniFile ini;
  std::string unchanged;  // the text as this class would write it, at the batch's start
  bool failed = false;    // the file is there but cannot be read: it is never rewritten
};

PrivateProfile::PrivateProfile(std::filesystem::path file) : path_(std::move(file)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Pending to delete
// it. A batch still open is dropped unwritten.
PrivateProfile::~PrivateProfile() = default;
PrivateProfile::PrivateProfile(PrivateProfile&&) noexcept = default;
PrivateProfile& PrivateProfile::operator=(PrivateProfile&&) noexcept = default;

void PrivateProfile::BeginBatch() {
  if (batchDepth_++ > 0) return;
  pending_ = std::make_unique<Pending>();
  std::string text;
  const ReadStatus status = ReadFileContents(path_, text);
  // After a failed read the document stays empty, so reads in the batch give defaults while Update
  // refuses each change.
  pending_->failed = status == ReadStatus::kFailed;
  if (status == ReadStatus::kOk) pending_->ini = IniFile::Parse(text);
  pending_->unchanged = pending_->ini.Serialize();
}

bool PrivateProfile::EndBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0) return true;
  // Taken out of pending_ first, so that later calls go to the file again even when this write
  // fails.
  std::unique_ptr<Pending> pending = std::move(pending_);
  if (pending->failed) return false;
  const std::string after = pending->ini.Serialize();
  return after == pending->unchanged || ReplaceFileContents(path_, after);
}

template <typename F>
auto PrivateProfile::Read(F&& read) const {
  // What the lambda returns must own its data: outside a batch the document is a temporary that is
  // gone once Read returns.
  if (pending_) return read(pending_->ini);
  std::string text;
  if (ReadFileContents(path_, text) != ReadStatus::kOk) return read(IniFile{});
  return read(IniFile::Parse(text));
}

template <typename F>
bool PrivateProfile::Update(F&& change) {
  if (pending_) {
    // True here means only that the copy was changed; whether it reaches the disk is for EndBatch
    // to report.
    return !pending_->failed && change(pending_->ini);
  }
  std::string before;
  ReadStatus status = ReadFileContents(path_, before);
  // Rewriting a file that is there but unreadable would destroy it.
  if (status == ReadStatus::kFailed) return false;
  IniFile ini = IniFile::Parse(before);
  // Compared with the text as this class would write it, so that a change that changes nothing
  // leaves even an unusually laid-out file alone.
  std::string unchanged = ini.Serialize();
  if (!change(ini)) return false;
  std::string after = ini.Serialize();
  if (after == unchanged) return true;
  return ReplaceFileContents(path_, after);
}

std::string PrivateProfile::GetString(std::string_view section, std::string_view key, std::string_view def) const {
  std::optional<std::string> value = Read([&](const IniFile& ini) { return ini.Find(section, key); });
  return value ? *value : std::string(def);
}

int PrivateProfile::GetInt(std::string_view section, std::string_view key, int def) const {
  std::optional<std::string> value = Read([&](const IniFile& ini) { return ini.Find(section, key); });
  return value ? ParseProfileInt(*value, def) : def;
}

bool PrivateProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  return Update([&](IniFile& ini) { return ini.Set(section, key, value); });
}

bool PrivateProfile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool PrivateProfile::DeleteKey(std::string_view section, std::string_view key) {
  return Update([&](IniFile& ini) {
    ini.RemoveKey(section, key);
    return true;
  });
}

bool PrivateProfile::DeleteSection(std::string_view section) {
  return Update([&](IniFile& ini) {
    ini.RemoveSection(section);
    return true;
  });
}

std::vector<std::string> PrivateProfile::KeyNames(std::string_view section) const {
  return Read([&](const IniFile& ini) { return ini.KeyNames(section); });
}

std::vector<std::string> PrivateProfile::SectionNames() const {
  return Read([](const IniFile& ini) { return ini.SectionNames(); });
}

}  // namespace plat
