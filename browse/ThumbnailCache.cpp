/*
 * Reads, checks and writes a folder's thumbnail cache and hands its entries out to files of a
 * listing. Reading goes over the bytes twice: the first pass skips through the entries to prove
 * that their sizes fill the file exactly, the second loads them. Find then matches listed files to
 * entries through an index built at the first look-up, marking what it gives away in m_bSelected.
 * Clear relies on that mark to leave the bitmaps of taken entries alone, since copies elsewhere
 * share them.
 */
#include "browse/ThumbnailCache.h"

#include <cstring>
#include <new>

#include "browse/CacheBytes.h"
#include "platform/core/AtomicFile.h"

namespace browse {

namespace {

constexpr int32_t kSide = CThumbnail::kCellSide;

// Copying avoids a misaligned read from the string's bytes. There is no bounds check: ReadBytes
// calls it after making sure that the 384 header bytes are there.
template <class T>
T At(const std::string& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The zero byte ends the name, and size and time follow as 4 and 8 raw bytes, so different triples
// cannot run together into one key.
std::string Key(const std::string& name, uint32_t size, int64_t time) {
  std::string key = name;
  key.push_back('\0');
  key.append(reinterpret_cast<const char*>(&size), sizeof size);
  key.append(reinterpret_cast<const char*>(&time), sizeof time);
  return key;
}

std::string WithoutTrailingSeparator(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

// Folds ASCII letters alone; bytes of other characters must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string CThumbnailCache::PathFor(const std::string& folder) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return path + kFileName;
}

bool CThumbnailCache::SameFolder(const std::string& a, const std::string& b) {
  const std::string x = WithoutTrailingSeparator(a);
  const std::string y = WithoutTrailingSeparator(b);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (Lower(x[i]) != Lower(y[i])) return false;
  return true;
}

BOOL CThumbnailCache::Read(const std::string& cachePath, const std::string& folder, int emphasis,
                           int displaySide) {
  Clear();
  std::string bytes;
  try {
    if (plat::ReadFileContents(cachePath, bytes) != plat::ReadStatus::kOk) return FALSE;
    return ReadBytes(std::make_shared<const std::string>(std::move(bytes)), folder, emphasis, displaySide);
  } catch (const std::bad_alloc&) {
    // Memory can run out halfway through the entries, so those already loaded are dropped.
    Clear();
    return FALSE;
  }
}

BOOL CThumbnailCache::ReadBytes(std::shared_ptr<const std::string> bytes, const std::string& folder,
                                int emphasis, int displaySide) {
  Clear();
  const std::string& data = *bytes;
  if (data.size() < kHeaderSize) return FALSE;
  if (std::memcmp(data.data(), kSignature, sizeof kSignature) != 0 || At<int32_t>(data, 16) != kVersion)
    return FALSE;
  const char* field = data.data() + kFolderOffset;
  const size_t folderLength = strnlen(field, kFolderField);
  // A length equal to the whole field means no terminating zero was found, and the header is
  // refused.
  if (folderLength == kFolderField || !SameFolder(std::string(field, folderLength), folder)) return FALSE;
  if (At<int32_t>(data, 24) != kSide || At<int32_t>(data, 28) != emphasis) return FALSE;

  const int32_t count = At<int32_t>(data, 20);
  CCacheBytes file(std::move(bytes));
  file.Seek(kHeaderSize);
  CThumbnail probe;
  uint64_t total = kHeaderSize;
  // A negative count skips both loops and is accepted just when the file is the bare header,
  // giving an empty cache.
  for (int32_t i = 0; i < count; ++i) {
    int64_t size = 0;
    if (!probe.SkipRecord(file, &size)) return FALSE;
    total += static_cast<uint64_t>(size);
  }
  if (total != file.Size()) return FALSE;

  file.Seek(kHeaderSize);
  // Reserving waits until the first pass has stepped over that many entries, so a false count in
  // the header cannot ask for a huge block.
  entries_.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  for (int32_t i = 0; i < count; ++i) {
    CThumbnail entry;
    if (!entry.ReadRecord(file, displaySide)) break;
    entries_.push_back(std::move(entry));
  }
  return TRUE;
}

bool CThumbnailCache::Format(const std::string& folder, int emphasis, std::vector<CThumbnail>& thumbnails,
                             std::string& bytes) {
  if (!FolderFits(folder) || thumbnails.size() > 0x7FFFFFFF) return false;
  plat::VectorSink sink;
  // The zero fill also ends the folder path, which is copied without its terminator; FolderFits
  // leaves room for at least one zero.
  sink.bytes.assign(kHeaderSize, 0);
  std::memcpy(sink.bytes.data(), kSignature, sizeof kSignature);
  // These land at offsets 16, 20, 24 and 28, where ReadBytes looks for them.
  const int32_t fields[4] = {kVersion, static_cast<int32_t>(thumbnails.size()), kSide, emphasis};
  std::memcpy(sink.bytes.data() + 16, fields, sizeof fields);
  std::memcpy(sink.bytes.data() + kFolderOffset, folder.data(), folder.size());
  for (CThumbnail& t : thumbnails)
    if (!t.WriteRecord(sink)) return false;
  bytes.assign(reinterpret_cast<const char*>(sink.bytes.data()), sink.bytes.size());
  return true;
}

BOOL CThumbnailCache::Write(const std::string& cachePath, const std::string& folder, int emphasis,
                            std::vector<CThumbnail>& thumbnails) {
  try {
    std::string bytes;
    if (!Format(folder, emphasis, thumbnails, bytes)) return FALSE;
    plat::AtomicFile file;
    if (!file.Open(cachePath) || !file.Write(bytes)) return FALSE;
    return file.Commit() ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

// The stored path is compared with the listing's bare name. If two entries share name, size and
// time, the first call returns the earlier one and the second call the later. The index holds
// positions, so entries added or moved after the first look-up are not followed until Clear resets
// it.
int CThumbnailCache::Find(const plat::FindData& entry) {
  if (!indexed_) {
    index_.clear();
    index_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
      const CThumbnail& t = entries_[i];
      index_[Key(t.GetPath(), t.m_nFileSize, t.m_nTimeStamp)].push_back(static_cast<int>(i));
    }
    indexed_ = true;
  }
  const auto it = index_.find(Key(entry.name, entry.SizeLow(), entry.lastWrite));
  if (it == index_.end()) return -1;
  for (const int i : it->second) {
    CThumbnail& t = entries_[static_cast<size_t>(i)];
    if (t.m_bSelected) continue;
    t.m_bSelected = TRUE;
    return i;
  }
  return -1;
}

void CThumbnailCache::Clear() {
  for (CThumbnail& t : entries_)
    if (!t.m_bSelected) t.DeleteBitmaps();
  entries_.clear();
  index_.clear();
  indexed_ = false;
}

}  // namespace browse
