/*
 * Builds table images byte by byte, runs CollectSharedScanners over them and checks which entries
 * are kept and how text and counts are cut. Each buffer starts with kSharedEntriesAt zero bytes,
 * and AddEntry then appends one fixed-size entry per call. The entry count is passed apart from
 * the data, so the two can disagree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scanner/exports/SharedScanners.h"

using nk::CollectSharedScanners;
using nk::SharedScannerTables;

namespace {

void AddEntry(std::vector<BYTE>& data, const std::string& name, BYTE nameLength, const char* maker,
              const std::string& model, uint32_t value, BYTE flags) {
  std::vector<BYTE> entry(nk::kSharedEntryBytes, 0);
  // The length byte is set apart from the text, so a test can claim 255 for a name of 64
  // characters.
  entry[0] = nameLength;
  std::memcpy(entry.data() + 1, name.data(), std::min<size_t>(name.size(), 64));
  std::memcpy(entry.data() + 65, &value, 4);
  entry[78] = flags;
  // The maker is not cut here: beyond 32 characters the model, written next at 253, would
  // overwrite its tail.
  std::memcpy(entry.data() + 221, maker, std::strlen(maker));
  std::memcpy(entry.data() + 253, model.data(), std::min<size_t>(model.size(), 51));
  data.insert(data.end(), entry.begin(), entry.end());
}

}  // namespace

TEST(SharedScanners, KeepsTheMakersVisibleScanners) {
  std::vector<BYTE> data(nk::kSharedEntriesAt, 0);
  AddEntry(data, "scanner-a", 9, "Veltrane Corp", "RK877-44", 0x01020304, 0);
  AddEntry(data, "hidden", 6, "VELTRANE", "RK877-44", 1, 0x10);
  AddEntry(data, "other", 5, "OTHERCO", "X1", 1, 0);
  AddEntry(data, "scanner-b", 9, "veltrane", "NK977-44", 7, 0x01);
  auto tables = std::make_unique<SharedScannerTables>();
  // Kept entries are packed without gaps, so scanner-b, the fourth entry, becomes records[1].
  ASSERT_EQ(CollectSharedScanners(data, 4, *tables), 2u);
  EXPECT_STREQ(tables->records[0].name, "scanner-a");
  EXPECT_STREQ(tables->records[0].secondText, "RK877-44");
  EXPECT_EQ(tables->records[0].value, 0x01020304u);
  EXPECT_STREQ(tables->records[1].name, "scanner-b");
  EXPECT_EQ(tables->records[1].flags, 1u);
}

// A stored length of up to 255 and more entries than the tables hold are cut, never overrun.
TEST(SharedScanners, ClampsNamesCountsAndTruncatedData) {
  std::vector<BYTE> data(nk::kSharedEntriesAt, 0);
  AddEntry(data, std::string(64, 'x'), 255, "VELTRANE", std::string(51, 'm'), 1, 0);
  auto tables = std::make_unique<SharedScannerTables>();
  ASSERT_EQ(CollectSharedScanners(data, 1, *tables), 1u);
  EXPECT_EQ(std::string(tables->records[0].name), std::string(64, 'x'));
  EXPECT_EQ(std::string(tables->records[0].secondText), std::string(51, 'm'));

  std::vector<BYTE> many(nk::kSharedEntriesAt, 0);
  for (int i = 0; i < 300; ++i) AddEntry(many, "s" + std::to_string(i), 4, "VELTRANE", "RK877-44", 0, 0);
  EXPECT_EQ(CollectSharedScanners(many, 300, *tables), nk::kMaxSharedScanners);
  // Entries past the limit are dropped from the end; the early ones keep their places.
  EXPECT_STREQ(tables->records[255].name, "s255");

  // A count larger than the data: only whole entries that are there.
  many.resize(nk::kSharedEntriesAt + 2 * nk::kSharedEntryBytes + 100);
  EXPECT_EQ(CollectSharedScanners(many, 300, *tables), 2u);
  EXPECT_EQ(CollectSharedScanners(std::span<const BYTE>(many.data(), 5), 300, *tables), 0u);
}
