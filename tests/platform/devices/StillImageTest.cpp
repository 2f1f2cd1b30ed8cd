#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/devices/StillImage.h"

using plat::ParseStillImageDeviceFile;

TEST(StillImageDeviceFile, ReadsEntriesWithTheirDefaults) {
  const auto entries = ParseStillImageDeviceFile(
      "# emulated scanners\n"
      "[scanner]\n"
      "model = RK877-44jZ\r\n"
      "bus = usb ; the default\n"
      "\n"
      "[scanner]\n"
      "model=H443\n"
      "vendor=HUX\n"
      "bus=scsi\n"
      "target=3\n"
      "name=Front desk\n"
      "[scanner]\n"
      "model = WK377\n"
      "bus = 1394\n"
      "description = ZEMRO WK377\n");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].model, "RK877-44jZ");
  EXPECT_EQ(entries[0].info.vendorDescription, "Veltrane");
  EXPECT_EQ(entries[0].info.deviceDescription, "Veltrane RK877-44jZ");
  EXPECT_EQ(entries[0].info.localName, "Veltrane RK877-44jZ");
  EXPECT_EQ(entries[0].info.hardwareConfiguration, plat::kStiHwConfigUsb);
  EXPECT_EQ(entries[0].info.deviceType, plat::kStiDeviceTypeScanner << 16);
  EXPECT_EQ(entries[0].info.internalName, "emulated-0");
  EXPECT_EQ(entries[1].info.hardwareConfiguration, plat::kStiHwConfigScsi);
  EXPECT_EQ(entries[1].info.deviceType & 0xFFFF, plat::kStiSubTypeScsi);
  EXPECT_EQ(entries[1].targetId, 3);
  EXPECT_EQ(entries[1].info.localName, "Front desk");
  EXPECT_EQ(entries[1].info.deviceDescription, "HUX H443");
  EXPECT_EQ(entries[2].info.hardwareConfiguration, plat::kStiHwConfig1394);
  EXPECT_EQ(entries[2].info.deviceDescription, "ZEMRO WK377");
  EXPECT_EQ(entries[2].info.internalName, "emulated-2");
}

TEST(StillImageDeviceFile, LeavesOutWhatItCannotUse) {
  const auto entries = ParseStillImageDeviceFile(
      "model = before any entry\n"
      "[scanner]\n"
      "bus = usb\n"
      "[scanner]\n"
      "model = RK877-44\n"
      "target = 4000\n"
      "target = -1\n"
      "bus = parallel\n"
      "colour = blue\n"
      "no equals sign\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].model, "RK877-44");
  EXPECT_EQ(entries[0].targetId, 0);
  EXPECT_EQ(entries[0].info.hardwareConfiguration, plat::kStiHwConfigUsb);
  EXPECT_TRUE(ParseStillImageDeviceFile("").empty());
  EXPECT_TRUE(ParseStillImageDeviceFile("[scanner]").empty());
}

TEST(StillImageDeviceFile, RandomTextNeverBreaksTheParser) {
  std::mt19937 random(3);
  const std::string pieces[] = {"[scanner]", "model", "=", "bus", "usb", "target", "9", "\n", "#", ";", " ", "\r", "\0"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int i = random() % 40; i > 0; --i) text += pieces[random() % std::size(pieces)];
    for (const auto& entry : ParseStillImageDeviceFile(text)) EXPECT_FALSE(entry.model.empty());
  }
}

TEST(StillImage, DevicesComeFromTheFileAnEnvironmentVariableNames) {
  setenv("KELDA_STILL_IMAGE_DEVICES", "/nonexistent/devices.conf", 1);
  EXPECT_EQ(plat::StillImageDeviceFilePath(), "/nonexistent/devices.conf");
  std::unique_ptr<plat::StillImage> sti;
  ASSERT_EQ(plat::StillImage::Create(2, &sti), plat::kStiOk);
  std::vector<plat::StiDeviceInfo> devices(3);
  EXPECT_EQ(sti->GetDeviceList(&devices), plat::kStiOk);
  EXPECT_TRUE(devices.empty());
  std::unique_ptr<plat::StiDevice> device;
  EXPECT_EQ(sti->CreateDevice("emulated-0", 1, &device), plat::kStiErrDeviceGone);
  unsetenv("KELDA_STILL_IMAGE_DEVICES");
  setenv("XDG_CONFIG_HOME", "/nonexistent/config", 1);
  EXPECT_EQ(plat::StillImageDeviceFilePath(), "/nonexistent/config/Veltrane/StillImageDevices.conf");
  EXPECT_EQ(plat::StillImage::Create(1, &sti), plat::kStiErrNotSupported);
}

// A FIFO in the device file's place lists no device, at once.
TEST(StillImage, AFifoAsTheDeviceFileListsNothing) {
  const std::filesystem::path fifo = std::filesystem::temp_directory_path() /
                                     ("kelda-sti-fifo-" + std::to_string(::getpid()));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  setenv("KELDA_STILL_IMAGE_DEVICES", fifo.c_str(), 1);
  std::unique_ptr<plat::StillImage> sti;
  ASSERT_EQ(plat::StillImage::Create(2, &sti), plat::kStiOk);
  std::vector<plat::StiDeviceInfo> devices(3);
  EXPECT_EQ(sti->GetDeviceList(&devices), plat::kStiOk);
  EXPECT_TRUE(devices.empty());
  unsetenv("KELDA_STILL_IMAGE_DEVICES");
  std::filesystem::remove(fifo);
}

TEST(StillImageDeviceFile, EachEntryNamesItsBackend) {
  const auto entries = ParseStillImageDeviceFile(
      "[scanner]\nmodel = RK877-44\n"
      "[scanner]\nmodel = RK877-44\nbackend = test_rig2\n"
      "[scanner]\nmodel = RK877-44\nbackend = ../../tmp/evil\n"
      "[scanner]\nmodel = RK877-44\nbackend = Emulator\n"
      "[scanner]\nmodel = RK877-44\nbackend =\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].backend, "emulator");
  EXPECT_EQ(entries[1].backend, "test_rig2");
  EXPECT_EQ(plat::StillImageBackendModulePath("/opt/kelda/lib", "emulator"), "/opt/kelda/lib/stidevice_emulator.so");
  for (const char* bad : {"", "a/b", "..", "a.so", "x y", "Emulator", "abcdefghijklmnopqrstuvwxyz0123456"}) {
    EXPECT_FALSE(plat::IsStillImageBackendName(bad)) << bad;
    EXPECT_TRUE(plat::StillImageBackendModulePath("/opt/kelda/lib", bad).empty()) << bad;
  }
}

namespace {

struct OnePort : plat::StiDevicePort {
  bool Present() const override { return true; }
  plat::HRESULT WriteCommand(const BYTE*, DWORD) override { return plat::kStiOk; }
  plat::HRESULT ReadCommand(BYTE*, DWORD*) override { return plat::kStiOk; }
  plat::HRESULT ExecuteRecord(plat::StiScsiCommand&) override { return plat::kStiOk; }
};

struct CountingBackend : plat::StillImageBackend {
  std::shared_ptr<plat::StiDevicePort> Connect(const plat::StiDeviceEntry&) override {
    ++connections;
    return std::make_shared<OnePort>();
  }
  int connections = 0;
};

}  // namespace

// A registered backend answers for the entries that name it; an entry whose backend has no module
// in the library's folder is not a device.
TEST(StillImage, DevicesAnswerThroughTheBackendTheirEntryNames) {
  const std::string file = testing::TempDir() + "/still_image_backends.conf";
  {
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("[scanner]\nmodel = RK877-44\nbackend = counting\n[scanner]\nmodel = H443\nbackend = missing\n", out);
    std::fclose(out);
  }
  setenv("KELDA_STILL_IMAGE_DEVICES", file.c_str(), 1);
  const auto backend = std::make_shared<CountingBackend>();
  plat::RegisterStillImageBackend("counting", backend);
  std::unique_ptr<plat::StillImage> sti;
  ASSERT_EQ(plat::StillImage::Create(2, &sti), plat::kStiOk);
  std::vector<plat::StiDeviceInfo> devices;
  ASSERT_EQ(sti->GetDeviceList(&devices), plat::kStiOk);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].internalName, "emulated-0");
  std::unique_ptr<plat::StiDevice> device;
  EXPECT_EQ(sti->CreateDevice("emulated-0", 1, &device), plat::kStiOk);
  EXPECT_EQ(sti->CreateDevice("emulated-1", 1, &device), plat::kStiErrDeviceGone);
  EXPECT_EQ(backend->connections, 2);
  plat::RegisterStillImageBackend("counting", nullptr);
  unsetenv("KELDA_STILL_IMAGE_DEVICES");
  std::remove(file.c_str());
}
