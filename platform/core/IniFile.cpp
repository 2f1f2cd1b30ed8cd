/*
 * Holds an INI document as a list of parsed lines and answers lookups and edits on that list.
 * Parse classifies each line through ParseLine, and Serialize joins the stored texts again, so an
 * edit must replace a line's text together with its name and value. Lookups of a key go through a
 * hash index of line numbers that IndexedKey builds on demand, so code that inserts or erases
 * lines must drop it. As const lookups may fill that index, threads sharing a document need a lock
 * around them.
 */
#include "platform/core/IniFile.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace plat {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool IsQuoted(std::string_view s) {
  return s.size() >= 2 && s.front() == s.back() && (s.front() == '"' || s.front() == '\'');
}

bool ValidSectionName(std::string_view name) {
  return !name.empty() && name.find(']') == std::string_view::npos && !HasLineBreak(name);
}

// Expects a trimmed name. A key "a=b" set to 1 would be read back by ParseLine as key "a" with the
// value "b=1".
bool ValidKeyName(std::string_view name) {
  return !name.empty() && name.front() != '[' && name.front() != ';' &&
         name.find('=') == std::string_view::npos && !HasLineBreak(name);
}

}  // namespace

bool IniFile::NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string_view IniFile::TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The line starts as kOther and gets its kind only once it is understood, so each early return
// yields a line that is kept but that no lookup finds.
IniFile::Line IniFile::ParseLine(std::string_view text) {
  Line line;
  line.text = text;
  std::string_view t = TrimBlanks(text);
  if (t.empty() || t.front() == ';') return line;
  if (t.front() == '[') {
    std::size_t close = t.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = Kind::kSection;
    // What follows the first ']' stays in the text only. "[ ]" is still a header, with an empty
    // name, and so ends the section before it.
    line.name = TrimBlanks(t.substr(1, close - 1));
    return line;
  }
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return line;
  std::string_view key = TrimBlanks(t.substr(0, eq));
  if (key.empty()) return line;
  std::string_view value = TrimBlanks(t.substr(eq + 1));
  // One pair comes off, after the trimming, so blanks inside the quotes survive; KeyLine counts on
  // this.
  if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
  line.kind = Kind::kKey;
  line.name = key;
  line.value = value;
  return line;
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  // Left in place, the mark would hide a section header on the first line.
  if (text.substr(0, kBom.size()) == kBom) {
    ini.bom_ = true;
    text.remove_prefix(kBom.size());
  }
  // The first line break decides for the whole document, so mixed endings come out uniform.
  std::size_t firstBreak = text.find('\n');
  if (firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r') ini.eol_ = "\r\n";
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Every CR before the break goes, so that a rewrite with the file's own line end is stable.
    while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    ini.lines_.push_back(ParseLine(raw));
  }
  return ini;
}

std::string IniFile::Serialize() const {
  std::size_t size = bom_ ? kBom.size() : 0;
  for (const Line& line : lines_) size += line.text.size() + eol_.size();
  std::string out;
  out.reserve(size);
  if (bom_) out += kBom;
  // The last line gets a line end too, even if the text read had none.
  for (const Line& line : lines_) {
    out += line.text;
    out += eol_;
  }
  return out;
}

std::size_t IniFile::SectionEnd(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::kSection) ++i;
  return i;
}

// Calls f(index) for every key line of every section named `section`, in file order, until f
// returns false.
template <typename F>
void IniFile::ForEachKeyOf(std::string_view section, F&& f) const {
  section = TrimBlanks(section);
  // An empty name would otherwise match headers such as "[]".
  if (section.empty()) return;
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::kSection) {
      inSection = NamesEqual(line.name, section);
    } else if (inSection && line.kind == Kind::kKey) {
      if (!f(i)) return;
    }
  }
}

// 64-bit FNV-1a over the folded names, so spellings that differ in ASCII case share a hash.
// Different names may share one as well, so a match has to be confirmed with NamesEqual.
uint64_t IniFile::NameHash(std::string_view section, std::string_view key) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](std::string_view text) {
    for (char c : text) h = (h ^ static_cast<unsigned char>(FoldAscii(c))) * 1099511628211ull;
  };
  mix(section);
  h = (h ^ 0x100) * 1099511628211ull;  // no byte: "ab"+"c" and "a"+"bc" differ
  mix(key);
  return h;
}

// The first key line of that name in the first section of that name that holds it: the first
// such line of the file.
std::optional<std::size_t> IniFile::IndexedKey(std::string_view section, std::string_view key) const {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  if (section.empty()) return std::nullopt;
  if (!indexed_) {
    index_.clear();
    index_.reserve(lines_.size());
    std::size_t header = 0;
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (line.kind == Kind::kSection) {
        header = i;
        inSection = !line.name.empty();
      } else if (inSection && line.kind == Kind::kKey) {
        index_.emplace(NameHash(lines_[header].name, line.name), IndexEntry{header, i});
      }
    }
    // Set last, so that a build broken off by an exception starts afresh on the next lookup.
    indexed_ = true;
  }
  std::optional<std::size_t> first;
  const auto [begin, end] = index_.equal_range(NameHash(section, key));
  for (auto it = begin; it != end; ++it) {
    const IndexEntry& e = it->second;
    if ((!first || e.line < *first) && NamesEqual(lines_[e.line].name, key) && NamesEqual(lines_[e.header].name, section))
      first = e.line;
  }
  return first;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const std::optional<std::size_t> line = IndexedKey(section, key);
  if (!line) return std::nullopt;
  return lines_[*line].value;
}

// Scans the headers because the index knows only sections that hold keys.
bool IniFile::HasSection(std::string_view section) const {
  section = TrimBlanks(section);
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& line) {
    return line.kind == Kind::kSection && !section.empty() && NamesEqual(line.name, section);
  });
}

IniFile::Line IniFile::KeyLine(std::string_view key, std::string_view value) {
  Line line;
  line.kind = Kind::kKey;
  line.name = key;
  line.value = value;
  // ParseLine strips one pair of quotes, so a value that has its own gets a second: "x" with its
  // quotes is written ""x"" and reads back as "x".
  bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
  line.text.reserve(key.size() + value.size() + 3);
  line.text += key;
  line.text += '=';
  if (quote) line.text += '"';
  line.text += value;
  if (quote) line.text += '"';
  return line;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  if (!ValidSectionName(section) || !ValidKeyName(key) || HasLineBreak(value)) return false;

  if (const std::optional<std::size_t> existing = IndexedKey(section, key)) {
    // The line stays where it is, and so does the index.
    Line& line = lines_[*existing];
    // Passing line.name keeps the file's spelling of the key. KeyLine returns a finished Line
    // before the assignment, so its view of that name is still valid while it is read.
    line = KeyLine(line.name, value);
    return true;
  }
  DropIndex();

  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::kSection || !NamesEqual(lines_[i].name, section)) continue;
    // The new line goes after the last key but before trailing comments and blanks: with the
    // header at 3, keys at 4 and 6 and the next header at 9, `at` ends as 7. Without keys it lands
    // right below the header.
    std::size_t at = i + 1;
    std::size_t end = SectionEnd(i);
    for (std::size_t j = i + 1; j < end; ++j) {
      if (lines_[j].kind == Kind::kKey) at = j + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), KeyLine(key, value));
    return true;
  }

  // A blank line sets the new section apart, unless the document is empty or already ends in one.
  if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty()) lines_.push_back(Line{});
  lines_.push_back(ParseLine("[" + std::string(section) + "]"));
  lines_.push_back(KeyLine(key, value));
  return true;
}

bool IniFile::RemoveKey(std::string_view section, std::string_view key) {
  key = TrimBlanks(key);
  std::vector<std::size_t> doomed;
  ForEachKeyOf(section, [&](std::size_t i) {
    if (NamesEqual(lines_[i].name, key)) doomed.push_back(i);
    return true;
  });
  // Erasing from the highest line down keeps the remaining numbers right: with 2 and 5 collected,
  // erasing 2 first would move the other to 4.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  if (!doomed.empty()) DropIndex();
  return !doomed.empty();
}

bool IniFile::RemoveSection(std::string_view section) {
  section = TrimBlanks(section);
  if (section.empty()) return false;
  bool removed = false;
  std::size_t i = 0;
  while (i < lines_.size()) {
    if (lines_[i].kind == Kind::kSection && NamesEqual(lines_[i].name, section)) {
      // `i` stays where it is afterwards, since the following header has moved there and may bear
      // the same name.
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i),
                   lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(i)));
      removed = true;
      DropIndex();
    } else {
      ++i;
    }
  }
  return removed;
}

namespace {

// Collects names in order, each once however it is spelt.
class UniqueNames {
 public:
  // The folded copy serves only to spot repeats; the list gets the spelling met first.
  void Add(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = FoldAscii(c);
    if (seen_.insert(std::move(folded)).second) names_.push_back(name);
  }
  std::vector<std::string> Take() { return std::move(names_); }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<std::string> names_;
};

}  // namespace

// Keys of a repeated section follow those of its first occurrence, as ForEachKeyOf visits them
// all.
std::vector<std::string> IniFile::KeyNames(std::string_view section) const {
  UniqueNames names;
  ForEachKeyOf(section, [&](std::size_t i) {
    names.Add(lines_[i].name);
    return true;
  });
  return names.Take();
}

// Reads the headers, so sections without keys are listed; empty names are left out, as no lookup
// can reach them.
std::vector<std::string> IniFile::SectionNames() const {
  UniqueNames names;
  for (const Line& line : lines_) {
    if (line.kind == Kind::kSection && !line.name.empty()) names.Add(line.name);
  }
  return names.Take();
}

}  // namespace plat
