/*
 * Turns raw INQUIRY bytes into a scanner's kind, texts and firmware version with the help of
 * constant tables. ParseInquiryIdentity finds the vendor family, then the first matching product
 * prefix within it, and only then copies the fields and decodes the revision. The kind decides how
 * the revision is read, so the product has to be matched before the version.
 */
#include "scanner/model/DeviceIdentity.h"

#include <cstring>
#include <string>

namespace nk {
namespace {

// Longer names of a family come before their shorter stems: the comparisons are prefixes.
constexpr ProductPrefix kPartnerProducts[] = {
    {"vekDora 377     ", 16, 4}, {"vekDora 177     ", 16, 5}, {"vekDora Tembro 6", 16, 6},
    {"vekDora Tembro 2", 16, 8}, {"XK377", 5, 9},
};

// RK877-44jZ-GTY is kind 21, but would end as 19 or 18 if RK877-44jZ or RK877-44 stood before it.
// Entries padded to 16 match the whole product field, so a suffix after NK4477 rules out kind 1.
constexpr ProductPrefix kOwnProducts[] = {
    {"NK4477          ", 16, 1},  {"NK4777          ", 16, 0},  {"NK9477", 6, 3},
    {"NK6477", 6, 7},             {"RK4777", 6, 9},             {"RK4477", 6, 10},
    {"RK9777", 6, 11},            {"RK277-73jZ", 10, 15},       {"RK677-47jZ", 10, 16},
    {"RK277-47jZ", 10, 17},       {"RK277-73", 8, 12},          {"RK677-47", 8, 13},
    {"RK277-47", 8, 14},          {"RK877-44jZ-GTY", 14, 21},   {"RK877-44GTY", 11, 20},
    {"RK877-44jZ", 10, 19},       {"RK877-44", 8, 18},          {"RK377-44jZ-GTY", 14, 25},
    {"RK377-44GTY", 11, 24},      {"RK377-44jZ", 10, 23},       {"RK377-44", 8, 22},
    {"NK977-44-DBE", 12, 28},     {"NK977-44jZ-GTY", 14, 29},   {"NK977-44GTY", 11, 28},
    {"NK977-44jZ", 10, 27},       {"NK977-44", 8, 26},          {"WL5977Z", 7, 30},
    {"RK877-73jZ-GTY", 14, 34},   {"RK877-73jZ", 10, 33},       {"NK977-73jZ-GTY", 14, 36},
    {"NK977-73jZ", 10, 35},       {"KE677-R", 7, 38},           {"KE677", 5, 37},
    {"KH977-75", 8, 39},          {"RKQ677-75", 9, 40},         {"RK847-44jZ-GTY", 14, 43},
    {"RK847-44jZ", 10, 42},       {"NK947-44jZ-GTY", 14, 45},   {"NK947-44jZ", 10, 44},
    {"RK847-73jZ-GTY", 14, 46},   {"NK947-GTY-BR-EK", 15, 48},  {"NK947-GTY-EK", 12, 47},
    {"RK347-44jZ-GTY", 14, 50},   {"RK347-44jZ", 10, 49},       {"KH917-75", 8, 52},
    {"RKQ847-75", 9, 55},         {"RKQ867-75", 9, 56},         {"RKQ887-75", 9, 57},
};

constexpr ProductPrefix kHuxProducts[] = {
    {"H478KH", 6, 31}, {"H478KR", 6, 32}, {"H443", 4, 41}, {"H440KR", 6, 53}, {"H492KR", 6, 54},
};

constexpr ProductPrefix kUboProducts[] = {
    {"JK677-74", 8, 51}, {"JK687-74", 8, 58}, {"JK688-74", 8, 59},
};

const VendorFamily kFamilies[] = {
    {"ZEMRO", 5, true, kPartnerProducts},
    {"VELTRANE", 8, false, kOwnProducts},
    {"HUX", 3, false, kHuxProducts},
    {"Ubo", 3, false, kUboProducts},
};

// Needs width + 1 bytes in `out`. Only trailing blanks and NULs go; an entirely blank field gives
// an empty text.
void CopyTrimmed(char* out, const BYTE* field, size_t width) {
  size_t n = width;
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
  std::memcpy(out, field, n);
  out[n] = '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::span<const VendorFamily> VendorFamilies() { return kFamilies; }

WORD FirmwareVersionFromRevision(int32_t kind, const char r[4]) {
  std::string text;
  if (kind == 4) {
    // For kind 4 a blank last character means a one-digit minor number: "1.5 " becomes "1.05",
    // minor 5.
    text = (r[3] == ' ') ? std::string{r[0], r[1], '0', r[2]} : std::string(r, 4);
  } else if (kind == 5 || kind == 6 || kind == 8) {
    text = std::string(r, 4);
  } else {
    // These revisions carry no point, so one is put in: "0215" becomes "2.15" and "1203" becomes
    // "12.03".
    text = (r[0] == '0') ? std::string{r[1], '.', r[2], r[3]} : std::string{r[0], r[1], '.', r[2], r[3]};
  }
  uint32_t major = 0;
  uint32_t minor = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] != '.'; ++i) {
    if (IsDigit(text[i])) major = major * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  // Steps over the point. Without one, `i` is already past the end and the minor number stays 0.
  for (++i; i < text.size() && text[i] != '.'; ++i) {
    if (IsDigit(text[i])) minor = minor * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  // 2.15 gives 15 * 256 + 2 = 3842, or 0x0F02.
  return static_cast<WORD>((minor * 256 + major) & 0xFFFF);
}

bool ParseInquiryIdentity(std::span<const BYTE> inquiry, DeviceIdentity& identity) {
  // 37 bytes reach through the partner byte at 36, so the fixed reads below need no further size
  // checks.
  if (inquiry.size() < kInquiryIdentityBytes) return false;
  const char* vendor = reinterpret_cast<const char*>(inquiry.data() + kInquiryVendorAt);
  const char* product = reinterpret_cast<const char*>(inquiry.data() + kInquiryProductAt);
  for (const VendorFamily& family : kFamilies) {
    if (std::memcmp(vendor, family.vendor, family.length) != 0) continue;
    for (const ProductPrefix& entry : family.products) {
      if (std::memcmp(product, entry.prefix, entry.length) != 0) continue;
      DeviceIdentity found;
      found.kind = entry.kind;
      CopyTrimmed(found.vendor, inquiry.data() + kInquiryVendorAt, 8);
      CopyTrimmed(found.product, inquiry.data() + kInquiryProductAt, 16);
      found.firmwareVersion =
          FirmwareVersionFromRevision(entry.kind, reinterpret_cast<const char*>(inquiry.data() + kInquiryRevisionAt));
      found.oemByte = family.partnerByte ? inquiry[kInquiryPartnerByteAt] : 0;
      identity = found;
      return true;
    }
    // The vendor matched but no product did; the remaining families are not tried.
    return false;
  }
  return false;
}

}  // namespace nk
