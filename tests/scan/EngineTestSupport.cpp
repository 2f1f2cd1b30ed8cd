/*
 * Puts a recording layer between the scan engine and the scanner library, and scripts what the
 * emulated scanner and the host answer. The engine gets a table of thunks; a thunk calls a test's
 * hook if one is set, otherwise the real library, and logs the name, arguments and result in the
 * current recorder. That recorder is reached through one static pointer, which SetUp sets and
 * TearDown clears, so the thunks may run only between the two. Other helpers write sensor readings
 * into the emulator, or fetch the same pixels by another way, directly from the library or through
 * TIFF tools, for comparison.
 */
#include "tests/scan/EngineTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/QUILLARNDoc.h"
#include "emulator/ScanCommands.h"
#include "emulator/ServiceCommands.h"
#include "image/Dib.h"
#include "platform/core/ByteOrder.h"
#include "platform/ui/Prompter.h"

namespace scantest {
namespace {

constexpr uint16_t kSerialReadFlag = 0x40;

// Dereferences the pointer unchecked, so a recorder has to be set before a thunk runs.
ExportRecorder& R() { return *CurrentRecorder(); }
// Hands the result through, so a thunk can log and return in one expression. As the library call
// is an argument, it has finished by the time the entry is added.
int64_t Log(const char* name, std::vector<int64_t> args, int64_t result) {
  R().calls.push_back(Call{name, std::move(args), result});
  return result;
}

int32_t SelectInterface(int32_t type, const NKSelectInterfaceRecord* record, int32_t size) {
  return static_cast<int32_t>(Log("NKSelectInterface", {type}, ::NKSelectInterface(type, record, size)));
}
int32_t Open(const char* name, int32_t id, NKScannerInfo* info) {
  return static_cast<int32_t>(Log("NKOpen", {id}, ::NKOpen(name, id, info)));
}
// With no result to wait for, the entry is written before the library call and carries 0.
void Close() {
  Log("NKClose", {}, 0);
  ::NKClose();
}
int32_t ScanStart(const NKScanParams* params, int32_t mode, int32_t band) {
  // A negative value means not answered: without a hook, or when the hook returns -1, the library
  // starts the scan. A hook can so take over one mode and let the others pass.
  int32_t r = -1;
  if (R().scanStart) r = R().scanStart(mode);
  if (r < 0) {
    // The flag goes into a copy, since the caller's parameters are const and must not show the
    // test's change.
    NKScanParams sent = *params;
    if (R().serialRead) sent.scanFlags = static_cast<uint16_t>(sent.scanFlags | kSerialReadFlag);
    r = ::NKScanStart(&sent, mode, band);
  }
  return static_cast<int32_t>(Log("NKScanStart", {mode, band}, r));
}
void ScanStop() {
  Log("NKScanStop", {}, 0);
  ::NKScanStop();
}
int32_t GetImage(uint8_t* buffer, int32_t max, int32_t* read, int32_t* pending) {
  // The call is made in its own statement so that *read, logged next, already holds the number of
  // lines delivered.
  const int32_t r = R().getImage ? R().getImage(buffer, max, read, pending) : ::NKGetImage(buffer, max, read, pending);
  return static_cast<int32_t>(Log("NKGetImage", {max, *read}, r));
}
int32_t Status() { return static_cast<int32_t>(Log("NKGetScannerStatus", {}, R().status ? R().status() : ::NKGetScannerStatus())); }
int32_t StatusEx(uint32_t* detail) {
  return static_cast<int32_t>(Log("NKGetScannerStatusEx", {}, R().statusEx ? R().statusEx(detail) : ::NKGetScannerStatusEx(detail)));
}
int32_t Threshold(int16_t v) { return static_cast<int32_t>(Log("NKSetThreshold", {v}, ::NKSetThreshold(v))); }
int32_t Contrast(int16_t v) { return static_cast<int32_t>(Log("NKSetContrast", {v}, ::NKSetContrast(v))); }
int32_t Brightness(int16_t v) { return static_cast<int32_t>(Log("NKSetBrightness", {v}, ::NKSetBrightness(v))); }
int32_t White(int16_t v) { return static_cast<int32_t>(Log("NKSetWhiteLevel", {v}, ::NKSetWhiteLevel(v))); }
int32_t Black(int16_t v) { return static_cast<int32_t>(Log("NKSetBlackLevel", {v}, ::NKSetBlackLevel(v))); }
int32_t Rocker(int32_t on, int32_t pos, int32_t lines) {
  return static_cast<int32_t>(Log("NKSetRockerModeEnh", {on, pos, lines}, ::NKSetRockerModeEnh(on, pos, lines)));
}
int32_t LoadMedium(int16_t v) {
  return static_cast<int32_t>(Log("NKSetLoadMedium", {v}, R().loadMedium ? R().loadMedium(v) : ::NKSetLoadMedium(v)));
}
int32_t StageMode(int16_t v) { return static_cast<int32_t>(Log("NKSetStageMode", {v}, ::NKSetStageMode(v))); }
int32_t PaperType(int32_t* t) { return static_cast<int32_t>(Log("NKGetPaperType", {}, ::NKGetPaperType(t))); }
FLTHANDLE FileOpen(FltFileInfo* info) {
  // Copied before the call, so a test sees the record as the engine filled it in.
  R().lastOpened = *info;
  FLTHANDLE h = ::FltOpenFile(info);
  // The handle is logged as 1 or 0, which keeps the entry the same from run to run.
  Log("FltOpenFile", {info->page}, h ? 1 : 0);
  return h;
}
int FileWrite(FLTHANDLE h, const uint8_t* rows, unsigned count, unsigned* done) {
  const int r = R().writeFile ? R().writeFile(h, rows, count, done) : ::FltWriteFile(h, rows, count, done);
  return static_cast<int>(Log("FltWriteFile", {count}, r));
}
int FileNewPage(FLTHANDLE h, FltFileInfo* next) {
  return static_cast<int>(Log("FltNewPage", {next->page}, ::FltNewPage(h, next)));
}
int FileClose(FLTHANDLE h, int commit) { return static_cast<int>(Log("FltCloseFile", {commit}, ::FltCloseFile(h, commit))); }
int32_t DocSize(int16_t set, int16_t* code) {
  const int32_t r = R().docSize ? R().docSize(set, code) : ::NKAutoDetectDocSize(set, code);
  return static_cast<int32_t>(Log("NKAutoDetectDocSize", {set, *code}, r));
}
int32_t EdgeInfo(void* buffer, int32_t bytes) {
  return static_cast<int32_t>(Log("NKGetMediumEdgeInfo", {bytes}, ::NKGetMediumEdgeInfo(buffer, bytes)));
}
int32_t SensorControl(void* buffer, int16_t bytes) {
  return static_cast<int32_t>(Log("AdjustGetSensorControl", {bytes}, ::AdjustGetSensorControl(buffer, bytes)));
}
int32_t PrescanPosition(int32_t position) {
  return static_cast<int32_t>(Log("NKSetPreScanPosition", {position}, ::NKSetPreScanPosition(position)));
}

}  // namespace

// Reads one line at a time into a buffer of the full stride and keeps the first `lineBytes`, which
// drops the row padding. If access or a read fails, the result is shorter than asked, so callers
// should compare sizes too.
std::vector<uint8_t> ImageLines(img::CDib& dib, int lineBytes) {
  std::vector<uint8_t> out;
  if (!dib.BeginAccess(0, 0)) return out;
  std::vector<uint8_t> line(static_cast<size_t>(dib.LineStrideFor(dib.GetWidth())) + 4);
  for (int y = 0; y < dib.GetHeight(); ++y) {
    if (dib.ReadLines(line.data(), 1) != 1) break;
    out.insert(out.end(), line.begin(), line.begin() + lineBytes);
  }
  dib.EndAccess(0);
  return out;
}

// Standard error is included only when the command redirects it. The result is empty if the pipe
// can't be opened, and the exit status is not reported.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The page is first rewritten without compression, then turned into a PBM file. The tools' own
// output is dropped: if one fails, the size or P4 check below reports it.
std::vector<uint8_t> PeerBilevelRows(const std::string& tiff, int lineBytes, int lines) {
  const std::string raw = tiff + ".raw.tif";
  Shell("tiffcp -c none '" + tiff + "' '" + raw + "' 2>&1");
  Shell("tifftopnm '" + raw + "' > '" + raw + ".pbm' 2>/dev/null");
  std::ifstream in(raw + ".pbm", std::ios::binary);
  const std::string pbm((std::istreambuf_iterator<char>(in)), {});
  // The rows are the last bytes of the P4 file, whatever its header holds.
  const size_t bytes = static_cast<size_t>(lineBytes) * lines;
  if (pbm.size() < bytes || pbm.compare(0, 2, "P4") != 0) {
    ADD_FAILURE() << pbm.size() << " " << pbm.substr(0, 30);
    return {};
  }
  return std::vector<uint8_t>(pbm.end() - static_cast<long>(bytes), pbm.end());
}

// Returns a reference to the pointer itself, so the fixture can assign through the call.
ExportRecorder*& CurrentRecorder() {
  static ExportRecorder* recorder = nullptr;
  return recorder;
}

// The entries are matched by position, so their order must be that of the members of ScanExports.
// One static table serves all engines because the thunks look up the recorder at the time of the
// call.
const scan::ScanExports& RecordingExports() {
  static const scan::ScanExports exports = {
      SelectInterface, Open,   Close,      ScanStart,  ScanStop,  GetImage,    Status,
      StatusEx,        Threshold, Contrast, Brightness, White,   Black,       Rocker,
      LoadMedium,      StageMode, PaperType, FileOpen,  FileWrite, FileNewPage, FileClose,
      DocSize,         EdgeInfo,  SensorControl, PrescanPosition,
  };
  return exports;
}

int ScriptedHost::Prompt(int id, const std::string& text, unsigned style) {
  prompts.push_back(id);
  texts.push_back(text);
  auto it = answers.find(id);
  // A queue that has run empty counts as no script: with one answer stored for an id, the second
  // prompt of that id gets the default.
  if (it != answers.end() && !it->second.empty()) {
    const int answer = it->second.front();
    it->second.pop_front();
    return answer;
  }
  // The low four bits of the style hold the button set; the icon and default-button bits above
  // them must not affect the comparison.
  return (style & 0xF) == ui::MB_YESNO ? ui::IDYES : ui::IDOK;
}

kelda::CQUILLARNDoc* ScriptedHost::CreateDocument() {
  kelda::CQUILLARNDoc* doc = IScanHost::CreateDocument();
  // The hook runs only for a document that was really created, so it may use its reference without
  // a check.
  if (doc && onNewDocument) onNewDocument(*doc);
  return doc;
}

void EngineFixture::SetUp() {
  EmulatorFixture::SetUp();
  // Set before a test body can make an engine, whose calls all go through the thunks.
  CurrentRecorder() = &recorder_;
  scanner_ = Attach(modelName_);
}

// Closes whatever a test left open by calling the library itself, so the cleanup isn't logged. The
// recorder pointer is cleared before the fixture and its recorder are destroyed.
void EngineFixture::TearDown() {
  ::NKClose();
  CurrentRecorder() = nullptr;
  EmulatorFixture::TearDown();
}

void EngineFixture::ApplyFixtureSettings(scan::CScanSettings& s) const {
  s.m_nInterface = NK_INTERFACE_STI_USB;
  s.m_bAutoScsiDetect = 1;
  s.m_strPaperSizeName = "JIS A4";
  s.m_nOrientation = 0;
  s.m_nResolution = 100;
  s.m_nOutput = 0;
  s.m_strDirectoryName = Folder();
  s.m_strFileName = "SCAN0001.TIF";
}

// The settings are applied before the scanner is opened, since opening already depends on the
// interface they name. With `openDialog` false nothing is opened and the recorder keeps its
// entries.
std::unique_ptr<scan::CScanEngine> EngineFixture::MakeEngine(bool openDialog) {
  auto engine = std::make_unique<scan::CScanEngine>(model_, host_, RecordingExports());
  ApplyFixtureSettings(engine->m_settings);
  if (openDialog) {
    // As the dialog does before any run: the interface is chosen and the scanner known.
    EXPECT_TRUE(engine->OpenForDialog());
    recorder_.calls.clear();
  }
  return engine;
}

std::string EngineFixture::Trace() const {
  std::string out;
  int blocks = 0;
  for (const Call& c : recorder_.calls) {
    // Blocks of lines only count, or the trace would be as long as the page.
    if ((c.name == "NKGetImage" || c.name == "FltWriteFile") && c.result == 0) {
      // Successful reads and writes share one count: three reads and three writes followed by a
      // stop print as "[6 blocks] NKScanStop()=0". A block with another result is printed in full.
      ++blocks;
      continue;
    }
    if (blocks) out += "[" + std::to_string(blocks) + " blocks] ";
    blocks = 0;
    out += c.name + "(";
    for (int64_t a : c.args) out += std::to_string(a) + ",";
    out += ")=" + std::to_string(c.result) + " ";
  }
  for (const std::string& t : host_.texts) out += "[" + t + "] ";
  return out;
}

// `middleWidth` is stored in 16 bits, so it must stay below 65536.
void EngineFixture::ScriptSensorGeometry(int middleWidth) {
  emu::CScanCommands& c = scanner_->ScanCommands();
  c.SetSensorControlValues(0, 0, 10);
  c.SetSensorControlValues(1, 20, 30);
  c.SetSensorControlValues(2, 40, static_cast<uint16_t>(middleWidth));
  c.SetSensorControlValues(3, 50, 60);
  c.SetSensorControlValues(4, 70, 0);
}

void EngineFixture::ScriptEdgeReading(int left1, int right1, int left2, int right2, uint32_t distance) {
  // Two records of eight bytes, one per measured line, then the distance in four. A record is the
  // sensor number 1, the left edge in three bytes, the sensor number 3 and the right edge in three
  // bytes, high byte first: 20000 is written as 00 4E 20. Positions must lie between 0 and
  // 16777215.
  std::vector<BYTE> b(20, 0);
  auto line = [&](int at, int left, int right) {
    b[at] = 1;
    plat::WriteBE(b.data() + at + 1, 3, static_cast<uint32_t>(left));
    b[at + 4] = 3;
    plat::WriteBE(b.data() + at + 5, 3, static_cast<uint32_t>(right));
  };
  line(0, left1, right1);
  line(8, left2, right2);
  plat::WriteBE(b.data() + 16, 4, distance);
  scanner_->ServiceCommands().SetEdgeInfo(b);
}

void EngineFixture::ScriptSkew(double degrees) {
  ScriptSensorGeometry(64000);
  // The sideways shift over a distance of 100000: for 1 degree the tangent gives 1746, so the
  // second line's edges are at 18254. Both edges move alike, which keeps the sheet's width. Above
  // about 11.3 degrees the shift would exceed 20000 and the position would turn negative.
  const int dy = static_cast<int>(std::lround(std::tan(degrees * 3.141592653589793 / 180) * 100000));
  ScriptEdgeReading(20000, 20000, 20000 - dy, 20000 - dy, 100000);
}

// Selects, opens, scans and closes by itself and past the recorder, so it leaves no entries in the
// trace. `lineBytes` must be the library's own line length for these parameters, because the reads
// are counted in lines.
std::vector<uint8_t> EngineFixture::DirectScan(const NKScanParams& params, int lineBytes, int lines) {
  EXPECT_EQ(::NKSelectInterface(NK_INTERFACE_STI_USB, nullptr, 0), NK_OK);
  EXPECT_EQ(::NKOpen(modelName_.c_str(), -1, nullptr), NK_OK);
  std::vector<uint8_t> out;
  NKScanParams sent = params;
  if (recorder_.serialRead) sent.scanFlags = static_cast<uint16_t>(sent.scanFlags | kSerialReadFlag);
  if (::NKScanStart(&sent, 0, 0) != NK_OK) {
    ADD_FAILURE() << "direct scan did not start";
    ::NKClose();
    return out;
  }
  std::vector<uint8_t> block(static_cast<size_t>(lineBytes) * 255);
  while (static_cast<int>(out.size()) < lineBytes * lines) {
    int32_t read = 0, pending = 0;
    const int32_t r = ::NKGetImage(block.data(), 255, &read, &pending);
    // The lines are added before the result is tested, so those that come with a closing status
    // other than NK_OK are kept.
    out.insert(out.end(), block.begin(), block.begin() + static_cast<size_t>(read) * lineBytes);
    if (r != NK_OK) break;
  }
  ::NKScanStop();
  ::NKClose();
  // Cuts what the last block brought too much: for 1000 lines, four blocks of 255 give 1020. A
  // scan that ended early stays short instead of being filled up with zeros.
  out.resize(std::min<size_t>(out.size(), static_cast<size_t>(lineBytes) * lines));
  return out;
}

}  // namespace scantest
