/*
 * Turns a printer's mode record into a flat block of bytes and back, and matches paper sizes to
 * paper codes. The block is a 4-byte header with two sizes, 24 bytes of fixed fields, then three
 * names, each led by its length. ToBytes and FromBytes must keep the same field order, as nothing
 * in the block labels the fields. Reading goes through a bounds-checked cursor, and the first step
 * that fails rejects the whole block.
 */
#include "platform/print/PrintRecords.h"

#include <cstdlib>

#include "platform/core/ByteOrder.h"

namespace plat {

namespace {

// The fixed part: spec and driver versions, mask, eight 16-bit fields, then two names each
// preceded by its length (16 bits).
constexpr size_t kFixedSize = 2 + 2 + 4 + 8 * 2;
// Longer names are cut when written and refused when read. The limit also keeps the names' part
// within its 16-bit size: at most 3 * (2 + 1024) = 3078 bytes.
constexpr size_t kMaxName = 1024;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.resize(out.size() + 2);
  WriteLE16(out.data() + out.size() - 2, v);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  WriteLE32(out.data() + out.size() - 4, v);
}
void PutName(std::vector<uint8_t>& out, const std::string& name) {
  size_t n = name.size() < kMaxName ? name.size() : kMaxName;
  Put16(out, static_cast<uint16_t>(n));
  out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
}

// Each read checks the bytes left before it moves pos_, so pos_ stays within the block and the
// subtractions cannot wrap. A failed Name may already have passed its length, so reading should
// not go on after a failure.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool U16(uint16_t& v) {
    if (bytes_.size() - pos_ < 2) return false;
    v = ReadLE16(bytes_.data() + pos_);
    pos_ += 2;
    return true;
  }
  bool I16(int16_t& v) {
    uint16_t u;
    if (!U16(u)) return false;
    // Brings negative values back: 0xFFFF becomes -1.
    v = static_cast<int16_t>(u);
    return true;
  }
  bool U32(uint32_t& v) {
    if (bytes_.size() - pos_ < 4) return false;
    v = ReadLE32(bytes_.data() + pos_);
    pos_ += 4;
    return true;
  }
  bool Name(std::string& s) {
    uint16_t n;
    if (!U16(n) || n > kMaxName || bytes_.size() - pos_ < n) return false;
    s.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return true;
  }
  size_t Pos() const { return pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<uint8_t> PrintMode::ToBytes() const {
  std::vector<uint8_t> body;
  Put16(body, specVersion);
  Put16(body, driverVersion);
  Put32(body, fields);
  for (int16_t v : {orientation, paperSize, paperLength, paperWidth, defaultSource, printQuality,
                    copies, collate})
    Put16(body, static_cast<uint16_t>(v));
  PutName(body, deviceName);
  PutName(body, paperName);
  PutName(body, sourceName);
  // The header comes last because it needs the length of the names. With names of 3, 2 and 0 bytes
  // the sizes are 28 and 11, and the block has 39 bytes.
  std::vector<uint8_t> out;
  Put16(out, static_cast<uint16_t>(4 + kFixedSize));
  Put16(out, static_cast<uint16_t>(body.size() - kFixedSize));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::optional<PrintMode> PrintMode::FromBytes(std::span<const uint8_t> bytes) {
  Reader r(bytes);
  uint16_t size, extra;
  if (!r.U16(size) || !r.U16(extra)) return std::nullopt;
  // The first size must be exactly 28, and both sizes together must account for every byte given.
  if (size != 4 + kFixedSize || bytes.size() != static_cast<size_t>(size) + extra)
    return std::nullopt;
  PrintMode m;
  if (!r.U16(m.specVersion) || !r.U16(m.driverVersion) || !r.U32(m.fields)) return std::nullopt;
  for (int16_t* v : {&m.orientation, &m.paperSize, &m.paperLength, &m.paperWidth,
                     &m.defaultSource, &m.printQuality, &m.copies, &m.collate})
    if (!r.I16(*v)) return std::nullopt;
  if (!r.Name(m.deviceName) || !r.Name(m.paperName) || !r.Name(m.sourceName)) return std::nullopt;
  // Catches names that end before the block does, which the size check above cannot see.
  if (r.Pos() != bytes.size()) return std::nullopt;
  // Orientation and copies are checked if their mask bit is set, the paper lengths in any case.
  // Source, quality and collation are taken as they are.
  if ((m.fields & DM_ORIENTATION) && m.orientation != DMORIENT_PORTRAIT &&
      m.orientation != DMORIENT_LANDSCAPE)
    return std::nullopt;
  if ((m.fields & DM_COPIES) && m.copies < 1) return std::nullopt;
  if (m.paperLength < 0 || m.paperWidth < 0) return std::nullopt;
  return m;
}

DevModeHandle CopyDevMode(const PrintMode* mode) {
  return mode ? std::make_unique<PrintMode>(*mode) : nullptr;
}

DevNamesHandle CopyDevNames(const PrintNames* names) {
  return names ? std::make_unique<PrintNames>(*names) : nullptr;
}

int16_t PaperCodeForSize(int width, int length) {
  struct Size {
    int16_t code;
    int width, length;
  };
  static constexpr Size kSizes[] = {
      {DMPAPER_LETTER, 2159, 2794}, {DMPAPER_TABLOID, 2794, 4318}, {DMPAPER_LEGAL, 2159, 3556},
      {DMPAPER_EXECUTIVE, 1842, 2667}, {DMPAPER_A3, 2970, 4200}, {DMPAPER_A4, 2100, 2970},
      {DMPAPER_A5, 1480, 2100}, {DMPAPER_B4, 2570, 3640}, {DMPAPER_B5, 1820, 2570},
      {DMPAPER_A2, 4200, 5940},
  };
  // The limit of 10 is included: 2160 x 2790 is Letter, being 1 and 4 off, and 2970 x 2100 is A4
  // turned. No two sizes in the table lie within 2 mm of each other in both directions, so their
  // order does not matter; a new entry should keep that.
  auto near = [](int a, int b) { return std::abs(a - b) <= 10; };
  for (const Size& s : kSizes)
    if ((near(width, s.width) && near(length, s.length)) ||
        (near(width, s.length) && near(length, s.width)))
      return s.code;
  return DMPAPER_USER;
}

}  // namespace plat
