/*
 * Reads, writes and lists palette text files. Reading runs from Read through ReadText to
 * ParseText, which draws lines from a LineReader and passes each one after BEGIN to ParseEntry
 * until END or the end of the text. Writing builds the whole text in memory and hands it over in
 * one call. The path functions share GetFolder, which fills the remembered folder on first use.
 */
#include "image/PaletteFile.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "image/DataFolder.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Format.h"
#include "platform/core/IniFile.h"
#include "platform/core/StringTable.h"

namespace img {
namespace {

constexpr std::string_view kHeader = "VELTRANE PALETTE FILE";
constexpr std::string_view kVersion = "001";
constexpr std::string_view kBegin = "BEGIN";
constexpr std::string_view kEnd = "END";
constexpr std::string_view kExtension = ".PAL";
// The program's name for its default palette; the text stands when no table is registered.
constexpr uint32_t kDefaultNameId = 848;
constexpr std::string_view kDefaultName = "PALETTE.PAL";

// Takes the lines of a text one by one, without their line feeds. A last line without a line
// feed is a line too.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  enum class Status { kLine, kEnd, kTooLong };

  // The next line, trimmed of a carriage return and of blanks around it.
  Status Next(std::string_view& line) {
    if (rest_.empty()) return Status::kEnd;
    const size_t feed = rest_.find('\n');
    std::string_view raw = rest_.substr(0, feed);
    rest_.remove_prefix(feed == std::string_view::npos ? rest_.size() : feed + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Measured after the carriage return is dropped but before the blanks are trimmed, so
    // surrounding blanks count towards the limit.
    if (raw.size() > CPaletteFile::kMaxLineLength) return Status::kTooLong;
    line = plat::IniFile::TrimBlanks(raw);
    return Status::kLine;
  }

 private:
  // The part not yet taken. It is only a view, as are the lines handed out, so the caller's text
  // must outlive both.
  std::string_view rest_;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, then 1 to 3 digits up to 255; the character that ends the number is dropped.
bool TakeNumber(std::string_view& s, int& value) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  int digits = 0;
  value = 0;
  while (!s.empty() && IsDigit(s.front())) {
    // Counts digits, not value, so "0255" is refused although 255 is in range; it also keeps the
    // value from overflowing.
    if (++digits > 3) return false;
    value = value * 10 + (s.front() - '0');
    s.remove_prefix(1);
  }
  if (digits == 0 || value > 255) return false;
  // One character of any kind may end a number, so "1,2,3,4" reads like "1 2 3 4". A sign in front
  // is refused because no digit is found there.
  if (!s.empty()) s.remove_prefix(1);
  return true;
}

bool ParseEntry(std::string_view line, RGBQUAD* table) {
  int index, red, green, blue;
  if (!TakeNumber(line, index) || !TakeNumber(line, red) || !TakeNumber(line, green) || !TakeNumber(line, blue))
    return false;
  // TakeNumber has capped the index at 255, which keeps it inside the 256 entries. The file gives
  // red first while RGBQUAD stores blue first. When an index is repeated, the later line wins, and
  // text after the fourth number is ignored.
  table[index] = RGBQUAD{static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
  return true;
}

int ParseText(std::string_view text, RGBQUAD* table) {
  LineReader reader(text);
  std::string_view line;
  if (reader.Next(line) != LineReader::Status::kLine || !plat::IniFile::NamesEqual(line, kHeader)) return 0;
  // Passes over every line up to BEGIN, the version line included, without looking at its content.
  // A text that ends first is not a palette.
  for (;;) {
    const LineReader::Status status = reader.Next(line);
    if (status != LineReader::Status::kLine) return 0;
    if (plat::IniFile::NamesEqual(line, kBegin)) break;
  }
  for (;;) {
    const LineReader::Status status = reader.Next(line);
    // A missing END is accepted, so a file cut off between two entries still succeeds with the
    // entries it has.
    if (status == LineReader::Status::kEnd) return 1;
    if (status == LineReader::Status::kTooLong) return 0;
    if (plat::IniFile::NamesEqual(line, kEnd)) return 1;
    // A blank line fails here too, since it holds no number; text after END is not looked at.
    if (!ParseEntry(line, table)) return 0;
  }
}

bool HasPaletteExtension(const std::filesystem::path& path) {
  return plat::IniFile::NamesEqual(path.extension().string(), kExtension);
}

// What precedes the last '/' of a path, the '/' included; empty when there is none.
std::string_view FolderPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view NamePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

int CPaletteFile::Read(const std::string& path, RGBQUAD* table) {
  if (!table) return 0;
  std::string text;
  const plat::ReadStatus status = plat::ReadFileContents(path, text);
  if (status != plat::ReadStatus::kOk) {
    // ReadText is not reached on this path, so the table is whitened here to give the caller the
    // same starting colours.
    std::fill(table, table + kEntries, RGBQUAD{255, 255, 255, 0});
    return 0;
  }
  return ReadText(text, table);
}

int CPaletteFile::ReadText(std::string_view text, RGBQUAD* table) {
  if (!table) return 0;
  std::fill(table, table + kEntries, RGBQUAD{255, 255, 255, 0});
  return ParseText(text, table);
}

BOOL CPaletteFile::Write(const std::string& path, const RGBQUAD* table, int count) {
  if (!table || count < 0 || count > kEntries) return 0;
  std::string text;
  // An entry takes at most 16 bytes, as "255 255 255 255" and its line feed do. The reserve only
  // saves reallocations; the string can still grow.
  text.reserve(32 + static_cast<size_t>(count) * 16);
  for (std::string_view line : {kHeader, kVersion, kBegin}) (text += line) += '\n';
  for (int i = 0; i < count; ++i) {
    text += plat::Format("%d %d %d %d\n", i, table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
  }
  (text += kEnd) += '\n';
  return plat::ReplaceFileContents(path, text) ? 1 : 0;
}

BOOL CPaletteFile::Compare(const RGBQUAD* a, const RGBQUAD* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (a[i].rgbRed != b[i].rgbRed || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbBlue != b[i].rgbBlue) return 0;
  }
  return 1;
}

void CPaletteFile::GetFolder(std::string& out) {
  // Set once per object and then kept. The closing '/' matters, because FolderPart would otherwise
  // cut off the last folder.
  if (folder_.empty()) folder_ = DataFolderPath() + "Palettes/";
  out = folder_;
}

void CPaletteFile::MakePath(std::string& out, const std::string& name, const char* folder) {
  std::string base;
  if (folder) {
    base = folder;
  } else {
    GetFolder(base);
  }
  // Everything after the last '/' is dropped: "/a/b/" stays whole, but "/a/b" becomes "/a/". With
  // the name "x/y.pal" the first gives "/a/b/y.pal".
  std::string path(FolderPart(base));
  path += NamePart(name);
  out = std::move(path);
}

void CPaletteFile::GetDefaultPath(std::string& out) {
  std::string_view name = plat::LoadText(kDefaultNameId);
  if (name.empty()) name = kDefaultName;
  MakePath(out, std::string(name));
}

std::vector<CPaletteFile::FileName> CPaletteFile::FindFiles(int& count, const char* folder) {
  count = 0;
  std::string base;
  if (folder) {
    base = folder;
  } else {
    GetFolder(base);
  }
  std::vector<FileName> files;
  std::string directory(FolderPart(base));
  // A folder given without any '/' leaves nothing, and the current folder is listed instead.
  if (directory.empty()) directory = "./";
  std::error_code ec;
  // The error-code forms keep a missing or unreadable folder from throwing: the list is then
  // empty, or holds what was found before the error.
  std::filesystem::directory_iterator it(directory, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    std::error_code typeError;
    if (it->is_directory(typeError) || !HasPaletteExtension(path)) continue;
    files.push_back(FileName{path.stem().string(), path.string()});
  }
  // Directory order is unspecified, so sorting makes the result repeatable. The comparison is by
  // byte, which puts "B.PAL" before "a.pal".
  std::sort(files.begin(), files.end(), [](const FileName& a, const FileName& b) { return a.path < b.path; });
  count = static_cast<int>(files.size());
  return files;
}

}  // namespace img
