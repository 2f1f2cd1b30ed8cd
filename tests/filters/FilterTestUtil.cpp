/*
 * Gives the filter tests their surroundings: temporary folders, whole-file reads and writes, child
 * processes, and test images in known layouts. Rows go to disk through WriteRows or WritePartial
 * and come back through ReadRows, each running one open, transfer and close on the linked filter
 * interface. RowsToRgb and ParsePnm bring interface rows and the output of outside tools into the
 * same RGB form, so that a test can compare the two pixel by pixel. The helpers share no state;
 * those that use gtest expectations record a failure and still return a value.
 */
#include "tests/filters/FilterTestUtil.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace flt::test {

ScratchDir::ScratchDir() {
  // mkdtemp overwrites the six X characters in place, so the template must be a writable string;
  // afterwards it holds the name of the folder made.
  std::string tmpl = (std::filesystem::temp_directory_path() / "flttestXXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

bool ToolInstalled(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  // Start may equal the size, which lets the last entry end without a colon. For "/bin:/usr/bin"
  // the starts are 0 and 5, and then 14 ends the loop. Empty entries are skipped.
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool RunTool(const std::vector<std::string>& argv, std::string* out) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end first: read reports the end of the data only once every
  // copy of that end is closed.
  close(pipefd[1]);
  std::string data;
  if (rc == 0) {
    char buf[65536];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
  }
  close(pipefd[0]);
  if (rc != 0) {
    ADD_FAILURE() << "tool " << argv[0] << " is not installed (.ci/deps installs it)";
    return false;
  }
  // Waiting comes after the pipe is drained, since a child with more output than the pipe holds
  // would block in write and never exit.
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // Some systems report a failed exec as exit status 127 of the child instead of an error from
    // posix_spawnp. A plain failure of the tool returns false without a message here, so callers
    // assert the result.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
      ADD_FAILURE() << "tool " << argv[0] << " is not installed (.ci/deps installs it)";
    return false;
  }
  if (out) *out = std::move(data);
  return true;
}

namespace {

// Skips white space and comments running from # to the end of the line, in any mix, then reads
// decimal digits. It stops on the first character that is no digit and returns false if it found
// none.
bool NextToken(const std::string& s, size_t* pos, uint64_t* value) {
  for (;;) {
    while (*pos < s.size() && isspace(static_cast<unsigned char>(s[*pos]))) ++*pos;
    if (*pos < s.size() && s[*pos] == '#') {
      while (*pos < s.size() && s[*pos] != '\n') ++*pos;
      continue;
    }
    break;
  }
  size_t start = *pos;
  *value = 0;
  while (*pos < s.size() && isdigit(static_cast<unsigned char>(s[*pos]))) *value = *value * 10 + (s[(*pos)++] - '0');
  return *pos > start;
}

}  // namespace

// P4 has no maxval field, so only the other kinds read one. When the raster is too short the
// result is false, but the image has by then received its size and black pixels.
bool ParsePnm(const std::string& data, RgbImage* image) {
  if (data.size() < 2 || data[0] != 'P') return false;
  char kind = data[1];
  size_t pos = 2;
  uint64_t w, h, maxval = 1;
  if (!NextToken(data, &pos, &w) || !NextToken(data, &pos, &h)) return false;
  if (kind != '4' && (!NextToken(data, &pos, &maxval) || maxval != 255)) return false;
  ++pos;  // the single white space before the raster
  image->width = static_cast<uint32_t>(w);
  image->height = static_cast<uint32_t>(h);
  image->rgb.assign(w * h * 3, 0);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data()) + pos;
  const size_t left = data.size() - pos;
  // Rows of P4 are padded to whole bytes: a width of 10 takes 2 bytes, against 10 in P5 and 30 in
  // P6.
  const uint64_t rowBytes = kind == '4' ? (w + 7) / 8 : kind == '5' ? w : 3 * w;
  if (left < rowBytes * h) return false;
  for (uint64_t y = 0; y < h; ++y)
    for (uint64_t x = 0; x < w; ++x) {
      uint8_t* d = &image->rgb[(y * w + x) * 3];
      const uint8_t* row = p + y * rowBytes;
      if (kind == '4') {
        // The leftmost pixel is the highest bit and a set bit is black. Pixel 10 is tested in byte
        // 1 with mask 0x20.
        uint8_t v = (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
        d[0] = d[1] = d[2] = v;
      } else if (kind == '5') {
        d[0] = d[1] = d[2] = row[x];
      } else if (kind == '6') {
        std::memcpy(d, row + 3 * x, 3);
      } else {
        return false;
      }
    }
  return true;
}

std::string MakePnm(const RgbImage& image, bool grey) {
  std::ostringstream s;
  s << (grey ? "P5\n" : "P6\n") << image.width << " " << image.height << "\n255\n";
  std::string out = s.str();
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    // Grey output takes the red byte alone, so it suits images whose three channels are equal.
    if (grey) out.push_back(static_cast<char>(image.rgb[i]));
    else out.append(reinterpret_cast<const char*>(&image.rgb[i]), 3);
  }
  return out;
}

std::string MakePbm(uint32_t width, uint32_t height, const Bytes& packedRows) {
  std::ostringstream s;
  s << "P4\n" << width << " " << height << "\n";
  return s.str() + std::string(packedRows.begin(), packedRows.end());
}

FltFileInfo MakeInfo(const std::string& path, int type, uint32_t flags) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = flags;
  // The bounded print cuts a path that is too long and still ends it with a zero.
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  info.type = static_cast<int16_t>(type);
  info.page = 1;
  info.jpegQuality = 75;
  return info;
}

RgbImage RowsToRgb(const FltFileInfo& info, const Bytes& rows) {
  RgbImage img;
  img.width = info.width;
  img.height = info.height;
  img.rgb.resize(uint64_t{info.width} * info.height * 3);
  const uint64_t packed = (uint64_t{info.bitCount} * info.width + 7) / 8;
  for (uint64_t y = 0; y < info.height; ++y)
    for (uint64_t x = 0; x < info.width; ++x) {
      const uint8_t* row = &rows[y * packed];
      uint8_t* d = &img.rgb[(y * info.width + x) * 3];
      if (info.bitCount == 24) {
        d[0] = row[3 * x + 2], d[1] = row[3 * x + 1], d[2] = row[3 * x];
        continue;
      }
      if (info.bitCount == 1) {
        uint8_t v = (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
        d[0] = d[1] = d[2] = v;
        continue;
      }
      const FltRgbQuad& q = info.palette[row[x]];
      d[0] = q.red, d[1] = q.green, d[2] = q.blue;
    }
  return img;
}

Bytes PatternRows(uint32_t width, uint32_t height, int bits, uint32_t seed) {
  const uint64_t packed = (uint64_t{width} * bits + 7) / 8;
  Bytes rows(packed * height, 0);
  // The generator starts from the seed alone, so equal arguments give equal rows on every run.
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = &rows[y * packed];
    const uint32_t kind = y % 4;
    if (bits == 1) {
      for (uint32_t x = 0; x < width; ++x) {
        // Rows take turns by y % 4: stripes 7 pixels wide, noise with 5 of 16 values black, a
        // black left third, and 6 black pixels at the end of each 97.
        const bool black = kind == 0 ? (x / 7 + y) % 3 == 0 : kind == 1 ? (next() >> 28) < 5 : kind == 2 ? x < width / 3 : x % 97 > 90;
        if (black) row[x / 8] |= 0x80 >> (x % 8);
      }
      continue;
    }
    for (uint64_t i = 0; i < packed; ++i) {
      // Kind 2 holds a value for 200 bytes and kind 0 for 5. Kind 3 ignores the run and climbs
      // from 0x80 to 0xCF, each value three times.
      const uint64_t run = i / (kind == 2 ? 200 : 5);
      row[i] = static_cast<uint8_t>(kind == 1 ? next() >> 24 : kind == 3 ? 0x80 + (i / 3) % 0x50 : run * 37 + y);
    }
  }
  return rows;
}

Bytes ReadRows(FltFileInfo* info) {
  FLTHANDLE h = FltOpenFile(info);
  EXPECT_NE(h, nullptr) << "open " << info->path << ": " << info->error;
  if (!h) return {};
  // The buffer is sized only after the open, which has by then filled in the dimensions.
  const uint64_t packed = (uint64_t{info->bitCount} * info->width + 7) / 8;
  Bytes rows(packed * info->height);
  unsigned done = 0;
  EXPECT_EQ(FltReadFile(h, rows.data(), info->height, &done), 0);
  EXPECT_EQ(done, info->height);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  return rows;
}

int WriteRows(FltFileInfo info, const Bytes& rows) { return WritePartial(info, rows, info.height); }

int WritePartial(FltFileInfo info, const Bytes& rows, unsigned count) {
  // These values are wrong on purpose: the open must set them to 1 and 0. The record is a copy, so
  // the caller's stays as it was.
  info.page = 4;
  info.pageCount = 9;
  FLTHANDLE h = FltOpenFile(&info);
  EXPECT_NE(h, nullptr) << "open for writing " << info.path << ": " << info.error;
  if (!h) return info.error;
  EXPECT_EQ(info.page, 1);
  EXPECT_EQ(info.pageCount, 0);
  unsigned done = 0;
  EXPECT_EQ(FltWriteFile(h, rows.data(), count, &done), 0);
  EXPECT_EQ(done, count);
  return FltCloseFile(h, 1);
}

}  // namespace flt::test
