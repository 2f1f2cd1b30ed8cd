#pragma once
// Identification of an attached scanner from its INQUIRY data: the device kind from the vendor and
// product fields, and the firmware version from the revision field.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/Types.h"

namespace nk {

// Byte positions of the standard INQUIRY fields the library reads.
constexpr size_t kInquiryVendorAt = 8;
constexpr size_t kInquiryProductAt = 16;
constexpr size_t kInquiryRevisionAt = 32;
constexpr size_t kInquiryPartnerByteAt = 36;
constexpr size_t kInquiryIdentityBytes = 37;

struct ProductPrefix {
  const char* prefix;
  size_t length;
  int32_t kind;
};

struct VendorFamily {
  const char* vendor;
  size_t length;
  bool partnerByte;  // the partner byte is INQUIRY byte 36, else 0
  std::span<const ProductPrefix> products;
};

// The vendors in the order they are compared, each with its products in comparison order.
std::span<const VendorFamily> VendorFamilies();

struct DeviceIdentity {
  int32_t kind = -1;
  char vendor[9] = {};
  char product[17] = {};
  WORD firmwareVersion = 0;  // low byte major, high byte minor
  WORD oemByte = 0;
};

// Parses INQUIRY data of `inquiry.size()` bytes. False when it is too short or names no known
// scanner; `identity` is then left as it was.
bool ParseInquiryIdentity(std::span<const BYTE> inquiry, DeviceIdentity& identity);

// The version word of a four-character revision field for a device kind.
WORD FirmwareVersionFromRevision(int32_t kind, const char revision[4]);

}  // namespace nk
