/*
 * Checks how a SCSI INQUIRY block becomes a DeviceIdentity, and how revision texts and model names
 * become numbers. Inquiry() builds a block from plain texts, and ParseInquiryIdentity() reads it
 * back into a vendor, a product, a kind and a partner byte. The tests feed it rows of the vendor
 * tables, the data the emulated scanners answer with, hand-picked near misses and random bytes.
 * Each test builds its own input, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "emulator/EmulatedScanner.h"
#include "emulator/ModelIdentity.h"
#include "scanner/model/DeviceIdentity.h"
#include "scanner/model/ModelTable.h"

using nk::DeviceIdentity;
using nk::ParseInquiryIdentity;

namespace {

// The block is 160 bytes: vendor at 8 (8 bytes), product at 16 (16 bytes), revision at 32 (4
// bytes), then the single byte 36. Longer vendor and product texts are cut at the field width,
// shorter ones keep their space padding. The revision must have at least 4 readable characters,
// because 4 are copied without a length check.
std::vector<BYTE> Inquiry(const std::string& vendor, const std::string& product, const char* revision = "0100",
                          BYTE byte36 = 0) {
  std::vector<BYTE> data(160, 0);
  // The 28 bytes are 8 + 16 + 4, so the spaces end at byte 35 and leave byte 36 to the caller.
  std::memset(data.data() + 8, ' ', 28);
  std::memcpy(data.data() + 8, vendor.data(), std::min<size_t>(8, vendor.size()));
  std::memcpy(data.data() + 16, product.data(), std::min<size_t>(16, product.size()));
  std::memcpy(data.data() + 32, revision, 4);
  data[36] = byte36;
  return data;
}

}  // namespace

// The comparisons are prefixes, so a product that a shorter stem would also match must find its
// own row first: every product of the table identifies as itself.
TEST(DeviceIdentity, EveryProductPrefixIdentifiesItsOwnKindInTableOrder) {
  for (const nk::VendorFamily& family : nk::VendorFamilies()) {
    for (const nk::ProductPrefix& entry : family.products) {
      DeviceIdentity identity;
      // Both table texts carry a length, so the strings are built from exactly that many
      // characters.
      const auto inquiry = Inquiry(std::string(family.vendor, family.length), std::string(entry.prefix, entry.length));
      ASSERT_TRUE(ParseInquiryIdentity(inquiry, identity)) << entry.prefix;
      EXPECT_EQ(identity.kind, entry.kind) << entry.prefix;
    }
  }
}

TEST(DeviceIdentity, EveryModelOfTheTableAnswersWithItsIdentificationCode) {
  const auto models = nk::ModelTable();
  const auto identities = emu::ModelIdentities();
  // The two tables are compared row by row, so equal sizes are required before the loop indexes
  // both with the same i.
  ASSERT_EQ(models.size(), identities.size());
  for (size_t i = 0; i < models.size(); ++i) {
    ASSERT_STREQ(models[i].name, identities[i].model);
    const emu::CEmulatedScanner scanner(identities[i]);
    DeviceIdentity identity;
    ASSERT_TRUE(ParseInquiryIdentity(scanner.InquiryData(), identity)) << models[i].name;
    EXPECT_EQ(identity.kind, models[i].code) << models[i].name;
  }
}

TEST(DeviceIdentity, LongerNamesWinOverTheirStems) {
  struct Case {
    const char* vendor;
    const char* product;
    int32_t kind;
  };
  // "RK877-44jZ-GTY" also starts with "RK877-44jZ" (19) and "RK877-44" (18), yet must give 21.
  // Different vendors may share a kind: the XK377 of ZEMRO and the RK4777 of VELTRANE are both 9.
  const Case cases[] = {{"VELTRANE", "RK877-44jZ-GTY", 21}, {"VELTRANE", "RK877-44jZ", 19}, {"VELTRANE", "RK877-44", 18},
                        {"VELTRANE", "KE677", 37},          {"VELTRANE", "KE677-R", 38},    {"VELTRANE", "NK977-44-DBE", 28},
                        {"ZEMRO", "XK377", 9},              {"VELTRANE", "RK4777", 9},      {"HUX", "H443", 41},
                        {"Ubo", "JK688-74", 59}};
  for (const Case& c : cases) {
    DeviceIdentity identity;
    ASSERT_TRUE(ParseInquiryIdentity(Inquiry(c.vendor, c.product), identity)) << c.product;
    EXPECT_EQ(identity.kind, c.kind) << c.product;
  }
}

TEST(DeviceIdentity, TextsAreTrimmedAndThePartnerByteComesOnlyFromThePartner) {
  DeviceIdentity own;
  // Byte 36 is 77 here, yet oemByte must be 0, while the same byte in a ZEMRO block is passed on
  // as 50.
  ASSERT_TRUE(ParseInquiryIdentity(Inquiry("VELTRANE", "RK877-44", "0100", 77), own));
  EXPECT_STREQ(own.vendor, "VELTRANE");
  EXPECT_STREQ(own.product, "RK877-44");
  EXPECT_EQ(own.oemByte, 0);
  DeviceIdentity partner;
  ASSERT_TRUE(ParseInquiryIdentity(Inquiry("ZEMRO", "vekDora Tembro 6", "1.00", 50), partner));
  EXPECT_STREQ(partner.vendor, "ZEMRO");
  EXPECT_EQ(partner.kind, 6);
  EXPECT_EQ(partner.oemByte, 50);
}

TEST(DeviceIdentity, UnknownOrShortInquiryDataIdentifiesNothing) {
  DeviceIdentity identity;
  // The marker 123 must survive all five refusals below, which shows that a failed parse leaves
  // kind alone.
  identity.kind = 123;
  EXPECT_FALSE(ParseInquiryIdentity(Inquiry("VELTRANE", "XX1234"), identity));
  EXPECT_FALSE(ParseInquiryIdentity(Inquiry("OTHERCO", "RK877-44"), identity));
  // Seven letters and a padding space are not enough: the vendor has to match in full.
  EXPECT_FALSE(ParseInquiryIdentity(Inquiry("VELTRAN", "RK877-44"), identity));
  const auto full = Inquiry("VELTRANE", "RK877-44");
  // Vendor and product are valid here and only the length is not: 36 bytes end just before byte
  // 36.
  EXPECT_FALSE(ParseInquiryIdentity(std::span<const BYTE>(full.data(), 36), identity));
  EXPECT_FALSE(ParseInquiryIdentity({}, identity));
  EXPECT_EQ(identity.kind, 123);

  // The fixed seed repeats the same 2000 blocks of 0 to 63 bytes in every run. Blocks above 16
  // bytes get a real vendor, so that parsing goes on past the vendor check. The result is not
  // compared, as the point is that any length and content can be parsed without a crash.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::vector<BYTE> noise(random() % 64);
    for (auto& b : noise) b = static_cast<BYTE>(random());
    if (noise.size() > 16) std::memcpy(noise.data() + 8, "VELTRANE", 8);
    DeviceIdentity any;
    ParseInquiryIdentity(noise, any);
  }
}

TEST(DeviceIdentity, FirmwareVersionFromTheRevisionField) {
  struct Case {
    int32_t kind;
    const char* revision;
    WORD version;
  };
  // The low byte is the number before the point and the high byte the one after it, both in
  // binary: "0312" gives 3 and 12, so 0x0C03. Kind 18 splits four digits into two pairs, while the
  // dotted texts split at the point.
  const Case cases[] = {
      {18, "0312", 0x0C03},  // 3.12
      {18, "0123", 0x1701},  // 1.23
      {18, "1234", 0x220C},  // 12.34
      {4, "1.5 ", 0x0501},   // 1.05
      {4, "1.50", 0x3201},   // unchanged: 1.50
      {5, "2.01", 0x0102},
      {6, "V1.2", 0x0201},   // letters are skipped
      {8, "    ", 0x0000},
  };
  for (const Case& c : cases) EXPECT_EQ(nk::FirmwareVersionFromRevision(c.kind, c.revision), c.version) << c.revision;
}

TEST(ModelTable, NamesAndCodes) {
  // Names match in any letter case but only as a whole: "RK877" begins several products and still
  // gives -1.
  EXPECT_EQ(nk::FindModelIndexByName("wk3777"), 6);
  EXPECT_EQ(nk::FindModelIndexByName("WK0777"), 8);
  EXPECT_EQ(nk::FindModelIndexByName("JK688-74"), 65);
  EXPECT_EQ(nk::FindModelIndexByName("RK877"), -1);
  EXPECT_EQ(nk::FindModelIndexByName(nullptr), -1);
  EXPECT_EQ(nk::FindModelCode(6), 6);
  // The numbers 6 and 8 found by name above share code 6, so a code does not lead back to a single
  // model.
  EXPECT_EQ(nk::FindModelCode(8), 6);
  EXPECT_EQ(nk::FindModelCode(50), 46);
  EXPECT_EQ(nk::FindModelCode(2), -1);
}
