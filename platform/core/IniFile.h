#pragma once
// An INI document in memory, as the private-profile functions of Windows see one: sections and
// keys found without regard to ASCII case, key and value trimmed of blanks, a value in matching
// quotes taken without them, ';' starting a comment line. Every line of the text is kept in its
// order, including comments and lines that mean nothing here, so that rewriting a file after a
// change loses nothing of what its author put there. Text is taken as bytes: UTF-8 passes through
// unchanged and only ASCII letters fold.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

class IniFile {
 public:
  IniFile() = default;

  // Never fails: a line that is neither blank, comment, section header nor "key=value" is kept
  // as it stands and ignored for lookups, as are keys before the first section.
  static IniFile Parse(std::string_view text);
  // The document as text: unchanged lines as they were read, with the line ending of the
  // original text (LF for a new document) and its byte-order mark, if it had one.
  std::string Serialize() const;

  // The value of the first key of that name in the first section of that name that holds it.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;

  // Sets the key's value, changing its first line in place or adding the key after the last key
  // of the section (the section is appended when missing). False, with nothing changed, for a
  // name that would not read back as given (empty, a line break, '=' in a key, ']' in a section
  // name, a key starting with '[' or ';') or a value with a line break. Values with blanks at
  // either end, or in matching quotes, are written in double quotes so that they read back whole.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every line of that key in every section of that name; true when one went.
  bool RemoveKey(std::string_view section, std::string_view key);
  // Removes every section of that name with all its lines; true when one went.
  bool RemoveSection(std::string_view section);

  // Key names of the section in file order, each once (first spelling kept).
  std::vector<std::string> KeyNames(std::string_view section) const;
  // Section names in file order, each once (first spelling kept).
  std::vector<std::string> SectionNames() const;

  // ASCII-only case-insensitive equality, the comparison used for every name.
  static bool NamesEqual(std::string_view a, std::string_view b);
  static std::string_view TrimBlanks(std::string_view s);

 private:
  enum class Kind { kOther, kSection, kKey };
  struct Line {
    std::string text;  // the line as read or written, without its line ending
    Kind kind = Kind::kOther;
    std::string name;   // section name or key name, trimmed
    std::string value;  // key value, trimmed and unquoted
  };

  static Line ParseLine(std::string_view text);
  static Line KeyLine(std::string_view key, std::string_view value);
  // Index range [begin, end) of the lines that belong to the section header at `header`.
  std::size_t SectionEnd(std::size_t header) const;
  template <typename F>
  void ForEachKeyOf(std::string_view section, F&& f) const;

  // The first key line of each section and key name (folded), so that a lookup in a huge file
  // costs no scan. Built on the first lookup; kept through changes of a value in place, dropped
  // when lines come or go.
  struct IndexEntry {
    std::size_t header;  // the line of the key's section header
    std::size_t line;
  };
  static uint64_t NameHash(std::string_view section, std::string_view key);
  std::optional<std::size_t> IndexedKey(std::string_view section, std::string_view key) const;
  void DropIndex() {
    index_.clear();
    indexed_ = false;
  }

  std::vector<Line> lines_;
  std::string eol_ = "\n";
  bool bom_ = false;
  mutable std::unordered_multimap<uint64_t, IndexEntry> index_;
  mutable bool indexed_ = false;
};

}  // namespace plat
