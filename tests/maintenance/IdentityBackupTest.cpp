// The adjustment-data backup file, the scanner ID and the serial number: the windowless readers
// and codecs, the emulated scanner's held sets under a restore, and the ID and serial windows on
// an emulated scanner through the library's exports, headless.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "app/KeldaStrings.h"
#include "emulator/Opcodes.h"
#include "emulator/ScanCommands.h"
#include "emulator/ServiceCommands.h"
#include "maintenance/AdjustBackupDialogs.h"
#include "maintenance/AdjustIdentityDialogs.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/AdjustmentImage.h"
#include "platform/core/Clock.h"
#include "platform/ui/test/Harness.h"
#include "tests/scanner/EmulatorFixture.h"

namespace {

// Writes v at offset at with the high byte first: 1000000 (0x000F4240) at offset 8 becomes 00 0F
// 42 40. The vector must already reach at + 4, since nothing here grows it.
void PutBE(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A backup image: header with the given fields (reserved bytes patterned) and `size` data bytes.
std::vector<uint8_t> Image(uint32_t size, uint32_t block, uint32_t type, uint32_t signature = 0x564C5820) {
  // The header takes 256 bytes and the data follows, so offset 256 is where the tests start to
  // flip, dump or compare data.
  std::vector<uint8_t> b(256 + size);
  // The seven 4-byte fields end at offset 28. The rest of the header gets nonzero values, so a
  // reader that strayed past the fields would return something other than the expected numbers.
  for (size_t i = 28; i < 256; ++i) b[i] = static_cast<uint8_t>(i);
  PutBE(b, 0, signature);
  PutBE(b, 4, 0x01020304);
  PutBE(b, 8, size);
  PutBE(b, 12, block);
  PutBE(b, 16, type);
  PutBE(b, 20, 0xA1B2C3D4);
  PutBE(b, 24, 7);
  // The pattern starts 03 0a 11 18, and byte 95 is 95 * 7 + 3 = 668, or 9c in its low byte. The
  // dump test spells out both values, so it must change along with this formula.
  for (uint32_t i = 0; i < size; ++i) b[256 + i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

TEST(AdjustmentImageTest, HeaderFieldsLogAndName) {
  const std::vector<uint8_t> image = Image(1000000, 65536, 3);
  // Kept to show further down that reading the header leaves the caller's buffer untouched.
  const std::vector<uint8_t> before = image;
  const maint::AdjustmentHeader h = maint::ReadAdjustmentHeader(image.data());
  EXPECT_EQ(h.signature, maint::kAdjustmentSignature);
  EXPECT_EQ(h.headerVersion, 0x01020304u);
  EXPECT_EQ(h.dataSize, 1000000u);
  EXPECT_EQ(h.blockSize, 65536u);
  EXPECT_EQ(h.dataType, 3u);
  EXPECT_EQ(h.formatVersion, 0xA1B2C3D4u);
  EXPECT_EQ(h.dataVersion, 7u);
  EXPECT_EQ(image, before);
  // The count rounds up: 1000000 / 65536 is about 15.3, so the last, partly filled block is the
  // sixteenth.
  EXPECT_EQ(maint::AdjustmentBlockCount(h), 16u);
  // The log's units are binary: 1000000 / 1048576 gives 0.95 and 65536 / 1024 gives 64.00. The
  // sizes are written in decimal, the versions and the type as eight lower-case hex digits.
  EXPECT_EQ(maint::AdjustmentHeaderLog(h),
            "Header Version\t:0x01020304\r\n"
            "Data Size\t\t:1000000[Byte] (0.95[MByte])\r\n"
            "Transfer Block Size\t:65536[Byte] (64.00[KByte])\r\n"
            "Data Type\t\t:0x00000003\r\n"
            "Data Format Version\t:0xa1b2c3d4\r\n"
            "Data Version\t:0x00000007\r\n");

  // Single-digit month, day, hour, minute and second show that the file name pads them to two
  // places, as in 20260307_090501.
  plat::LocalTime t;
  t.year = 2026, t.month = 3, t.day = 7, t.hour = 9, t.minute = 5, t.second = 1;
  const struct {
    uint16_t kind;
    const char* name;
  } names[] = {{1, "HARDWARE_LUT_20260307_090501.LUT"},
               {2, "MECHANICAL_INFO_20260307_090501.MEC"},
               {3, "CALIBRATION_20260307_090501.CAL"},
               {9, "UNKNOWN_20260307_090501.DAT"}};
  // Kind 9 has no name of its own and still yields a usable file name, UNKNOWN with the extension
  // DAT.
  for (const auto& n : names) EXPECT_EQ(maint::AdjustmentFileName(n.kind, t), n.name);
}

// A valid image is exactly header plus data long. Here that is 256 + 40 = 296 bytes, so 295 and
// 297 are both refused, as are a changed signature and a block size of zero.
TEST(AdjustmentImageTest, ValidityTakesTheWholeLength) {
  const std::vector<uint8_t> good = Image(40, 16, 2);
  std::vector<uint8_t> longer = good, shorter = good;
  longer.push_back(0);
  shorter.pop_back();
  const std::vector<uint8_t> signature = Image(40, 16, 2, 0x564C5821);
  const std::vector<uint8_t> noBlock = Image(40, 0, 2);
  const struct {
    const std::vector<uint8_t>* image;
    uint64_t length;
    bool valid;
  } cases[] = {
      {&good, good.size(), true},
      {&longer, longer.size(), false},
      {&shorter, shorter.size(), false},
      {&signature, signature.size(), false},
      {&noBlock, noBlock.size(), false},
      {&good, good.size() + (uint64_t{1} << 32), false},  // agrees with the header in 32 bits
      {&good, 100, false},
  };
  // In the last two cases the length passed differs from the buffer's real size. 296 + 2^32 would
  // look like 296 if cut to 32 bits, so the comparison has to be made in 64 bits; 100 is shorter
  // than the header itself.
  for (const auto& c : cases)
    EXPECT_EQ(maint::IsValidAdjustmentImage(c.image->data(), c.length), c.valid) << c.length;
}

TEST(AdjustmentImageTest, DumpRows) {
  const std::vector<uint8_t> data = Image(200, 16, 2);
  const std::string head = "Data Dump (sample)\r\n---- 00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f\r\n";
  // Counts line ends and takes off the two lines of the head, leaving the data rows. A dump
  // without its head would make the unsigned result wrap around.
  auto rows = [](const std::string& dump) {
    size_t n = 0;
    for (size_t at = dump.find("\r\n"); at != std::string::npos; at = dump.find("\r\n", at + 2)) ++n;
    return n - 2;
  };
  // Forty bytes make rows of 16, 16 and 8, at offsets 0000, 0010 and 0020.
  const std::string forty = maint::AdjustmentDataDump(data.data() + 256, 40);
  ASSERT_EQ(forty.rfind(head, 0), 0u);
  EXPECT_EQ(rows(forty), 3u);
  EXPECT_NE(forty.find("\r\n0000 03 0a 11 18"), std::string::npos);
  EXPECT_NE(forty.find("\r\n0020 "), std::string::npos);
  EXPECT_EQ(forty.substr(forty.size() - 2), "\r\n");
  // One space per byte and no more: the data rows lack the double gap the column line has after
  // 07, and the short last row is not padded.
  EXPECT_EQ(std::count(forty.begin(), forty.end(), ' ') - std::count(head.begin(), head.end(), ' '), 40);
  // The sample stops at 96 bytes, six rows of 16, however much data is given. A seventh row would
  // have started at 0060.
  const std::string full = maint::AdjustmentDataDump(data.data() + 256, 200);
  EXPECT_EQ(rows(full), 6u);
  EXPECT_EQ(full.find("\r\n0060"), std::string::npos);
  EXPECT_EQ(full.substr(full.size() - 5), " 9c\r\n");  // byte 95 ends the last full row, no extra line
  // With no data the head is still written, with no row after it.
  EXPECT_EQ(rows(maint::AdjustmentDataDump(data.data(), 0)), 0u);
}

TEST(AdjustmentImageTest, IdAndSerialCodecs) {
  const uint8_t page[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  // The ID is the last five bytes of the eight-byte page as ten hex digits; the leading 12 34 56
  // does not appear in the text.
  EXPECT_EQ(maint::ScannerIdText(page), "789ABCDEF0");
  // An ID is exactly ten digits, 0-9 and upper-case A-F. Lower case, nine or eleven digits, and a
  // G are refused. Parsing clears the first three bytes of the page.
  const struct {
    const char* text;
    bool ok;
    uint8_t page[8];
  } ids[] = {
      {"00000000FF", true, {0, 0, 0, 0, 0, 0, 0, 0xFF}},
      {"A1B2C3D4E5", true, {0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5}},
      {"00000000ff", false, {}},
      {"000000000", false, {}},
      {"00000000FFF", false, {}},
      {"00000000FG", false, {}},
  };
  for (const auto& c : ids) {
    uint8_t out[8];
    // Filled with a nonzero value so that leading bytes the parser failed to clear would show up
    // in the comparison.
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(maint::ParseScannerId(c.text, out), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(std::memcmp(out, c.page, 8), 0) << c.text;
  }

  // A serial number is exactly eight decimal digits, leading zeros included; an empty text is
  // refused too.
  const struct {
    const char* text;
    bool ok;
  } serials[] = {{"00012345", true}, {"0001234", false}, {"0001234A", false}, {"000123456", false}, {"", false}};
  for (const auto& c : serials) {
    uint8_t out[8] = {};
    EXPECT_EQ(maint::ParseSerialNumber(c.text, out), c.ok) << c.text;
    // The eight characters come without a terminator, so the string is built with an explicit
    // length.
    if (c.ok) EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), c.text);
  }
  // The text ends at the first zero byte or after eight characters: the '4' behind the zero is
  // dropped in the first record, and the last one is read in full without any terminator.
  const uint8_t shown[][8] = {{'1', '2', '3', 0, '4'}, {}, {'8', '7', '6', '5', '4', '3', '2', '1'}};
  EXPECT_EQ(maint::SerialNumberText(shown[0]), "123");
  EXPECT_EQ(maint::SerialNumberText(shown[1]), "");
  EXPECT_EQ(maint::SerialNumberText(shown[2]), "87654321");
}

class Strings {
 public:
  // Registration happens in the constructor, so a fixture holding a member of this type has the
  // texts in place before its SetUp runs and before a window opens.
  Strings() { plat::RegisterProgramStrings(kelda::KeldaStrings()); }
};

// Attaches one emulated scanner per test and offers two ways to reach it: Open() for direct calls
// to the library, and Prepare() with exports_ for the dialogs.
class IdentityTest : public EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    scanner_ = Attach("RKQ847-75");
  }
  // Starts a library session for tests that call the exports directly. The caller ends it with
  // NKClose; the serial test does so before it shows its dialog.
  void Open() {
    NKScannerInfo info{};
    const NKSelectInterfaceRecord select{sizeof(NKSelectInterfaceRecord), "", ""};
    ::NKSelectInterface(NK_INTERFACE_STI_USB, &select, sizeof select);
    // A fatal assertion leaves only this helper, so the calling test carries on even when the open
    // failed.
    ASSERT_EQ(::NKOpen("RKQ847-75", -1, &info), NK_OK);
  }
  // Data sent with the newest recorded command of this opcode: later matches overwrite earlier
  // ones, and no match gives an empty vector.
  std::vector<BYTE> LastOut(BYTE opcode) const {
    std::vector<BYTE> out;
    for (const emu::RecordedCommand& c : scanner_->Recorded())
      if (!c.cdb.empty() && c.cdb[0] == opcode) out = c.dataOut;
    return out;
  }
  // Sets the model and interface the dialog works with, so it must come before DoModal. It is a
  // template because it serves several dialog classes.
  template <typename Dialog>
  void Prepare(Dialog& dlg) {
    dlg.m_nModelCode = 61;
    dlg.m_nInterface = NK_INTERFACE_STI_USB;
  }
  // Gives an empty string when no prompt has been shown. Otherwise the newest prompt counts, even
  // one from an earlier step, which is why some tests clear the prompts first.
  std::string LastText() { return h_.Prompts().empty() ? "" : h_.Prompts().Last().text; }

  ui::test::Harness h_;
  Strings strings_;
  std::shared_ptr<emu::CEmulatedScanner> scanner_;
  // A table of the library's functions, handed to each dialog here. A test can swap an entry
  // before it builds the dialog, as the restore test does.
  maint::AdjustExports exports_ = maint::LibraryAdjustExports();
};

// The block after which a restore's callback stops it (0: never).
int g_stopAfter = 0;
// Event 1 carries the block number in its third argument, and a nonzero return asks the library to
// stop. The limit is a global because the callback is a plain function.
int32_t StopAt(int32_t event, intptr_t, intptr_t a, int32_t) { return event == 1 && a == g_stopAfter ? 1 : 0; }
emu::CEmulatedScanner* g_senseScanner = nullptr;
// Queues the sense while block 1 is being reported, so the next command of that opcode, the one
// for block 2, meets it. It returns 0 itself, so the failure comes from the device and not from a
// cancel.
int32_t SenseOnSecond(int32_t event, intptr_t, intptr_t a, int32_t) {
  if (event == 1 && a == 1 && g_senseScanner)
    g_senseScanner->QueueSense(emu::Sense{emu::kSenseHardwareError, 0x44, 0x00, 0}, emu::kOpSetAdjustmentInfo);
  return 0;
}

TEST_F(IdentityTest, RestoredSetIsHeldOnlyWhenComplete) {
  std::vector<BYTE> data(1000000);
  // The product alone repeats every 256 bytes, so 64 KiB blocks would look alike. The shifted term
  // adds 32 from one block to the next, which makes a swapped or repeated neighbour visible.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 31 + (i >> 11));
  emu::CServiceCommands& service = scanner_->ServiceCommands();
  service.SetAdjustmentSet(3, data, 65536);
  const std::vector<BYTE> held = service.AdjustmentSet(3);
  ASSERT_EQ(held.size(), 256u + data.size());
  std::vector<BYTE> other = held;
  // Flips the data and leaves the header alone: the image stays valid for kind 3 yet differs from
  // the held set in every data byte.
  for (size_t i = 256; i < other.size(); ++i) other[i] ^= 0x5A;

  Open();
  g_stopAfter = 3;
  // Stopped at block 3 of 16, the call returns 211. The blocks already sent must not show in the
  // held set.
  EXPECT_EQ(::AdjustSetScannerAdjustmentInfo(other.data(), static_cast<int32_t>(other.size()), StopAt, 0), 211);
  EXPECT_EQ(service.AdjustmentSet(3), held);
  // A sense on block 2: the device command fails, the held set stays.
  g_stopAfter = 0;
  g_senseScanner = scanner_.get();
  EXPECT_EQ(::AdjustSetScannerAdjustmentInfo(other.data(), static_cast<int32_t>(other.size()), SenseOnSecond, 0), 208);
  g_senseScanner = nullptr;
  EXPECT_EQ(service.AdjustmentSet(3), held);
  // g_stopAfter is still 0, so this run goes through to the last block, and the new set replaces
  // the old one whole.
  EXPECT_EQ(::AdjustSetScannerAdjustmentInfo(other.data(), static_cast<int32_t>(other.size()), StopAt, 0), 0);
  EXPECT_EQ(service.AdjustmentSet(3), other);
  ::NKClose();
}

TEST_F(IdentityTest, IdShowsWritesAndSettles) {
  scanner_->ScanCommands().SetUserMemory(3, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
  // Both rounds use the same scanner. The first starts from the ID set above, and the second must
  // show 00000000FF, the ID the first one stored.
  const struct {
    int immediate;
    uint64_t slept;
  } cases[] = {{0, 7000}, {1, 0}};
  for (const auto& c : cases) {
    // A fresh clock for each round starts the slept time at zero, and the wait of 7000 ms passes
    // without real waiting.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    std::string shown, defaulted;
    // The script runs inside DoModal below, so it is registered first; its results go into
    // variables that outlive the dialog.
    h_.OnModal(maint::CAdjustSetIDDialog::IDD, [&](ui::test::DialogDriver& d) {
      shown = d.Text(maint::CAdjustSetIDDialog::kId);
      d.Click(maint::CAdjustSetIDDialog::kDefault);
      defaulted = d.Text(maint::CAdjustSetIDDialog::kId);
      for (const char* bad : {"00000000ff", "000000000"}) {
        d.SetText(maint::CAdjustSetIDDialog::kId, bad);
        d.Click(ui::IDOK);
        EXPECT_EQ(LastText(), maint::AdjustText(1213)) << bad;
      }
      // Refused entries cause no wait, so the time checked after the dialog belongs to the one
      // accepted store.
      EXPECT_EQ(clock.SleptMs(), 0u);
      d.SetText(maint::CAdjustSetIDDialog::kId, "00000000FF");
      d.Click(ui::IDOK);
      EXPECT_EQ(LastText(), maint::AdjustText(1919));
      d.Click(ui::IDCANCEL);
    });
    maint::CAdjustSetIDDialog dlg(nullptr, exports_);
    Prepare(dlg);
    dlg.m_bImmediateStore = c.immediate;
    dlg.DoModal();
    EXPECT_EQ(shown, c.immediate ? "00000000FF" : "789ABCDEF0");
    EXPECT_EQ(defaulted, "0000000000");
    EXPECT_EQ(LastOut(emu::kOpSetUserMemory), (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(clock.SleptMs(), c.slept);
    // However the store was made, the scanner must not stay reserved once the dialog has closed.
    EXPECT_FALSE(scanner_->Reserved());
  }
}

TEST_F(IdentityTest, SerialSetEraseAndRefusals) {
  emu::CServiceCommands& service = scanner_->ServiceCommands();
  Open();
  // The zero after "123" ends the shown text, while the '4' behind it serves as a marker for an
  // untouched record.
  const BYTE start[32] = {'1', '2', '3', 0, '4', '5'};
  ASSERT_EQ(::AdjustSetScannerUniqueInfo(0, start, 32), 0);
  ::NKClose();

  std::string shown, erased;
  h_.OnModal(maint::CAdjustSetSerialDialog::IDD, [&](ui::test::DialogDriver& d) {
    shown = d.Text(maint::CAdjustSetSerialDialog::kSerial);
    d.SetText(maint::CAdjustSetSerialDialog::kSerial, "");
    // Typed rather than set, so that the edit's length limit applies: the ninth digit is dropped.
    d.Type(maint::CAdjustSetSerialDialog::kSerial, "123456789");
    EXPECT_EQ(d.Text(maint::CAdjustSetSerialDialog::kSerial), "12345678");  // the edit takes eight
    for (const char* bad : {"0001234", "0001234A"}) {
      d.SetText(maint::CAdjustSetSerialDialog::kSerial, bad);
      d.Click(ui::IDOK);
      EXPECT_EQ(LastText(), maint::AdjustText(1314)) << bad;
    }
    d.SetText(maint::CAdjustSetSerialDialog::kSerial, "00012345");
    // Answers are queued before the click that raises the question, because the click returns only
    // after the prompt has been answered.
    h_.Answer(ui::IDCANCEL);
    d.Click(ui::IDOK);
    // A write of "00012345" would have put '2' at index 4, so a remaining '4' shows that the old
    // record is still there.
    EXPECT_EQ(service.UniqueRecords().at(0)[4], '4');  // a Cancel writes nothing
    h_.Answer(ui::IDOK);
    d.Click(ui::IDOK);
    EXPECT_EQ(LastText(), maint::AdjustText(1912));
    // The store replaces the whole 32-byte record: eight digits followed by 24 zeros.
    std::vector<BYTE> expected(32, 0);
    std::memcpy(expected.data(), "00012345", 8);
    EXPECT_EQ(service.UniqueRecords().at(0), expected);
    h_.Answer(ui::IDOK);
    d.Click(maint::CAdjustSetSerialDialog::kErase);
    EXPECT_EQ(LastText(), maint::AdjustText(1914));
    erased = d.Text(maint::CAdjustSetSerialDialog::kSerial);
    EXPECT_EQ(service.UniqueRecords().at(0), std::vector<BYTE>(32, 0));
    d.Click(ui::IDCANCEL);
  });
  maint::CAdjustSetSerialDialog dlg(nullptr, exports_);
  Prepare(dlg);
  dlg.m_bImmediateStore = 1;
  dlg.DoModal();
  EXPECT_EQ(shown, "123");
  EXPECT_EQ(erased, "");
  EXPECT_FALSE(scanner_->Reserved());

  // A failed read ends the dialog.
  h_.Prompts().Clear();
  // The sense hits the dialog's own first read of the record. The dialog then reports 1313 and
  // ends with IDCANCEL without a click from the test, and it still has to release the scanner.
  scanner_->QueueSense(emu::Sense{emu::kSenseIllegalRequest, 0x24, 0x00, 0}, emu::kOpGetUniqueRecord);
  maint::CAdjustSetSerialDialog failing(nullptr, exports_);
  Prepare(failing);
  EXPECT_EQ(failing.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(LastText(), maint::AdjustText(1313));
  EXPECT_FALSE(scanner_->Reserved());
}

// ---- backup and restore ----

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  // Binary mode keeps every byte as stored. A file that cannot be opened gives an empty vector,
  // which then fails the comparison with the expected image.
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // dialog reads it. An existing file is replaced, which lets one name serve several bad images.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The library's restore with the window's callback wrapped: at a block the test acts as a user
// whose clicks the callback's pump delivers.
maint::CAdjustSetAdjustmentDataDialog* g_restore = nullptr;
// The dialog's own callback, saved by CountedRestore before the transfer starts, so that Acting
// can forward to it.
NKAdjustProgressProc g_inner = nullptr;
int g_actAt = 0, g_restores = 0;
std::vector<uint32_t> g_clicks;
// Sends the clicks to the dialog first and then calls the dialog's callback, whose return value
// decides whether the transfer goes on. With g_actAt at 0 or no dialog set, it merely forwards.
int32_t Acting(int32_t event, intptr_t user, intptr_t a, int32_t b) {
  if (event == 1 && a == g_actAt && g_restore)
    for (uint32_t id : g_clicks) g_restore->OnCommand(id, 0);
  return g_inner(event, user, a, b);
}
// Has the export's signature so it can take its place in the table. It counts transfers started
// and passes the real library function Acting instead of the dialog's callback.
int32_t CountedRestore(const uint8_t* image, int32_t bytes, NKAdjustProgressProc progress, intptr_t user) {
  ++g_restores;
  g_inner = progress;
  return ::AdjustSetScannerAdjustmentInfo(image, bytes, Acting, user);
}

class BackupTest : public IdentityTest {
 protected:
  void SetUp() override {
    IdentityTest::SetUp();
    // The process number keeps test processes running side by side out of each other's folders;
    // leftovers under the same name are removed first.
    dir_ = std::filesystem::temp_directory_path() / ("adjust-backup-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    plat::LocalTime t;
    t.year = 2026, t.month = 3, t.day = 7, t.hour = 9, t.minute = 5, t.second = 1;
    // File names contain the local time, so a fixed clock makes them predictable.
    h_.Clock().SetLocalTime(t);
    data_.resize(1000000);
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    scanner_->ServiceCommands().SetAdjustmentSet(3, data_, 65536);
    // These globals outlive a test, so each test starts by resetting them.
    g_restores = 0;
    g_actAt = 0;
    g_clicks.clear();
  }
  void TearDown() override {
    // The pointer refers to a dialog local to the test body, which is gone by now.
    g_restore = nullptr;
    std::filesystem::remove_all(dir_);
    IdentityTest::TearDown();
  }
  // Runs a backup of the checked kinds into `folder`; the log.
  std::string Backup(const std::string& folder) {
    std::string log;
    h_.chooseFolder = [&](ui::FolderRequest& r) {
      r.folder = folder;
      return true;
    };
    h_.OnModal(maint::CAdjustGetAdjustmentDataDialog::IDD, [&](ui::test::DialogDriver& d) {
      // Start needs both a checked kind and a folder, so it is tested with neither, with the kind
      // alone, and then used with both.
      EXPECT_FALSE(d.Enabled(ui::IDOK));
      EXPECT_FALSE(d.Enabled(maint::CAdjustGetAdjustmentDataDialog::kLut));
      d.Click(maint::CAdjustGetAdjustmentDataDialog::kCalibration);
      EXPECT_FALSE(d.Enabled(ui::IDOK));  // no folder yet
      d.Click(maint::CAdjustGetAdjustmentDataDialog::kBrowse);
      EXPECT_EQ(d.Text(maint::CAdjustGetAdjustmentDataDialog::kFolder), folder);
      d.Click(ui::IDOK);
      // The log is copied while the dialog exists; the caller checks it after the dialog is gone.
      log = static_cast<maint::CAdjustTransferDialog&>(d.Dlg()).m_strLog;
      EXPECT_NE(d.Text(maint::CAdjustGetAdjustmentDataDialog::kLog).find("BACKUP: Calibration Values."), std::string::npos);
      // A full backup of 1000000 bytes in blocks of 65536 ends with the bar at 16. The position is
      // not checked for a run that did not complete.
      if (log.find("completed") != std::string::npos)
        EXPECT_EQ(d.Dlg().GetItemPos(maint::CAdjustGetAdjustmentDataDialog::kBar), 16);
      EXPECT_TRUE(d.Enabled(ui::IDCANCEL));
      EXPECT_FALSE(d.Enabled(maint::CAdjustGetAdjustmentDataDialog::kCancel));
      d.Click(ui::IDCANCEL);
    });
    maint::CAdjustGetAdjustmentDataDialog dlg(nullptr, exports_);
    Prepare(dlg);
    dlg.m_bBackupCapability = 1;
    dlg.DoModal();
    return log;
  }
  static bool EndsWith(const std::string& s, const std::string& tail) {
    // The length test comes first, because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  std::filesystem::path dir_;
  std::vector<uint8_t> data_;
};

TEST_F(BackupTest, BackupWritesTheFileOrNothing) {
  const std::string log = Backup(dir_.string());
  const std::filesystem::path file = dir_ / "CALIBRATION_20260307_090501.CAL";
  std::vector<uint8_t> expected = scanner_->ServiceCommands().AdjustmentSet(3);
  // The file is the scanner's set byte for byte, header included, hence the 1000256 bytes in the
  // log.
  EXPECT_EQ(ReadAll(file), expected);
  EXPECT_EQ(log.rfind("BACKUP: Calibration Values.\r\nAnalizing Received Header...\r\n", 0), 0u);
  EXPECT_NE(log.find("Data Size\t\t:1000000[Byte] (0.95[MByte])\r\n"), std::string::npos);
  EXPECT_NE(log.find("Total Transferred = 1000256 byte.\r\nThe data has been backuped successfully.\r\n"),
            std::string::npos);
  EXPECT_TRUE(EndsWith(log, "Received unsupported event. (Ignored)\r\n"));
  // One entry in the folder means that no temporary file was left beside the backup.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

  // An uncreatable folder: both file lines, no file.
  const std::string missing = (dir_ / "none" / "deeper").string();
  const std::string failed = Backup(missing);
  const std::string path = missing + "/CALIBRATION_20260307_090501.CAL";
  EXPECT_NE(failed.find("Failed to open file " + path + ".\r\nFailed to write file " + path + ".\r\n"),
            std::string::npos);
  EXPECT_NE(failed.find("failed to save it."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none"));

  // A header of another kind: the library refuses it.
  std::vector<BYTE> header = expected;
  header.resize(256);
  // Offset 19 is the low byte of the data type field, so the scanner now answers a request for
  // kind 3 with a header that says kind 2.
  header[19] = 2;
  scanner_->ServiceCommands().SetAdjustmentHeader(3, header);
  h_.Prompts().Clear();
  const std::string refused = Backup(dir_.string());
  EXPECT_NE(refused.find("An Error ocurred. Cancelling the data transfer.\r\n"), std::string::npos);
  EXPECT_NE(refused.find("ErrorCode = 212\r\n"), std::string::npos);
  EXPECT_EQ(LastText(), maint::AdjustText(1318));
  EXPECT_TRUE(EndsWith(refused, "Received unsupported event. (Ignored)\r\n"
                                "Failed to backup Calibration Values. (Error Code = 212)\r\n"));
}

TEST_F(BackupTest, CapabilityClearOffersNothing) {
  h_.OnModal(maint::CAdjustGetAdjustmentDataDialog::IDD, [&](ui::test::DialogDriver& d) {
    // The scanner does hold a calibration set here. What differs from the other backups is that
    // m_bBackupCapability is not set, and that alone keeps the boxes from being checked.
    for (uint32_t id : {maint::CAdjustGetAdjustmentDataDialog::kLut, maint::CAdjustGetAdjustmentDataDialog::kMechanical,
                        maint::CAdjustGetAdjustmentDataDialog::kCalibration}) {
      EXPECT_FALSE(d.Click(id)) << id;
      EXPECT_FALSE(d.Checked(id)) << id;
    }
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    d.Click(ui::IDCANCEL);
  });
  maint::CAdjustGetAdjustmentDataDialog dlg(nullptr, exports_);
  Prepare(dlg);
  dlg.DoModal();
}

TEST_F(BackupTest, RestoreChecksSendsAndCancels) {
  const std::vector<uint8_t> image = scanner_->ServiceCommands().AdjustmentSet(3);
  std::vector<uint8_t> other = image;
  for (size_t i = 256; i < other.size(); ++i) other[i] ^= 0xA5;
  const std::filesystem::path good = dir_ / "set.CAL";
  WriteAll(good, image);
  // The scanner now holds different data from the file, so a finished restore can be told from one
  // that changed nothing. The call takes data without a header, hence the offset of 256.
  scanner_->ServiceCommands().SetAdjustmentSet(3, std::vector<BYTE>(other.begin() + 256, other.end()), 65536);
  const std::vector<uint8_t> before = scanner_->ServiceCommands().AdjustmentSet(3);

  // Refused files.
  std::vector<uint8_t> longer = image, shorter = image, signature = image;
  longer.push_back(0);
  shorter.pop_back();
  signature[3] = 'Y';
  std::string chosen;
  // Reads chosen at the time of the click, so the script picks another file simply by assigning to
  // it.
  h_.chooseFile = [&](ui::FileRequest& r) {
    EXPECT_EQ(r.filters.size(), 3u);
    r.paths = {chosen};
    return true;
  };
  // Swapped in before the dialog is built from exports_ below.
  exports_.AdjustSetScannerAdjustmentInfo = CountedRestore;
  std::string dump;
  std::vector<std::string> logs;
  h_.OnModal(maint::CAdjustSetAdjustmentDataDialog::IDD, [&](ui::test::DialogDriver& d) {
    using R = maint::CAdjustSetAdjustmentDataDialog;
    EXPECT_FALSE(d.Enabled(ui::IDOK));
    for (const std::vector<uint8_t>* bad : {&longer, &shorter, &signature}) {
      chosen = (dir_ / "bad.CAL").string();
      WriteAll(chosen, *bad);
      // Cleared for each file, so that the message for the previous one cannot satisfy the check.
      h_.Prompts().Clear();
      d.Click(R::kChoose);
      EXPECT_EQ(LastText(), maint::AdjustText(1127));
      EXPECT_FALSE(d.Enabled(ui::IDOK));
      EXPECT_EQ(d.Text(R::kPath), "");
    }
    chosen = good.string();
    d.Click(R::kChoose);
    EXPECT_TRUE(d.Enabled(ui::IDOK));
    dump = static_cast<maint::CAdjustTransferDialog&>(d.Dlg()).m_strLog;
    EXPECT_NE(d.Text(R::kLog).find("Data Dump (sample)"), std::string::npos);

    // Yes to the question after block 3: stopped, the held set as it was.
    g_actAt = 3;
    // During the transfer the user presses cancel, then Start, then close. The first raises the
    // question; the other two must have no effect while data is being sent.
    g_clicks = {R::kCancel, ui::IDOK, ui::IDCANCEL};
    h_.Answer(ui::IDYES);
    h_.Prompts().Clear();
    d.Click(ui::IDOK);
    logs.push_back(static_cast<maint::CAdjustTransferDialog&>(d.Dlg()).m_strLog);
    // Two prompts: the question and the final message about the failed transfer.
    EXPECT_EQ(h_.Prompts().size(), 2u);
    EXPECT_EQ(LastText(), maint::AdjustText(1319));
    EXPECT_EQ(scanner_->ServiceCommands().AdjustmentSet(3), before);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(g_restores, 1);  // the Start clicked inside the transfer started nothing

    // No lets it finish; the file is still loaded.
    g_clicks = {R::kCancel};
    // g_actAt is still 3, so the cancel comes at the same block. Answered No, the transfer
    // completes, and the question remains the one prompt shown.
    h_.Answer(ui::IDNO);
    h_.Prompts().Clear();
    d.Click(ui::IDOK);
    logs.push_back(static_cast<maint::CAdjustTransferDialog&>(d.Dlg()).m_strLog);
    EXPECT_EQ(h_.Prompts().size(), 1u);
    EXPECT_EQ(g_restores, 2);
    d.Click(ui::IDCANCEL);
  });
  maint::CAdjustSetAdjustmentDataDialog dlg(nullptr, exports_);
  Prepare(dlg);
  // Set before DoModal, since Acting needs the dialog from within the transfer.
  g_restore = &dlg;
  dlg.DoModal();
  EXPECT_EQ(scanner_->ServiceCommands().AdjustmentSet(3), image);
  EXPECT_NE(dump.find("Data Dump (sample)\r\n"), std::string::npos);
  EXPECT_NE(dump.find("Data Size\t\t:1000000[Byte]"), std::string::npos);
  // Stops the test here if the script did not run both transfers, because the next checks index
  // the logs.
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_NE(logs[0].find("Cancelling sending data...\r\nData transfer failed. ErrorCode = 211\r\n"), std::string::npos);
  EXPECT_NE(logs[1].find("Data transfer completed.\r\n"), std::string::npos);
  for (const std::string& log : logs) EXPECT_TRUE(EndsWith(log, "Received unsupported event. (Ignored)\r\n"));
  EXPECT_FALSE(scanner_->Reserved());
}

}  // namespace
