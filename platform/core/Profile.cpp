/*
 * Encodes typed settings as tagged, escaped text in an INI document and decodes them again. Reads
 * fetch the raw text through FindRaw, and Tagged strips the type tag or rejects the value. Writes
 * add the tag and pass through Store and Update, which change either the open batch's copy in
 * memory or a fresh parse of the file that is saved at once. Names are escaped on the way in and
 * unescaped when listed. Outside a batch nothing is cached, so each read sees the file as it then
 * is.
 */
#include "platform/core/Profile.h"

#include <stdlib.h>

#include <charconv>
#include <system_error>

#include "platform/core/AtomicFile.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/TempFile.h"

namespace plat {
namespace {

constexpr std::string_view kIntTag = "int:";
constexpr std::string_view kStringTag = "str:";
constexpr std::string_view kBinaryTag = "hex:";
constexpr char kHex[] = "0123456789ABCDEF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendEscaped(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// The parameter must be unsigned: as a signed char, UTF-8 bytes from 0x80 up would be negative,
// fall below 0x20 and be escaped.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Writes each byte for which needsEscape(index) holds as %XX.
template <typename F>
std::string Escape(std::string_view text, F&& needsEscape) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (needsEscape(i)) {
      AppendEscaped(out, static_cast<unsigned char>(text[i]));
    } else {
      out += text[i];
    }
  }
  return out;
}

// What the INI line cannot carry as it is: the escape itself, line breaks and other controls,
// blanks at either end (trimmed), '=' (ends a key), ']' (ends a section name) and a leading '['
// or ';' (a header or a comment). Anything else, backslashes and UTF-8 included, stays readable.
std::string EscapeName(std::string_view name) {
  return Escape(name, [name](std::size_t i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // A one-character name is at both edges. Inner blanks stay, so " a b" becomes "%20a b".
    bool atEdge = i == 0 || i + 1 == name.size();
    return c == '%' || c == '=' || c == ']' || IsControl(c) || (atEdge && IsBlank(name[i])) ||
           (i == 0 && (c == '[' || c == ';'));
  });
}

// A value follows its type tag, so only its end can be trimmed, and quotes never enclose it.
std::string EscapeValue(std::string_view value) {
  return Escape(value, [value](std::size_t i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    // Escaping '%' itself keeps text that looks like an escape intact: "%41" is stored as "%2541"
    // and reads back as "%41".
    return c == '%' || IsControl(c) || (i + 1 == value.size() && IsBlank(value[i]));
  });
}

// A '%' not followed by two hex digits (a hand-edited file) stands for itself.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      // Together with the loop's own step this passes the whole escape, so a decoded '%' is never
      // taken as the start of another one.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The text after the type tag, when the value carries that tag.
std::optional<std::string_view> Tagged(const std::optional<std::string>& raw, std::string_view tag) {
  // substr cuts its count to what is there, so a value shorter than the tag is compared whole
  // instead of being read past its end.
  if (!raw || !IniFile::NamesEqual(std::string_view(*raw).substr(0, tag.size()), tag)) return std::nullopt;
  // The view points into `raw`, which the caller must keep alive while using it.
  return std::string_view(*raw).substr(tag.size());
}
// Keeps an rvalue from binding to the view above.
std::optional<std::string_view> Tagged(std::optional<std::string>&& raw, std::string_view tag) = delete;


}  // namespace

Profile::Profile(std::string_view key, std::string_view program) : path_(DefaultPath(key, program)) {}

Profile::Profile(std::filesystem::path file) : path_(std::move(file)) {}

// Saves what open batches still hold. The result of EndBatch is dropped here, so a caller who must
// know of a failed save has to end the batch itself.
Profile::~Profile() {
  while (batchDepth_ > 0) EndBatch();
}

std::filesystem::path Profile::DefaultPath(std::string_view key, std::string_view program) {
  std::filesystem::path config = ConfigFolder();
  // Without a home, settings still never land in the current folder.
  if (config.empty()) config = TempFolder() / ".config";
  return config / std::string(key) / (std::string(program) + ".ini");
}

// Replaces `ini` even when it returns false. Pure reads ignore the result; Update and BeginBatch
// need it, because they may write the document back over the file.
bool Profile::Load(IniFile& ini) const {
  std::string text;
  ReadStatus status = ReadFileContents(path_, text);
  ini = IniFile::Parse(text);
  return status != ReadStatus::kFailed;
}

bool Profile::Save(const IniFile& ini) {
  std::error_code ec;
  std::filesystem::path folder = path_.parent_path();
  // The return value is no use as a test, since it is also false when the folder already exists;
  // only `ec` tells of a failure.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  return ReplaceFileContents(path_, ini.Serialize());
}

std::optional<std::string> Profile::FindRaw(std::string_view section, std::string_view name) const {
  // Inside a batch the copy in memory answers, so a read sees writes that have not reached the
  // file yet.
  if (batchDepth_ > 0 && pendingLoaded_) return pending_.Find(EscapeName(section), EscapeName(name));
  IniFile ini;
  Load(ini);
  return ini.Find(EscapeName(section), EscapeName(name));
}

// Runs `change` on the batch's copy or on a fresh parse of the file. `change` returns whether
// there is something to save; its false is not an error, and Update then returns true without
// writing.
template <typename F>
bool Profile::Update(F&& change) {
  if (batchDepth_ > 0) {
    // The copy does not stand for the file when loading it failed, so the whole batch refuses
    // changes.
    if (pendingFailed_) return false;
    if (change(pending_)) pendingDirty_ = true;
    return true;
  }
  IniFile ini;
  // Rewriting a file that is there but unreadable would destroy it.
  if (!Load(ini)) return false;
  if (!change(ini)) return true;
  return Save(ini);
}

bool Profile::Store(std::string_view section, std::string_view name, const std::string& value) {
  std::string s = EscapeName(section);
  std::string n = EscapeName(name);
  // Escaping never shortens a name, so these are empty only when the caller's names were.
  if (s.empty() || n.empty()) return false;
  return Update([&](IniFile& ini) {
    std::optional<std::string> old = ini.Find(s, n);
    // Compares the encoded text, tag included: writing the int 5 over "int:5" leaves the file
    // alone, while over "str:5" it changes the type and is saved.
    if (old && *old == value) return false;
    return ini.Set(s, n, value);
  });
}

int Profile::GetInt(std::string_view section, std::string_view name, int def) const {
  std::optional<std::string> raw = FindRaw(section, name);
  std::optional<std::string_view> text = Tagged(raw, kIntTag);
  if (!text) return def;
  // Stored as a 32-bit DWORD: either spelling of the same bits reads back.
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The number must fill the whole text, so "int:5x" and a bare "int:" give the default.
  if (ec != std::errc() || end != text->data() + text->size()) return def;
  if (value < INT32_MIN || value > UINT32_MAX) return def;
  // 4294967295 and -1 both come out as -1, while 4294967296 has already been turned down by the
  // range check.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string Profile::GetString(std::string_view section, std::string_view name, std::string_view def) const {
  std::optional<std::string> raw = FindRaw(section, name);
  std::optional<std::string_view> text = Tagged(raw, kStringTag);
  return text ? Unescape(*text) : std::string(def);
}

std::optional<std::vector<uint8_t>> Profile::GetBinary(std::string_view section, std::string_view name) const {
  std::optional<std::string> raw = FindRaw(section, name);
  std::optional<std::string_view> text = Tagged(raw, kBinaryTag);
  // An odd number of digits rejects the value, but "hex:" with nothing after it is a valid empty
  // array, not a missing one.
  if (!text || text->size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(text->size() / 2);
  for (std::size_t i = 0; i < text->size(); i += 2) {
    int hi = HexDigit((*text)[i]);
    int lo = HexDigit((*text)[i + 1]);
    // One bad digit discards the bytes decoded so far; the caller never gets part of a value.
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

bool Profile::WriteInt(std::string_view section, std::string_view name, int value) {
  return Store(section, name, std::string(kIntTag) + std::to_string(value));
}

bool Profile::WriteString(std::string_view section, std::string_view name, std::string_view value) {
  return Store(section, name, std::string(kStringTag) + EscapeValue(value));
}

bool Profile::WriteBinary(std::string_view section, std::string_view name, std::span<const uint8_t> value) {
  std::string text(kBinaryTag);
  text.reserve(text.size() + value.size() * 2);
  for (uint8_t b : value) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return Store(section, name, text);
}

bool Profile::DeleteValue(std::string_view section, std::string_view name) {
  std::string s = EscapeName(section);
  std::string n = EscapeName(name);
  // When RemoveKey reports nothing removed, Update skips the save and still succeeds.
  return Update([&](IniFile& ini) { return ini.RemoveKey(s, n); });
}

bool Profile::DeleteSection(std::string_view section) {
  std::string s = EscapeName(section);
  return Update([&](IniFile& ini) { return ini.RemoveSection(s); });
}

std::vector<std::string> Profile::ValueNames(std::string_view section) const {
  std::vector<std::string> names;
  if (batchDepth_ > 0 && pendingLoaded_) {
    names = pending_.KeyNames(EscapeName(section));
  } else {
    IniFile ini;
    Load(ini);
    names = ini.KeyNames(EscapeName(section));
  }
  // Gives back the names as callers wrote them, so they can be passed to the other methods, which
  // escape them again.
  for (std::string& n : names) n = Unescape(n);
  return names;
}

std::vector<std::string> Profile::SectionNames() const {
  std::vector<std::string> names;
  if (batchDepth_ > 0 && pendingLoaded_) {
    names = pending_.SectionNames();
  } else {
    IniFile ini;
    Load(ini);
    names = ini.SectionNames();
  }
  for (std::string& n : names) n = Unescape(n);
  return names;
}

void Profile::BeginBatch() {
  // The depth grows even on this early return, so each nested BeginBatch needs its own EndBatch.
  // Only the outermost one reads the file.
  if (batchDepth_++ > 0) return;
  pendingFailed_ = !Load(pending_);
  pendingLoaded_ = true;
  pendingDirty_ = false;
}

bool Profile::EndBatch() {
  if (batchDepth_ == 0) return false;
  // An inner end saves nothing yet; its result tells only whether the batch could load the file.
  if (--batchDepth_ > 0) return !pendingFailed_;
  // A batch that changed nothing leaves the file untouched, yet one that failed to load reports
  // false even without writes.
  bool ok = !pendingFailed_ && (!pendingDirty_ || Save(pending_));
  // The copy is dropped even when Save failed: its changes are gone, and later reads go to the
  // file again.
  pending_ = IniFile{};
  pendingLoaded_ = false;
  pendingDirty_ = false;
  pendingFailed_ = false;
  return ok;
}

}  // namespace plat
