/*
 * Checks how CDeviceList turns Still Image descriptions into model names and interface numbers,
 * and how the filter mask decides which records it takes. The first test adds handmade records
 * directly. The second writes a device file, lets CStillImageToolKit enumerate it into the list
 * and compares the entries in file order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "emulator/EmulatorBackend.h"
#include "scanner/exports/DeviceList.h"
#include "scanner/transport/StillImageToolKit.h"
#include "tests/scanner/EmulatedDevices.h"

using nk::CDeviceList;

namespace {

// Everything not set here is zero. The model field carries the whole description, such as
// "Veltrane KE677", which the list cuts down to "KE677". The texts are copied without a bound, so
// a description has to fit that field.
NKDeviceInfo Record(const char* description, uint16_t interfaceNumber = 4) {
  NKDeviceInfo record{};
  record.valid = 1;
  record.interfaceNumber = interfaceNumber;
  std::strcpy(record.vendor, "Veltrane");
  std::strcpy(record.model, description);
  std::strcpy(record.localName, "local");
  return record;
}

CDeviceList WithMask(uint32_t mask) {
  CDeviceList list;
  NKDeviceFilter filter{sizeof(NKDeviceFilter), NK_DEVICE_FILTER_SIGNATURE, mask, {}};
  list.SetFilter(filter);
  return list;
}

}  // namespace

TEST(DeviceList, MatchesDescriptionsThroughTheBrandMask) {
  struct Case {
    const char* description;
    uint32_t mask;
    int32_t result;
    const char* model;
    uint16_t interfaceNumber;
  };
  // KE677 is refused under mask 0x02 and taken under 0x01. An accepted record may change:
  // RK877-44jZ arrives on interface 4 and is listed on 6, and NK977-44-DBE is listed as
  // NK977-44GTY. The lower-case "veltrane" shows that descriptions are compared with their letter
  // case.
  const Case cases[] = {
      {"Veltrane KE677", 0x02, NK_ERR_NO_SCANNER, "", 0},
      {"Veltrane KE677", 0x01, NK_OK, "KE677", 4},
      {"Veltrane RK877-44jZ", 0x02, NK_OK, "RK877-44jZ", 6},
      {"Veltrane RK877-44", 0x02, NK_OK, "RK877-44", 4},
      {"Veltrane NK977-44-DBE", 0x08, NK_OK, "NK977-44GTY", 4},
      {"Veltrane NK977-44-DBE", 0x02, NK_ERR_NO_SCANNER, "", 0},
      {"veltrane RK877-44", 0x03, NK_ERR_NO_SCANNER, "", 0},
      {"HUX H443", 0x10, NK_OK, "H443", 4},
      {"********", 0x10, NK_OK, "KH977-75", 4},
      {"Othermaker X1", 0xFF, NK_ERR_NO_SCANNER, "", 0},
  };
  for (const Case& c : cases) {
    CDeviceList list = WithMask(c.mask);
    ASSERT_EQ(list.Add(Record(c.description)), c.result) << c.description;
    if (c.result != NK_OK) {
      EXPECT_EQ(list.GetCount(), 0);
      continue;
    }
    NKDeviceInfo out;
    // The 0xEE pattern makes visible which bytes GetAt() writes.
    std::memset(&out, 0xEE, sizeof out);
    ASSERT_EQ(list.GetAt(0, &out), NK_OK);
    EXPECT_STREQ(out.model, c.model) << c.description;
    EXPECT_EQ(out.interfaceNumber, c.interfaceNumber) << c.description;
    EXPECT_EQ(out.valid, 1u);
    EXPECT_EQ(out.reserved[0], 0xEE);  // the caller's other bytes stay as they were
    EXPECT_EQ(list.GetAt(1, &out), NK_ERR_ARGUMENT);
  }
  // A SCSI record keeps its interface even where the row says the network one.
  CDeviceList list;
  ASSERT_EQ(list.Add(Record("Veltrane RK877-44jZ", 3)), NK_OK);
  NKDeviceInfo out;
  list.GetAt(0, &out);
  EXPECT_EQ(out.interfaceNumber, 3);
}

TEST(DeviceList, EnumeratesTheStillImageScanners) {
  EmulatedDevices devices;
  // Mask 0x12 joins 0x02 and 0x10 and so drops KE677, leaving four of the five scanners. The name
  // line has no "[scanner]" header before it, so it belongs to the last entry, the H443.
  devices.Write(EmulatedDevices::Scanner("RK877-44jZ") + EmulatedDevices::Scanner("KE677") +
                EmulatedDevices::Scanner("RK877-44", "scsi", 2) + EmulatedDevices::Scanner("RK877-44", "1394") +
                EmulatedDevices::Scanner("H443", "usb", 0, "HUX") + "name = " + std::string(100, 'n') + "\n");
  emu::InstallEmulatorBackend()->Reset();
  nk::CStillImageToolKit transport(4);
  CDeviceList list = WithMask(0x12);
  ASSERT_EQ(transport.EnumerateDevices(&list), nk::kTkOk);
  ASSERT_EQ(list.GetCount(), 4);
  NKDeviceInfo out;
  const std::pair<const char*, uint16_t> expected[] = {
      {"RK877-44jZ", 6}, {"RK877-44", 3}, {"RK877-44", 5}, {"H443", 4}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(list.GetAt(static_cast<uint32_t>(i), &out), NK_OK);
    EXPECT_STREQ(out.model, expected[i].first);
    EXPECT_EQ(out.interfaceNumber, expected[i].second);
  }
  // After the loop, out still holds the last entry. Its 100-letter name is cut to 63 characters,
  // and the text still ends properly.
  EXPECT_STREQ(out.vendor, "HUX");
  EXPECT_EQ(std::string(out.localName), std::string(63, 'n'));
  EXPECT_EQ(transport.EnumerateDevices(nullptr), nk::kTkOutOfRange);
}
