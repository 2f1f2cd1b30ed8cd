#pragma once
// The download dialog on emulated scanners, through the scanner library's exports in the same
// process, with the window framework's harness answering the prompts and the file dialog.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "download/DownloadDialog.h"
#include "download/DownloadStrings.h"
#include "emulator/EmulatedScanner.h"
#include "platform/ui/test/Harness.h"
#include "scanner/include/norvik32.h"
#include "tests/scanner/EmulatorFixture.h"

namespace dltest {

constexpr BYTE kLoadFirmware = 0xE0;
constexpr BYTE kSetUniqueRecord = 0x42;

// The file's bytes: a pattern that differs from block to block.
inline std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 0x12345678u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

class DownloadFixture : public EmulatedScanners {
 protected:
  void SetUp() override {
    EmulatedScanners::SetUp();
    ASSERT_EQ(NKSelectInterface(NK_INTERFACE_STI_USB, nullptr, 0), NK_OK);
  }
  void TearDown() override {
    NKClose();
    EmulatedScanners::TearDown();
  }
  // A scanner of the model waiting in download mode (TEST UNIT READY: not ready, no document).
  std::shared_ptr<emu::CEmulatedScanner> InDownloadMode(const std::string& model) {
    auto scanner = Attach(model);
    scanner->SetCondition(emu::Sense{emu::kSenseNotReady, 0x3A, 0x00});
    return scanner;
  }
  std::filesystem::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = devices_.Dir() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // The file dialog answers with this path.
  void ChooseOnBrowse(const std::filesystem::path& path) {
    h_.chooseFile = [this, path](ui::FileRequest& r) {
      lastRequest_ = r;
      r.paths = {path.string()};
      return true;
    };
  }
  static std::vector<emu::RecordedCommand> Of(const emu::CEmulatedScanner& scanner, BYTE opcode) {
    std::vector<emu::RecordedCommand> out;
    for (const auto& r : scanner.Recorded())
      if (!r.cdb.empty() && r.cdb[0] == opcode) out.push_back(r);
    return out;
  }
  static std::string Text(uint32_t id) { return std::string(dl::DownloadText(id)); }
  // Runs the dialog of a model code; the script gets the dialog itself.
  int Run(int model, int id, std::function<void(ui::test::DialogDriver&, dl::CDownloadDialog&)> script) {
    dl::CDownloadDialog dlg;
    dlg.m_nModel = model;
    dlg.m_nScsiId = id;
    if (script)
      h_.OnModal(dl::CDownloadDialog::IDD, [&](ui::test::DialogDriver& d) { script(d, dlg); });
    return dlg.DoModal();
  }

  ui::test::Harness h_;
  ui::FileRequest lastRequest_;
};

}  // namespace dltest
