// The CALS header: sixteen 128-byte text records "keyword: value", filled with spaces.

#include <cstdio>
#include <iterator>
#include <string>
#include <cstring>
#include <string_view>

#include "filters/cals/CalsInstance.h"

namespace flt {
namespace {

// A decimal number as the C library reads one: blanks, an optional sign, digits up to anything
// else. False for a negative number, which no field of the header can hold.
bool ParseNumber(std::string_view text, int64_t* value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  // The callers cut the text to at most eight characters, so the value stays below 100,000,000 and
  // cannot overflow.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
  *value = v;
  // Text without digits gives 0 and still succeeds, as does "-0", so a caller that needs a nonzero
  // number must check for it.
  return !negative || v == 0;
}

// The guard is needed because substr throws when the start lies past the end; a count that is too
// long is simply clipped.
std::string_view Field(std::string_view value, size_t from, size_t count) {
  if (from >= value.size()) return {};
  return value.substr(from, count);
}

}  // namespace

bool CalsReadHeader(FltFileInfo* info, CalsInstance& inst) {
  char header[kCalsHeaderSize];
  if (!inst.file.ReadExact(header, sizeof header)) return Fail(info, FLT_ERR_READ);
  bool haveType = false, haveSize = false;
  int64_t width = 0, height = 0, dpi = 0;
  // Records may come in any order and unknown keywords are skipped; when a keyword repeats, the
  // later record wins.
  for (uint64_t r = 0; r < kCalsHeaderSize / kCalsRecordSize; ++r) {
    std::string_view record(header + r * kCalsRecordSize, kCalsRecordSize);
    size_t colon = record.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view keyword = record.substr(0, colon + 1);
    // The value starts two past the colon, which skips the space after it.
    std::string_view value = Field(record, colon + 2, std::string_view::npos);
    if (keyword == "rtype:") {
      int64_t type = 0;
      if (!ParseNumber(Field(value, 0, 4), &type)) return Fail(info, FLT_ERR_HEADER);
      if (type == 2) return Fail(info, FLT_ERR_CALS2);
      if (type != 1) return Fail(info, FLT_ERR_HEADER);
      haveType = true;
    } else if (keyword == "rpelcnt:") {
      size_t comma = value.find(',');
      // For "rpelcnt: 001728,002200" the comma is at 6, giving width 1728 and height 2200. Without
      // a comma, npos exceeds 8 and the width is read from the first eight characters.
      if (!ParseNumber(Field(value, 0, comma < 8 ? comma : 8), &width)) return Fail(info, FLT_ERR_HEADER);
      // Cleared so that a repeated record without a comma cannot keep the earlier height; the zero
      // check below then refuses the header.
      height = 0;
      if (comma != std::string_view::npos && !ParseNumber(Field(value, comma + 1, 8), &height))
        return Fail(info, FLT_ERR_HEADER);
      haveSize = true;
    } else if (keyword == "rdensty:" || keyword == "rdensity:") {
      if (!ParseNumber(Field(value, 0, 8), &dpi)) return Fail(info, FLT_ERR_HEADER);
    }
  }
  // A density record is not required: without one, dpi stays 0.
  if (!haveType || !haveSize || width == 0 || height == 0) return Fail(info, FLT_ERR_HEADER);
  info->width = static_cast<uint32_t>(width);
  info->height = static_cast<uint32_t>(height);
  info->dpi = static_cast<int16_t>(dpi);
  inst.lineBytes = (uint64_t{info->width} + 7) / 8;
  if (!inst.file.Seek(kCalsHeaderSize)) return Fail(info, FLT_ERR_READ);
  info->type = FLT_TYPE_CALS;
  info->pageCount = 1;
  return true;
}

bool CalsWriteHeader(CalsInstance& inst) {
  const FltFileInfo& info = inst.info;
  char header[kCalsHeaderSize];
  // The eleven records below leave five of the sixteen blank, and these spaces also fill the tail
  // of each short record.
  std::memset(header, ' ', sizeof header);
  auto text = [](const char* field, size_t size) { return std::string_view(field, strnlen(field, size)); };
  char size[64], density[32], notes[kCalsRecordSize + 1];
  // The height is the count of rows written, which can be below the height given at open when the
  // commit comes early.
  std::snprintf(size, sizeof size, "rpelcnt: %06lu,%06lu", static_cast<unsigned long>(info.width),
                static_cast<unsigned long>(inst.rows));
  // Readers refuse a density of 0: a record without a resolution gets the system's default.
  const long dpi = info.dpi > 0 ? info.dpi : kCalsDefaultDensity;
  std::snprintf(density, sizeof density, "rdensty: %04ld", dpi);
  std::string maker(text(info.maker, sizeof info.maker)), software(text(info.software, sizeof info.software)),
      model(text(info.model, sizeof info.model));
  // The buffer holds one full record plus the terminator, so longer names are cut at 128
  // characters.
  std::snprintf(notes, sizeof notes, "notes: %s,%s,%s,", maker.c_str(), software.c_str(), model.c_str());
  const char* records[] = {"srcdocid: NONE", "dstdocid: NONE", "txtfilid: NONE", "figid: NONE",
                           "srcgph: NONE",   "doccls: NONE",   "rtype: 1",       "rorient: 000,270",
                           size,             density,          notes};
  // Copied without the terminator, since a zero byte would break the space filling.
  for (size_t r = 0; r < std::size(records); ++r)
    std::memcpy(header + r * kCalsRecordSize, records[r], strnlen(records[r], kCalsRecordSize));
  File& out = inst.out.Out();
  return out.Seek(0) && out.Write(header, sizeof header);
}

}  // namespace flt
