// The download dialog: identification, the file and its CRC, the block download with its status
// checks, history record, progress and settle time, and the ends of the dialog.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <random>

#include "download/DownloadSteps.h"
#include "download/UpdateFirmware.h"
#include "emulator/ServiceCommands.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "platform/core/InstanceLock.h"
#include "scan/ScanStrings.h"
#include "tests/download/DownloadTestSupport.h"

namespace {

using dltest::DownloadFixture;
using dltest::kLoadFirmware;
using dltest::kSetUniqueRecord;
using dltest::Pattern;
using ui::test::DialogDriver;

// ---- Identification ----

TEST_F(DownloadFixture, IdentifiesTheConfiguredScanner) {
  auto scanner = InDownloadMode("RKQ847-75");
  // The dialog shows this revision as a number with two decimals and no leading zero: "0310" must
  // come out as "3.10" below.
  scanner->SetRevision("0310");
  scanner->SetDetailTexts("RKQ847-75 detail", "FPGA 1.00");
  NKScannerInfo info{};
  ASSERT_EQ(NKOpen("RKQ847-75", -1, &info), NK_OK);
  const std::string vendor = info.vendor, model = info.model;
  // The scanner is opened here only to learn the vendor and model texts. It has to be closed
  // again, since the dialog opens the scanner itself and ends with m_bOpened set.
  NKClose();

  Run(61, -1, [&](DialogDriver& d, dl::CDownloadDialog& dlg) {
    EXPECT_EQ(d.Text(dl::CDownloadDialog::kVendor), vendor);
    EXPECT_EQ(d.Text(dl::CDownloadDialog::kModel), model);
    EXPECT_EQ(d.Text(dl::CDownloadDialog::kVersion), "3.10");
    EXPECT_EQ(d.Text(dl::CDownloadDialog::kDetail), "RKQ847-75 detail");
    // With no file chosen there is nothing to compute a CRC from, so the field shows the "unknown"
    // text and OK stays disabled. Choosing a file is what enables OK.
    EXPECT_EQ(d.Text(dl::CDownloadDialog::kCrc), "不明");
    EXPECT_FALSE(d.Visible(dl::CDownloadDialog::kIdLabel));
    EXPECT_FALSE(d.Visible(dl::CDownloadDialog::kIdValue));
    EXPECT_TRUE(d.Enabled(dl::CDownloadDialog::kBrowse));
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    EXPECT_TRUE(dlg.m_bOpened);
    d.Click(ui::IDCANCEL);
  });
  // Cancelling before a download has succeeded leaves message 204. After a success the same click
  // adds no message, which the block download test checks.
  EXPECT_EQ(h_.Prompts().Last().text, Text(204));
}

TEST_F(DownloadFixture, AnotherModelOrNoneEndsTheDialog) {
  InDownloadMode("RKQ847-75");  // code 61
  // The attached scanner answers to code 61, so asking for 62 must make the dialog close by
  // itself. No script is passed because nothing is left to click.
  EXPECT_EQ(Run(62, -1, nullptr), ui::IDCANCEL);
  EXPECT_EQ(h_.Prompts().Last().text, Text(213));
  EXPECT_EQ(h_.Prompts().Last().style, ui::MB_ICONEXCLAMATION);
  EXPECT_NE(NKOpen("RKQ847-75", -1, nullptr), NK_ERR_BUSY);  // the found scanner was closed again
  NKClose();

  // With the device list emptied and the backend reset there is no scanner to find at all. That
  // case has its own message, 202 instead of 213.
  devices_.Write("");
  backend_->Reset();
  EXPECT_EQ(Run(61, -1, nullptr), ui::IDCANCEL);
  EXPECT_EQ(h_.Prompts().Last().text, Text(202));
}

TEST_F(DownloadFixture, ModelNamesAreTheMaintenanceWindowsDeviceNames) {
  for (int code = 0; code < 18; ++code) EXPECT_EQ(dl::ModelNameId(code), 0u) << code;
  for (int code = 18; code <= 64; ++code) {
    // The device string ids run in two stretches with a gap between them: code 36 gives 503 + 36 =
    // 539, while code 37 gives 508 + 37 = 545.
    const uint32_t device = static_cast<uint32_t>(code <= 36 ? 503 + code : 508 + code);
    EXPECT_EQ(dl::ModelName(code), scan::ScanStrings().Get(device)) << code;
  }
  // The ids do not follow the codes by a fixed offset. From 18 to 19 the id rises by three, but
  // from 19 to 23 it rises by only two, so single points are pinned here.
  EXPECT_EQ(dl::ModelNameId(18), 305u);
  EXPECT_EQ(dl::ModelNameId(19), 308u);
  EXPECT_EQ(dl::ModelNameId(23), 310u);
  EXPECT_EQ(dl::ModelNameId(64), 351u);
}

// ---- CRC ----

TEST(DownloadCrcTest, KnownValues) {
  const std::string abc = "abc", digits = "123456789";
  EXPECT_EQ(dl::Crc16({reinterpret_cast<const uint8_t*>(abc.data()), abc.size()}), 0x61DA);
  // "123456789" is the customary check string for CRC algorithms, so this value can be compared
  // with published CRC-16 tables.
  EXPECT_EQ(dl::Crc16({reinterpret_cast<const uint8_t*>(digits.data()), digits.size()}), 0x6F91);
  // Empty input returns the start value unchanged. That is why the piecewise run below can begin
  // with 0xFFFF and still reach the same result as a single call.
  EXPECT_EQ(dl::Crc16({}), 0xFFFF);
  // Pieces of any length continue the same CRC.
  const auto bytes = Pattern(1000);
  const uint16_t whole = dl::Crc16(bytes);
  uint16_t pieces = 0xFFFF;
  // The piece length cycles through 1 to 13, because 13 % 13 + 1 is 1 again. Ten full cycles cover
  // 910 bytes and the pieces 1 to 12 another 78, so the last piece starts at 988 with n = 13 and
  // std::min cuts it to the 12 bytes left.
  for (size_t at = 0, n = 1; at < bytes.size(); at += n, n = n % 13 + 1)
    pieces = dl::Crc16({bytes.data() + at, std::min(n, bytes.size() - at)}, pieces);
  EXPECT_EQ(pieces, whole);
}

TEST_F(DownloadFixture, FileCrcMatchesThePeerAndAnUnreadableFileStaysUnknown) {
  // The fixed seed gives the same bytes on every run, so a mismatch with the peer can be
  // reproduced.
  std::mt19937 random(85);
  std::vector<uint8_t> bytes(1 << 20);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  const auto path = WriteFile("random.x", bytes);
  // The peer is set up with the polynomial 0x11021, the start value 0xFFFF, reflected bit order
  // and no final XOR. These have to agree with dl::Crc16, or the two results differ for nearly
  // every file.
  const std::string command = "/usr/bin/python3 -c \"import crcmod,sys; f=crcmod.mkCrcFun(0x11021, 0xFFFF, True, 0); "
                              "print('%04X' % f(open(sys.argv[1],'rb').read()))\" " + path.string();
  FILE* peer = popen(command.c_str(), "r");
  ASSERT_NE(peer, nullptr);
  char line[16] = {};
  // If Python or the module is absent, nothing arrives on standard output and fgets returns null.
  // The result is kept in a flag so that the pipe is closed before the assertion can leave the
  // test.
  const bool read = fgets(line, sizeof line, peer) != nullptr;
  pclose(peer);
  ASSERT_TRUE(read) << "python3-crcmod is needed";
  const auto crc = dl::FileCrc(path);
  ASSERT_TRUE(crc.has_value());
  char ours[8];
  // The newline is part of the comparison: Python's print writes one and fgets keeps it in the
  // buffer.
  std::snprintf(ours, sizeof ours, "%04X\n", *crc);
  EXPECT_STREQ(ours, line);

  InDownloadMode("RKQ847-75");
  ChooseOnBrowse(devices_.Dir() / "missing.x");
  Run(61, -1, [&](DialogDriver& d, dl::CDownloadDialog&) {
    d.Click(dl::CDownloadDialog::kBrowse);
    // The name of an unreadable file is still shown; only its CRC stays unknown.
    EXPECT_EQ(d.Text(dl::CDownloadDialog::kFileName), "missing.x");
    EXPECT_EQ(d.Text(dl::CDownloadDialog::kCrc), "不明");
    d.Click(ui::IDCANCEL);
  });
  // The file request: the library's folder, "*.x", both cases of the extension.
  ASSERT_EQ(lastRequest_.filters.size(), 1u);
  EXPECT_EQ(lastRequest_.filters[0].description, "ダウンロード ファイル(*.x)");
  EXPECT_EQ(lastRequest_.filters[0].patterns, "*.x;*.X");
  EXPECT_EQ(lastRequest_.fileName, "*.x");
  EXPECT_FALSE(lastRequest_.folder.empty());
  EXPECT_EQ(lastRequest_.folder.back(), '/');
}

// ---- Download ----

struct Observed {
  std::vector<int> uppers;  // the progress window's range at each block
  // Overwritten at each block, so after the download it holds the time of the last one, from which
  // the settle time is measured.
  uint64_t lastBlockTick = 0;
  std::string stampAtFirstBlock;  // what a record written just before would carry
};

TEST_F(DownloadFixture, SendsTheFileInBlocksWithTheHistoryRecordFirst) {
  // 65536 bytes fill exactly one block and must not cause an empty second one. One byte more needs
  // a second block that carries a single byte.
  for (const size_t size : {size_t{65536}, size_t{65537}}) {
    SCOPED_TRACE(size);
    NKClose();
    backend_->Reset();
    auto scanner = InDownloadMode("RKQ847-75");
    const auto bytes = Pattern(size);
    const auto path = WriteFile("firmware.x", bytes);
    ChooseOnBrowse(path);
    Observed seen;
    dl::CDownloadDialog* running = nullptr;
    bool escapeQueued = false;
    // The replacement handler only observes. It passes each command on to this one, which stores
    // the blocks that are compared with the file afterwards.
    const auto original = scanner->HandlerFor(kLoadFirmware);
    scanner->SetHandler(kLoadFirmware, [&, original](emu::CEmulatedScanner& s, const emu::Command& c) {
      seen.uppers.push_back(running && running->Progress() ? running->Progress()->Upper() : -1);
      seen.lastBlockTick = h_.Clock().TickMs();
      if (seen.stampAtFirstBlock.empty()) seen.stampAtFirstBlock = maint::MakeHistoryRecord(19, 0).Stamp();
      if (!escapeQueued && running) {
        // Esc while the blocks go out: the disabled dialog takes nothing.
        ui::Message esc;
        esc.message = ui::WM_KEYDOWN;
        esc.key = ui::VK_ESCAPE;
        // Posting only queues the key, so it is handled when the dialog next takes messages. Had
        // it closed the dialog, the IsOpen check after the OK click would fail.
        h_.Post(*running, esc);
        escapeQueued = true;
      }
      return original(s, c);
    });
    // The prompts are counted below, so those left from the previous size must be gone first.
    h_.Prompts().Clear();
    Run(61, -1, [&](DialogDriver& d, dl::CDownloadDialog& dlg) {
      // The block handler reaches the progress window through this pointer, so it must be set
      // before OK is clicked. Until then the handler would note -1 as the range.
      running = &dlg;
      d.Click(dl::CDownloadDialog::kBrowse);
      EXPECT_TRUE(d.Enabled(ui::IDOK));
      EXPECT_EQ(d.Text(dl::CDownloadDialog::kPath), devices_.Dir().string() + "/");
      EXPECT_EQ(d.Text(dl::CDownloadDialog::kFileName), "firmware.x");
      char crc[8];
      std::snprintf(crc, sizeof crc, "%04X", dl::Crc16(bytes));
      EXPECT_EQ(d.Text(dl::CDownloadDialog::kCrc), crc);
      d.Click(ui::IDOK);
      EXPECT_TRUE(d.IsOpen());
      EXPECT_TRUE(dlg.m_bDownloaded);
      EXPECT_FALSE(d.Enabled(ui::IDOK));
      EXPECT_FALSE(d.Enabled(dl::CDownloadDialog::kBrowse));
      EXPECT_EQ(d.Text(dl::CDownloadDialog::kVendor), "不明");
      // The settle after the last block lasts exactly ten seconds on the harness clock.
      EXPECT_EQ(h_.Clock().TickMs() - seen.lastBlockTick, 10000u);
      ASSERT_EQ(h_.Prompts().size(), 1u);
      EXPECT_EQ(h_.Prompts().Last().text, Text(105));
      EXPECT_EQ(h_.Prompts().Last().caption, ui::PromptCaption());
      d.Click(ui::IDCANCEL);  // after a success: no message
    });
    EXPECT_EQ(h_.Prompts().size(), 1u);
    EXPECT_TRUE(escapeQueued);

    const size_t blocks = size > 65536 ? 2 : 1;
    std::vector<uint8_t> sent;
    for (const auto& block : scanner->ServiceCommands().FirmwareBlocks()) sent.insert(sent.end(), block.begin(), block.end());
    EXPECT_EQ(sent, bytes);
    const auto loads = Of(*scanner, kLoadFirmware);
    ASSERT_EQ(loads.size(), blocks);
    for (size_t k = 0; k < blocks; ++k) {
      // Byte 3 carries the block's number, counted from 1, and byte 4 the total. For 65537 bytes
      // the two commands carry 1 of 2 and 2 of 2.
      EXPECT_EQ(loads[k].cdb[3], k + 1);
      EXPECT_EQ(loads[k].cdb[4], blocks);
    }
    // The range is the block count plus ten further steps and is fixed before the first block goes
    // out: two blocks must have seen 12 both times.
    EXPECT_EQ(seen.uppers, std::vector<int>(blocks, static_cast<int>(blocks) + 10));

    // The firmware-update record (kind 19, result 0, the clock's stamp) went first.
    const auto recorded = scanner->Recorded();
    // The size of the list stands for "not found". If no record was sent, its index stays at the
    // size and the "less than" check below fails, as firstLoad can never be larger.
    size_t record = recorded.size(), firstLoad = recorded.size();
    for (size_t i = 0; i < recorded.size(); ++i) {
      if (recorded[i].cdb[0] == kSetUniqueRecord && record == recorded.size()) record = i;
      if (recorded[i].cdb[0] == kLoadFirmware && firstLoad == recorded.size()) firstLoad = i;
    }
    EXPECT_LT(record, firstLoad);
    const auto& unique = scanner->ServiceCommands().UniqueRecords();
    ASSERT_TRUE(unique.count(19));
    const auto expected = maint::MakeHistoryRecord(19, 0);
    EXPECT_EQ(unique.at(19).size(), 128u);
    // Only the first 8 bytes are compared with a record made now, because the time stamp starts at
    // byte 8 and the clock has moved on since. The stamp is compared with the one noted at the
    // first block.
    EXPECT_EQ(0, std::memcmp(unique.at(19).data(), &expected, 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(unique.at(19).data()) + 8), seen.stampAtFirstBlock);
  }
}

TEST_F(DownloadFixture, OnlyTheNewestModelsGetTheHistoryRecord) {
  auto scanner = InDownloadMode("KH977-75");  // code 45
  ChooseOnBrowse(WriteFile("firmware.x", Pattern(100)));
  Run(45, -1, [&](DialogDriver& d, dl::CDownloadDialog&) {
    d.Click(dl::CDownloadDialog::kBrowse);
    d.Click(ui::IDOK);
    d.Click(ui::IDCANCEL);
  });
  // The block did go out, so the absent history record is due to the model and not to a refused
  // download.
  EXPECT_EQ(scanner->ServiceCommands().FirmwareBlocks().size(), 1u);
  EXPECT_TRUE(Of(*scanner, kSetUniqueRecord).empty());
}

TEST_F(DownloadFixture, TheScannersStatusDecidesWhetherItStarts) {
  struct Case {
    const char* what;
    // Without a condition the scanner stays as Attach leaves it, ready and not in download mode,
    // which already is a reason to refuse the start.
    std::optional<emu::Sense> condition;
    bool closeFirst;
    uint32_t text;
    // Whether OK is enabled again after the refusal, so that the user can correct the state and
    // retry. Browse stays disabled in all four cases.
    bool startAgain;
  } cases[] = {
      {"ready: a document is set", std::nullopt, false, 207, true},
      {"second cover open", emu::Sense{emu::kSenseNotReady, 0x80, 0x02}, false, 208, true},
      {"cover open", emu::Sense{emu::kSenseNotReady, 0x80, 0x01}, false, 209, false},
      {"not open", emu::Sense{emu::kSenseNotReady, 0x3A, 0x00}, true, 209, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NKClose();
    backend_->Reset();
    auto scanner = Attach("RKQ847-75");
    if (c.condition) scanner->SetCondition(*c.condition);
    ChooseOnBrowse(WriteFile("firmware.x", Pattern(10)));
    h_.Prompts().Clear();
    Run(61, -1, [&](DialogDriver& d, dl::CDownloadDialog&) {
      d.Click(dl::CDownloadDialog::kBrowse);
      // The scanner is closed behind the dialog's back, after the file is chosen and before the
      // status is asked for. The user gets the same message as for an open cover.
      if (c.closeFirst) NKClose();
      d.Click(ui::IDOK);
      EXPECT_EQ(h_.Prompts().Last().text, Text(c.text));
      EXPECT_EQ(d.Enabled(ui::IDOK), c.startAgain);
      EXPECT_FALSE(d.Enabled(dl::CDownloadDialog::kBrowse));
      d.Click(ui::IDCANCEL);
    });
    // A refused start does not count as a download, so cancelling still gives the message for an
    // unfinished one.
    EXPECT_EQ(h_.Prompts().Last().text, Text(204));
    EXPECT_TRUE(scanner->ServiceCommands().FirmwareBlocks().empty());
    EXPECT_TRUE(Of(*scanner, kSetUniqueRecord).empty());
  }
}

TEST_F(DownloadFixture, AFailedBlockEndsTheDownloadWithoutTheSettle) {
  auto scanner = InDownloadMode("RKQ847-75");
  const auto bytes = Pattern(3 * 65536);
  ChooseOnBrowse(WriteFile("firmware.x", bytes));
  const auto original = scanner->HandlerFor(kLoadFirmware);
  scanner->SetHandler(kLoadFirmware, [original](emu::CEmulatedScanner& s, const emu::Command& c) {
    // The second of three blocks is refused here without reaching the original handler, so it is
    // not stored either.
    if (c.cdb[3] == 2) return emu::Reply::Check(emu::Sense{emu::kSenseHardwareError, 0x44, 0x00});
    return original(s, c);
  });
  Run(61, -1, [&](DialogDriver& d, dl::CDownloadDialog& dlg) {
    d.Click(dl::CDownloadDialog::kBrowse);
    const uint64_t before = h_.Clock().TickMs();
    d.Click(ui::IDOK);
    // A settle would add 10000 ms to the clock, so staying under 1000 shows that it was skipped.
    EXPECT_LT(h_.Clock().TickMs() - before, 1000u);
    EXPECT_EQ(h_.Prompts().Last().text, Text(210));
    EXPECT_FALSE(dlg.m_bDownloaded);
    // Once blocks have been sent, a failure leaves both buttons disabled. A file refused before
    // sending gives Browse back instead.
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    EXPECT_FALSE(d.Enabled(dl::CDownloadDialog::kBrowse));
    d.Click(ui::IDCANCEL);
  });
  EXPECT_EQ(h_.Prompts().Last().text, Text(204));
  const auto& blocks = scanner->ServiceCommands().FirmwareBlocks();
  // Only block 1 was stored. Block 3 would have passed through to the original handler, so its
  // absence shows that sending stopped at the failure.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0], std::vector<uint8_t>(bytes.begin(), bytes.begin() + 65536));
}

TEST_F(DownloadFixture, EmptyAndOverlongFilesAreRefusedBeforeAnythingIsSent) {
  auto scanner = InDownloadMode("RKQ847-75");
  const auto empty = WriteFile("empty.x", {});
  // 255 blocks and one byte: the 256th block would go out as block 0.
  const auto overlong = devices_.Dir() / "overlong.x";
  {
    const int fd = ::open(overlong.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate sets the length without writing any data. The 16711681 bytes need 256 blocks, and
    // 256 does not fit in the one-byte block number.
    ASSERT_EQ(::ftruncate(fd, 255 * 65536 + 1), 0);
    ::close(fd);
  }
  for (const auto& path : {empty, overlong}) {
    SCOPED_TRACE(path.filename().string());
    ChooseOnBrowse(path);
    // The same scanner serves both files, so its recorded commands are cleared to judge each run
    // by itself.
    scanner->ClearRecord();
    Run(61, -1, [&](DialogDriver& d, dl::CDownloadDialog&) {
      d.Click(dl::CDownloadDialog::kBrowse);
      d.Click(ui::IDOK);
      EXPECT_EQ(h_.Prompts().Last().text, Text(210));
      EXPECT_TRUE(d.Enabled(dl::CDownloadDialog::kBrowse));  // another file may be chosen
      d.Click(ui::IDCANCEL);
    });
    EXPECT_TRUE(scanner->ServiceCommands().FirmwareBlocks().empty());
    EXPECT_TRUE(Of(*scanner, kSetUniqueRecord).empty());
  }
  // The largest file that fits is sent whole, as 255 blocks.
  const auto largest = Pattern(255 * 65536);
  ChooseOnBrowse(WriteFile("largest.x", largest));
  Run(61, -1, [&](DialogDriver& d, dl::CDownloadDialog&) {
    d.Click(dl::CDownloadDialog::kBrowse);
    d.Click(ui::IDOK);
    EXPECT_EQ(h_.Prompts().Last().text, Text(105));
    d.Click(ui::IDCANCEL);
  });
  const auto loads = Of(*scanner, kLoadFirmware);
  ASSERT_EQ(loads.size(), 255u);
  // 255 is the largest value one command byte can hold, so here the block number and the total
  // both reach their limit.
  EXPECT_EQ(loads.back().cdb[3], 255);
  EXPECT_EQ(loads.back().cdb[4], 255);
}

// What the steps ask of their windows, written down.
class RecordingHost : public dl::IDownloadHost {
 public:
  void ShowMessage(UINT code) override { messages.push_back(code); }
  void EnableStart(bool enable) override { start = enable; }
  void EnableBrowse(bool enable) override { browse = enable; }
  void BeginProgress(int upper) override { progressUpper = upper; }
  void StepProgress() override { ++steps; }
  void EndProgress() override {}
  // Adds up the requested time without sleeping, so the settle can be checked without waiting for
  // it.
  void Wait(uint32_t ms) override { waited += ms; }
  std::vector<UINT> messages;
  bool start = false, browse = false;
  // -1 means that BeginProgress was never called, which tells a file refused early from a download
  // that had started.
  int progressUpper = -1, steps = 0;
  uint64_t waited = 0;
};

TEST_F(DownloadFixture, TheWholeLengthOfAHugeFileCounts) {
  auto scanner = InDownloadMode("RKQ847-75");
  // dl::Download is called here without the dialog, so the test itself opens the scanner that the
  // steps talk to.
  ASSERT_EQ(NKOpen("RKQ847-75", -1, nullptr), NK_OK);
  // 4 GiB and 10 bytes: its low 32 bits would make a 10-byte file of it.
  const auto huge = devices_.Dir() / "huge.x";
  const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // The shift is done in 64 bits because 1 << 32 does not fit in a 32-bit int. The length is
  // 4294967306 bytes, and its low 32 bits are 10.
  ASSERT_EQ(::ftruncate(fd, (int64_t{1} << 32) + 10), 0);
  ::close(fd);
  RecordingHost host;
  EXPECT_FALSE(dl::Download(huge, 61, host));
  EXPECT_EQ(host.messages, std::vector<UINT>{dl::kMsgFailed});
  EXPECT_TRUE(host.browse);
  EXPECT_EQ(host.progressUpper, -1);
  EXPECT_TRUE(scanner->ServiceCommands().FirmwareBlocks().empty());
  EXPECT_TRUE(Of(*scanner, kSetUniqueRecord).empty());

  // A file that cannot be opened: 308 and Browse again.
  RecordingHost missing;
  EXPECT_FALSE(dl::Download(devices_.Dir() / "missing.x", 61, missing));
  EXPECT_EQ(missing.messages, std::vector<UINT>{dl::kMsgCannotOpen});
  EXPECT_TRUE(missing.browse);

  // The steps of a good file: one block, the settle of ten seconds, the success.
  RecordingHost good;
  EXPECT_TRUE(dl::Download(WriteFile("good.x", Pattern(5)), 61, good));
  EXPECT_EQ(good.messages, std::vector<UINT>{dl::kMsgSuccess});
  // One block plus the ten further steps make 11, and the step count must reach the same number
  // for the bar to end full.
  EXPECT_EQ(good.progressUpper, 11);
  EXPECT_EQ(good.steps, 11);
  EXPECT_EQ(good.waited, 10000u);
}

// ---- The export's checks ----

TEST_F(DownloadFixture, TheExportChecksItsArgumentsAndKeepsASecondRunOut) {
  InDownloadMode("RKQ847-75");
  // Models 17 and 65 lie just outside the named codes 18 to 64. The other two pairs have a valid
  // model, so they are refused for their id, while -1 is accepted elsewhere.
  for (const auto& [model, id] : {std::pair{17, 0}, std::pair{65, 0}, std::pair{61, 7}, std::pair{61, -2}}) {
    h_.Prompts().Clear();
    dl::RunUpdateFirmware(model, id);  // no dialog: a script-less one would fail the test
    ASSERT_EQ(h_.Prompts().size(), 1u) << model << " " << id;
    EXPECT_EQ(h_.Prompts().Last().text, Text(216));
    EXPECT_EQ(h_.Prompts().Last().caption, Text(100));
  }
  bool opened = false;
  h_.OnModal(dl::CDownloadDialog::IDD, [&](DialogDriver& d) {
    opened = true;
    h_.Prompts().Clear();
    // This call comes from inside the running dialog's script, so the outer call still holds the
    // instance lock and the inner one may only show message 215.
    dl::RunUpdateFirmware(61, -1);  // while one runs
    EXPECT_EQ(h_.Prompts().Last().text, Text(215));
    plat::InstanceLock other(dl::kInstanceLockName);
    EXPECT_FALSE(other.TryAcquire());
    d.Click(ui::IDCANCEL);
  });
  dl::RunUpdateFirmware(61, -1);
  // The checks in the script run only if the dialog appears. Without this flag the test could pass
  // with none of them made.
  EXPECT_TRUE(opened);
  plat::InstanceLock after(dl::kInstanceLockName);
  // The lock must be free again once the outer call has returned, or no later update could start.
  EXPECT_TRUE(after.TryAcquire());
}

}  // namespace
