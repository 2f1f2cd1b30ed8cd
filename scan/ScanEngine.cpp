/*
 * Runs scans, previews and prescans page by page. RunScan calls PrepareScan, which opens the
 * scanner, fixes the geometry, allocates the buffers and starts the feed; ScanPage then moves
 * blocks of lines from ReadBlock through the filters to OutputLines, and FinishScan reports,
 * closes the file and releases the page. Lines go straight to the file, or into a page image that
 * is written by WriteImageToFile or handed to a document. m_bScanning is set last in PrepareScan,
 * and clearing it while messages are pumped cancels the page. A step that has called FinishScan
 * has already reported its error, so its callers just return.
 */
#include "scan/ScanEngine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "image/LineComp.h"
#include "image/NotSupportedException.h"
#include "image/PaletteFile.h"
#include "imageops/AutoDeg.h"
#include "imageops/DecreasePalette.h"
#include "imageops/ConvertDepth.h"
#include "imageops/ConvertIndex.h"
#include "imageops/DespeckleEx.h"
#include "imageops/MoireFilter.h"
#include "imageops/UnsharpMask.h"
#include "imageops/image/4PCorrect.h"
#include "platform/core/Clock.h"
#include "platform/ui/Prompter.h"
#include "scan/ModelCapabilities.h"
#include "scan/ScanEngineImages.h"
#include "scan/ScanRules.h"
#include "scan/ScanStrings.h"

namespace scan {
namespace {

constexpr unsigned kExclamation = ui::MB_ICONEXCLAMATION;
// A block is clamped to kMaxBand lines, so one read fills at most half of this buffer.
constexpr int kScanBufferLines = 2 * CScanEngine::kMaxBand;
// In 1/1200 inch: 2600 / 25.4 * 1200 = 122834.6, cut to a whole unit.
constexpr int kThickPaperLength = 122834;  // 2600 mm
constexpr uint64_t kBatchPollMs = 500;
constexpr uint64_t kEjectPauseMs = 1000;
// With kEjectPauseMs before each try, a scanner that keeps refusing holds the end of a page up for
// about five seconds.
constexpr int kEjectAttempts = 5;

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// Whatever exists and is not a folder counts as a file; a failing stat counts as no file.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
// Falls back to "." when getcwd fails, for instance because the path does not fit the buffer.
std::string CurrentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : ".";
}
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
// The sizes are compared first, because std::equal with three iterators would otherwise read past
// the end of b. The cast keeps bytes above 127 from reaching tolower as negative values.
bool SamePathIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}
// Cuts the text to size - 1 bytes and clears the rest, so the field ends in a zero. The size must
// be at least 1, since size - 1 would wrap at 0.
void CopyText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

CScanEngine::CScanEngine(int model, IScanHost& host, const ScanExports& exports)
    : m_nModel(model), host_(host), nk_(exports) {
  m_settings.SetModel(model, TRUE);
}

// A file still open here belongs to an unfinished run and is closed uncommitted. Both handles are
// tested, as a finished run has already given them up.
CScanEngine::~CScanEngine() {
  if (m_hOutFile) nk_.FltCloseFile(m_hOutFile, 0);
  if (open_) nk_.NKClose();
}

int CScanEngine::Ask(int id, unsigned style, const std::string& text) { return host_.Prompt(id, text, style); }

// The template body lives in this source file, so calls elsewhere depend on an instantiation made
// here.
template <typename... Args>
int CScanEngine::Message(int id, unsigned style, const Args&... args) {
  return Ask(id, style, ScanStrings().Format(id, args...));
}

void CScanEngine::ShowScanError(int code) {
  const int id = ScanErrorStringId(code);
  Message(id, ui::MB_OK | kExclamation);
}

// The scan:: prefix is needed: without it the member's own name hides the free function that takes
// the settings.
int CScanEngine::GetDeviceResolution() const { return scan::GetDeviceResolution(m_settings); }

// May be called twice: open_ makes the second call do nothing.
void CScanEngine::CloseScanner() {
  if (open_) nk_.NKClose();
  open_ = false;
}

// Opens the scanner for one page and leaves the reporting to the caller. It uses the device name
// and interface that OpenScanner set, so OpenScanner has to come first. The id found is written
// back to the settings; with automatic detection the next open still searches with -1.
int CScanEngine::OpenDevice() {
  NKScannerInfo info{};
  const int id = m_settings.m_bAutoScsiDetect ? -1 : m_settings.m_nScsiId;
  const int r = nk_.NKOpen(m_settings.m_strDeviceName.c_str(), id, &info);
  if (r != NK_OK) return r;
  open_ = true;
  m_settings.m_nScsiId = info.id;
  return NK_OK;
}

// Selects the interface, opens the scanner and derives from the model and its firmware which
// features can be used. On success the scanner stays open and the caller closes it; on failure the
// error has been shown.
BOOL CScanEngine::OpenScanner() {
  CScanSettings& s = m_settings;
  s.m_strDeviceName = GetModelName(m_nModel);
  if (s.m_nInterface == NK_INTERFACE_SHARING && s.m_strIpAddress.empty()) {
    ShowScanError(6);
    return FALSE;
  }
  // The record only borrows the text of the two settings strings, which must stay unchanged until
  // the call returns.
  const NKSelectInterfaceRecord record{sizeof(NKSelectInterfaceRecord), s.m_strIpAddress.c_str(),
                                       s.m_strClientName.c_str()};
  nk_.NKSelectInterface(static_cast<int16_t>(s.m_nInterface), &record, sizeof record);
  NKScannerInfo info{};
  const int r = nk_.NKOpen(s.m_strDeviceName.c_str(), s.m_bAutoScsiDetect ? -1 : s.m_nScsiId, &info);
  if (r != NK_OK) {
    ShowScanError(r);
    return FALSE;
  }
  open_ = true;
  s.m_nScsiId = info.id;
  // The low byte is the major number and the bits above it the minor one: 0x4101 gives major 1 and
  // minor 65, the lowest version that passes the front edge test below.
  const int major = info.firmwareVersion & 0xFF;
  const int minor = info.firmwareVersion >> 8;
  const int m = m_nModel;
  // For these models the firmware decides; the two branches after it decide by model alone. A
  // model in none of the ranges, such as 36, keeps the value it had.
  if ((m >= 24 && m <= 35) || (m >= 37 && m <= 40)) {
    s.m_bHasFrontEdgeDetect = major > 1 || (major == 1 && minor >= 65);
    if ((m == 35 || m == 40) && major >= 2) s.m_bColorByFirmware = 1;
  } else if ((m >= 41 && m <= 44) || m == 47 || m == 59 || m == 60) {
    s.m_bHasFrontEdgeDetect = 0;
  } else if (m == 45 || m == 46 || (m >= 48 && m <= 58) || (m >= 61 && m <= 65)) {
    s.m_bHasFrontEdgeDetect = 1;
  }
  // The flag is only raised here, not cleared, so it relies on the value the settings started
  // with.
  if ((m == 27 || m == 31 || m == 35 || m == 38 || m == 40) && major < 3) s.m_bOldFirmware = 1;
  std::string model = s.m_strDeviceName;
  if (IsScanModel(m) && info.model) {
    // The reported name is padded with blanks, which would otherwise show up in the title and in
    // the model field of the output file.
    model = info.model;
    while (!model.empty() && model.back() == ' ') model.pop_back();
  }
  m_strTitle = ScanStrings().Format(1006, model.c_str(), major, minor);
  m_strModel = model;
  return TRUE;
}

// Opens the scanner briefly to learn its features, turns off settings it cannot carry out, sends
// the loading modes and closes it again. PrepareScan opens it anew for each page.
BOOL CScanEngine::OpenForDialog() {
  if (!OpenScanner()) return FALSE;
  CScanSettings& s = m_settings;
  // Outputs 3 to 6 need colour. Without it the output falls back to 0, and the options that go
  // with colour are cleared too so that they do not act on the new output.
  if (!s.m_bHasColor && !s.m_bAdjustScan && s.m_nOutput >= 3 && s.m_nOutput <= 6) {
    s.m_nOutput = 0;
    s.m_bColorModify = s.m_bExpress = s.m_bColorEdgeSharpening = 0;
  }
  if (!s.m_bHasEjectMode3 && s.m_nAutoEject == 3) s.m_nAutoEject = 1;
  if (!s.m_bHasExpress && !(s.m_bFactoryMode && s.m_bHasGrayExpress)) s.m_bExpress = 0;
  if (!s.m_bHasBlackEnhance) s.m_bBlackEnhance = 0;
  // Where this feature or front edge detection is missing, the setting becomes 1 and not 0 as with
  // its neighbours: later code tests for the cleared state to choose special handling.
  if (!s.m_bHasJointAdjust) s.m_bJointAdjust = 1;
  if (!s.m_bHasCalibration) s.m_bCalibration = 0;
  if (!s.m_bHasFrontEdgeDetect) s.m_bFrontEdgeDetecting = 1;
  if (s.m_bHasManualLoading)
    nk_.NKSetStageMode(static_cast<int16_t>(s.m_bManualLoading ? 0 : s.m_nAutoLoadingDelay));
  // This is a second use of the same call: -2 and -1 switch front edge detection, while the values
  // above it set the loading delay. Both need the scanner open, so closing comes last.
  if (s.m_bHasFrontEdgeDetect) nk_.NKSetStageMode(s.m_bFrontEdgeDetecting ? -2 : -1);
  CloseScanner();
  return TRUE;
}

// The scan area is committed first, and a refusal there ends the command before the scanner is
// touched. The Committed variants are for callers that have done that step.
BOOL CScanEngine::Scan() { return CommitScanArea() && ScanCommitted(); }
BOOL CScanEngine::Preview() { return CommitScanArea() && PreviewCommitted(); }
BOOL CScanEngine::Prescan() { return CommitScanArea() && PrescanCommitted(); }

// Drops the kept preview, then runs one page or a batch. m_pNewDoc is still set after a failure
// only if its page was not handed over, so documents of earlier pages stay open.
BOOL CScanEngine::ScanCommitted() {
  m_nPagesToScan = m_settings.m_bBatchScan ? kBatchPages : 1;
  m_settings.m_bAdjustChanged = 0;
  m_pPreviewImage.reset();
  m_previewKey = PreviewKey{};
  const BOOL ok = RunScan();
  if (!ok && m_pNewDoc) {
    // The page image goes before the document it was meant for.
    m_pImage.reset();
    host_.CloseDocument(m_pNewDoc);
  }
  m_pNewDoc = nullptr;
  return ok;
}

// Unlike a scan or a prescan this keeps m_pPreviewImage, so that PrepareScan can reuse the reading
// when the scanner settings match.
BOOL CScanEngine::PreviewCommitted() {
  m_settings.m_bAdjustChanged = 0;
  m_bPreviewScan = 1;
  m_nPagesToScan = 1;
  const BOOL ok = RunScan();
  m_bPreviewScan = 0;
  return ok;
}

// The rocker switches are cleared on both sides of the run, so that no prescan starts in the band
// and no later run inherits it.
BOOL CScanEngine::PrescanCommitted() {
  m_bPrescan = 1;
  m_settings.m_bRockerLocked = m_settings.m_bRockerMode = 0;
  m_nPagesToScan = 1;
  m_pPreviewImage.reset();
  m_previewKey = PreviewKey{};
  const BOOL ok = RunScan();
  m_bPrescan = m_settings.m_bRockerLocked = m_settings.m_bRockerMode = 0;
  return ok;
}

std::string CScanEngine::OutputPath() const {
  const std::string folder = m_settings.m_strDirectoryName.empty() ? CurrentFolder() : m_settings.m_strDirectoryName;
  return folder + "/" + m_settings.m_strFileName;
}

void CScanEngine::NextFileName() {
  if (!m_settings.m_bAutoFileName) return;
  m_settings.m_strFileName = IncrementFileNumber(m_settings.m_strFileName);
  host_.FileNameChanged();
}

// Waits between the sheets of a batch in two steps: first until the old sheet has left, then until
// a new one is in and ready. Returns FALSE on abort, without a message, or on a scanner error,
// which it shows. The status window is hidden on each way out.
BOOL CScanEngine::BatchWait() {
  int status = nk_.NKGetScannerStatus();
  if (status == NK_OK || status == NK_ERR_WARMING_UP) {
    // The previous sheet is still in: wait until it is taken out.
    host_.ShowStatusWindow();
    while (status == NK_OK || status == NK_ERR_WARMING_UP) {
      host_.PumpMessages();
      if (host_.StatusWindowAborted()) {
        host_.HideStatusWindow();
        return FALSE;
      }
      plat::SleepMs(kBatchPollMs);
      status = nk_.NKGetScannerStatus();
    }
    host_.HideStatusWindow();
  }
  // With the old sheet gone the scanner has to report that it is not ready; another status is an
  // error and not a reason to wait.
  if (status != NK_ERR_NOT_READY) {
    ShowScanError(status);
    return FALSE;
  }
  // Ready means NK_OK together with a detail of 0. NK_OK with another detail keeps the wait going.
  uint32_t detail = 0;
  status = nk_.NKGetScannerStatusEx(&detail);
  if (status == NK_OK && detail == 0) return TRUE;
  host_.ShowStatusWindow();
  while (!(status == NK_OK && detail == 0)) {
    if (status != NK_OK && status != NK_ERR_NOT_READY && status != NK_ERR_WARMING_UP) {
      host_.HideStatusWindow();
      ShowScanError(status);
      return FALSE;
    }
    host_.PumpMessages();
    if (host_.StatusWindowAborted()) {
      host_.HideStatusWindow();
      return FALSE;
    }
    plat::SleepMs(kBatchPollMs);
    // Cleared before each poll, so that a call that leaves it alone cannot pass on the previous
    // value.
    detail = 0;
    status = nk_.NKGetScannerStatusEx(&detail);
  }
  host_.HideStatusWindow();
  return TRUE;
}

// TRUE means the file may be written. Existing files are asked about, and so are paths of open
// documents, which may not be on disk yet.
BOOL CScanEngine::CheckOutputFile(const std::string& path) {
  const CScanSettings& s = m_settings;
  if (m_bNoOverwritePrompt || !s.m_bDirectFileSave) return TRUE;
  auto overwrite = [&]() {
    if (Message(1156, ui::MB_YESNO | kExclamation, BaseName(path).c_str()) == ui::IDYES) return TRUE;
    // After a "no" the file page comes to the front, where the name can be changed.
    host_.BringPageToFront(ScanPage::kFile);
    return FALSE;
  };
  if (IsFile(path)) return overwrite();
  if (IsFolder(path)) return TRUE;
  for (const std::string& open : host_.OpenDocumentPaths())
    if (SamePathIgnoringCase(open, path)) return overwrite();
  return TRUE;
}

// Builds the colour table for the output type. FALSE comes only from output 6, when its palette
// file cannot be read; true colour outputs leave the table empty, which later code takes as "no
// palette".
BOOL CScanEngine::FillPalette() {
  m_pPalette.clear();
  switch (m_settings.m_nOutput) {
    case 0:
    case 1:
      // Index 0 is white, which is why blank lines of outputs 0 and 1 are filled with 0 and those
      // of the others with 255.
      m_pPalette = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};
      break;
    case 2:
      for (int i = 0; i < 256; ++i)
        m_pPalette.push_back(RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0});
      break;
    case 3:
      // A cube of six levels per colour in steps of 51, with 216 entries; the remaining 40 stay
      // white. Blue 5, green 0, red 2 gives index 36 * 5 + 2 = 182 and the colour blue 255, green
      // 0, red 102.
      m_pPalette.assign(256, RGBQUAD{255, 255, 255, 0});
      for (int b = 0; b < 6; ++b)
        for (int g = 0; g < 6; ++g)
          for (int r = 0; r < 6; ++r)
            m_pPalette[36 * b + 6 * g + r] =
                RGBQUAD{static_cast<BYTE>(51 * b), static_cast<BYTE>(51 * g), static_cast<BYTE>(51 * r), 0};
      break;
    case 6:
      m_pPalette.assign(256, RGBQUAD{255, 255, 255, 0});
      return img::CPaletteFile().Read(m_settings.m_strColorPaletteFile, m_pPalette.data());
    default:
      break;
  }
  return TRUE;
}

// Only fills the description of the file; PrepareScan or WriteImageToFile opens it. The palette
// must be ready, because its entries and their count are copied here.
BOOL CScanEngine::OpenOutputFile() {
  const CScanSettings& s = m_settings;
  const std::string path = OutputPath();
  FltFileInfo& f = m_outFileInfo;
  std::memset(&f, 0, sizeof f);
  f.size = FLT_INFO_SIZE;
  f.flags = FLT_WRITE;
  // A cut name would write a different file than the one asked for.
  if (path.size() >= FLT_PATH_MAX) return FALSE;
  CopyText(f.path, sizeof f.path, path);
  CopyText(f.maker, sizeof f.maker, m_strMake);
  CopyText(f.software, sizeof f.software, m_strSoftware);
  CopyText(f.model, sizeof f.model, m_strModel);
  f.type = static_cast<int16_t>(s.m_nFileType);
  f.dpi = static_cast<int16_t>(s.m_nResolution);
  // A quarter turn swaps the sides, so the file's width is the number of scan lines.
  const bool turned = s.m_nRotate == 90 || s.m_nRotate == 270;
  f.width = static_cast<uint32_t>(turned ? m_nLines : m_nWidthPixels);
  f.height = static_cast<uint32_t>(turned ? m_nWidthPixels : m_nLines);
  f.whiteIsZero = s.m_bReverseDocument ? 0 : 1;
  f.bitCount = static_cast<uint16_t>(FileBits(s));
  f.colorCount = static_cast<uint32_t>(m_pPalette.size());
  // For these outputs the file is inverted through its colour table and not through the pixels.
  // WriteImageToFile replaces the table when the page's own colours count.
  const bool invert = s.m_bInvert && (s.m_nOutput == 2 || s.m_nOutput == 3 || s.m_nOutput == 4 || s.m_nOutput == 6);
  for (size_t i = 0; i < m_pPalette.size() && i < 256; ++i) {
    const RGBQUAD& q = m_pPalette[i];
    f.palette[i] = invert ? FltRgbQuad{static_cast<uint8_t>(255 - q.rgbBlue), static_cast<uint8_t>(255 - q.rgbGreen),
                                       static_cast<uint8_t>(255 - q.rgbRed), 0}
                          : FltRgbQuad{q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
  }
  f.jpegQuality = m_nJpegQuality;
  return TRUE;
}

// Starts the feed, and tries again as long as the operator answers "yes" to the question about
// missing paper or warming up. On FALSE FinishScan has already run.
BOOL CScanEngine::StartScanner() {
  for (;;) {
    // The block's calibrate field (offset 58) asks the scanner to calibrate before it starts.
    const bool calibrates = m_params.optionFour != 0;
    // The status is taken down after the start call whatever its result, and before a question can
    // appear. The messages are pumped once so that the status can be painted before the call
    // blocks.
    host_.BeginCalibrationStatus(calibrates);
    if (calibrates) host_.PumpMessages();
    const int r = m_bPrescan ? nk_.NKScanStart(&m_params, 1, 20) : nk_.NKScanStart(&m_params, 0, 0);
    host_.EndCalibrationStatus();
    if (r == NK_OK) return TRUE;
    if (r == NK_ERR_NOT_READY || r == NK_ERR_WARMING_UP) {
      const int id = r == NK_ERR_WARMING_UP && !IsScanModel(m_nModel) ? 1167 : 1109;
      if (Message(id, ui::MB_YESNO | kExclamation) == ui::IDYES) continue;
      // Code 0 ends the page without a second message, as the operator has just answered one.
      FinishScan(0);
      return FALSE;
    }
    FinishScan(r);
    return FALSE;
  }
}

// Takes one page from settings to a running scanner. Up to the buffers a failure leaves through
// stop, which just closes the scanner; from then on it goes through FinishScan, which also
// releases memory, views and filters. Checks that may ask the operator come before the feed
// starts, so that a "no" does not leave a sheet half way in.
BOOL CScanEngine::PrepareScan(int band) {
  (void)band;
  CScanSettings& s = m_settings;
  auto stop = [&](int id) {
    if (id) Message(id, ui::MB_OK | kExclamation);
    CloseScanner();
    return FALSE;
  };
  if (int r = OpenDevice()) {
    ShowScanError(r);
    return stop(0);
  }
  // Thick paper may not be longer than the limit: automatic paper takes the limit as its length,
  // while a longer fixed length is refused.
  if (s.m_bHasThicknessSense) {
    int32_t type = 0;
    const bool known = nk_.NKGetPaperType(&type) == NK_OK;
    if (known) host_.SetPaperTypeText(type ? 957 : 956);
    if (known && type) {
      if (s.m_bAutoPaperSelected) {
        s.m_nScanLength = kThickPaperLength;
      } else if (s.m_nScanLength > kThickPaperLength) {
        host_.BringPageToFront(ScanPage::kDocument);
        return stop(1165);
      }
    }
  }
  // The first page of the first run has no earlier sheet to wait for. m_nPagesDone also makes the
  // first page of a later run wait.
  if (ScanRun() && s.m_bBatchScan && (s.m_nPageIndex >= 1 || s.m_nPagesDone >= 1)) {
    if (!BatchWait()) return stop(0);
    if (s.m_bHasSeriesDetect || s.m_bHasAutoDocSize) {
      // Each sheet of a batch is measured anew.
      inRunCommit_ = true;
      const BOOL committed = PrepareScanArea(TRUE, FALSE);
      // Cleared before the result is looked at, so that a refused area does not leave the flag
      // set.
      inRunCommit_ = false;
      if (!committed) return stop(0);
    }
  }

  m_nDeviceDpi = GetDeviceResolution();
  m_params = BuildScanParams(s, m_nDeviceDpi);
  if (int id = CheckScanWindow(s, m_params)) return stop(id);

  // Geometry, with the room a turned sheet needs for deskew.
  auto pixels = [&](int64_t units) { return static_cast<int>(units * m_nDeviceDpi / 1200); };
  // Scanner units are 1/1200 inch and the width is cut to whole groups of 8 pixels, so one-bit
  // lines fill their bytes: 10200 units at 300 dpi are 2550 pixels, cut to 2544.
  m_nWidthPixels = pixels(m_params.width) / 8 * 8;
  m_nLines = pixels(m_params.length);
  m_nDeskewMarginX = m_nDeskewMarginLines = 0;
  const bool detects = s.m_bHasSeriesDetect || s.m_bHasAutoDocSize || s.m_bHasEdgeDetect;
  // A tilted sheet needs more room than its size, so the window grows by m.x on both sides and by
  // m.y in length, up to the model's limits.
  if (detects && (s.m_bAutoDeskew || s.m_bGrayAutoDeskew || s.m_bColorAutoDeskew)) {
    const DeskewMargins m = ComputeDeskewMargins(m_params.width, s.m_dSkewAngle);
    const int width = std::min(m_params.width + 2 * m.x, MmToUnits(s.m_dWidthMax));
    const int length = std::min(m_params.length + m.y, s.m_nScanLengthMax);
    const int oldWidth = m_nWidthPixels, oldLines = m_nLines;
    m_params.width = width;
    m_params.length = length;
    m_nWidthPixels = pixels(width) / 8 * 8;
    m_nLines = pixels(length);
    // The margins are taken from the rounded and limited sizes, not from m itself. Going from
    // 10200 to 10800 units at 300 dpi, the width rises from 2544 to 2696 pixels and the margin is
    // 152.
    m_nDeskewMarginX = m_nWidthPixels - oldWidth;
    m_nDeskewMarginLines = m_nLines - oldLines;
  }
  // These file types hold their sides in 16 bits. A prescan writes no file, and with automatic
  // paper size the window is not judged here.
  if (!m_bPrescan && !s.m_bAutoPaperSelected && s.m_bDirectFileSave && HasSizeLimit16(s.m_nFileType, s.m_nOutput) &&
      (m_nWidthPixels > 65535 || m_nLines > 65535))
    return stop(1172);

  // The question belongs to the start of a file: further pages of an open multi-page file skip it,
  // while single-page files are checked page by page.
  if (ScanRun() && !m_pTargetDoc && (!IsMultiPageFileType(s.m_nFileType) || !m_hOutFile)) {
    if (s.m_bDirectFileSave && !s.m_strDirectoryName.empty() && !IsFolder(s.m_strDirectoryName)) {
      host_.BringPageToFront(ScanPage::kFile);
      return stop(1307);
    }
    if (!CheckOutputFile(OutputPath())) return stop(0);
  }

  // Lines change depth on their way: the scanner delivers scanBits per pixel and the page holds
  // imageBits. Mixing up the two line sizes would overrun a buffer or cut lines short.
  const int scanBits = ScannerBits(s), imageBits = ImageBits(s);
  m_nScanBytesPerLine = (m_nWidthPixels * scanBits + 7) / 8;
  m_nOutBytesPerLine = (m_nWidthPixels * imageBits + 7) / 8;

  if (!s.m_bNoConfirmDialog) {
    int64_t estimate = 0;
    int count = 0;
    PaperSizeData* papers = PaperList(&count);
    const PaperSizeData* paper = nullptr;
    for (int i = 0; papers && i < count; ++i)
      if (papers[i].strName == s.m_strPaperSizeName) paper = &papers[i];
    if (s.m_bAutoPaperSelected && paper && paper->nSeries && s.m_bHasScanPaperEnd && s.m_bScanPaperEnd &&
        s.m_bBatchScan) {
      // A paper series in a batch has no length known beforehand, so the estimate is put just over
      // the limit to force the question once, until m_bLargeScanConfirmed is set.
      estimate = m_bLargeScanConfirmed ? 0 : kLargeScanBytes + 1;
    } else {
      int64_t lengthUnits = m_params.length;
      // For a single automatic sheet the length is taken as twice the width, since the window
      // length says little about the paper.
      if (s.m_bAutoPaperSelected && paper && !paper->nSeries) lengthUnits = 2 * int64_t{m_params.width};
      estimate = EstimateScanBytes(m_params.width, lengthUnits, s.m_nResolution, imageBits);
    }
    if (estimate > kLargeScanBytes) {
      // "No" is the default button, so a hasty Enter does not start a huge scan.
      if (Message(1400, ui::MB_YESNO | kExclamation | ui::MB_DEFBUTTON2) != ui::IDYES) return stop(0);
      m_bLargeScanConfirmed = 1;
    }
  }

  try {
    // The first half starts out as blank paper, white being 0 for outputs 0 and 1 and 255 for the
    // rest.
    m_pScanBuf.assign(static_cast<size_t>(kScanBufferLines) * m_nScanBytesPerLine, 0);
    std::fill_n(m_pScanBuf.begin(), static_cast<size_t>(kMaxBand) * m_nScanBytesPerLine,
                s.m_nOutput <= 1 ? 0 : 255);
  } catch (const std::bad_alloc&) {
    FinishScan(10);
    return FALSE;
  }

  if (!CreateStartFilters()) {
    FinishScan(10);
    return FALSE;
  }

  m_bScanToImage = 0;
  if (s.m_bDirectFileSave) {
    int count = 0;
    PaperSizeData* papers = PaperList(&count);
    bool seriesAuto = false;
    for (int i = 0; papers && i < count; ++i)
      if (papers[i].strName == s.m_strPaperSizeName) seriesAuto = papers[i].bAutomatic && papers[i].nSeries;
    // Each of these needs the whole page, or changes its size or colours after the last line, so
    // lines cannot go to the file as they arrive. The page is then built in memory and written by
    // WriteImageToFile.
    m_bScanToImage = s.m_nScanPaperSize != 0 || s.m_nResolution != m_nDeviceDpi || s.m_nRotate != 0 || s.m_bInvert ||
                     s.m_bMirror || s.m_bAutoDeskew || s.m_bGrayAutoDeskew || s.m_bColorAutoDeskew ||
                     (m_bKeystone && !m_pKeystone) || (s.m_nOutput >= 3 && s.m_bColorModify) || s.m_nOutput == 4 ||
                     s.m_bScanDraft ||
                     s.m_bSaveFullColor || s.m_bCopyMode ||
                     (s.m_bAutoPaperSelected && seriesAuto && s.m_bHasScanPaperEnd && s.m_bScanPaperEnd);
  }

  // Rows are padded to 4 bytes as bitmaps require: 2544 one-bit pixels are 318 bytes of data in a
  // row of 320.
  m_nOutStride = ((imageBits * m_nWidthPixels + 31) / 32) * 4;
  try {
    m_pOutBuf.assign(static_cast<size_t>(kMaxBand) * m_nOutStride, 0);
  } catch (const std::bad_alloc&) {
    FinishScan(10);
    return FALSE;
  }
  if (int r = host_.BeginScanViews(m_nWidthPixels, m_nLines, imageBits, imageBits == 1 ? 2 : imageBits == 8 ? 256 : 0)) {
    FinishScan(r);
    return FALSE;
  }
  // The palette comes before the mapper, the images and the file description, which all work from
  // it.
  if (!FillPalette()) {
    FinishScan(901);
    return FALSE;
  }
  if (!CreatePaletteMapper()) {
    FinishScan(10);
    return FALSE;
  }
  if (s.m_nOutput >= 3 && s.m_bColorModify && s.m_bSpecifyModifyFile) {
    // The change list of the file is used without asking.
    if (s.m_aColorModify.LoadFile(s.m_strColorModifyFile) < 1) {
      FinishScan(902);
      return FALSE;
    }
    s.m_bColorRangeAll = s.m_aColorModify.m_bColorRangeAll;
    s.m_bModifyOtherColor = s.m_aColorModify.m_bModifyOtherColor;
    s.m_clrOtherColor = s.m_aColorModify.m_crOtherColor;
  }
  m_strMake = std::string(ScanStrings().Get(121));
  m_strSoftware = std::string(ScanStrings().Get(122));

  if (ScanRun() && !m_pTargetDoc && !DirectToFile()) {
    // When the page goes to a file by way of an image, this document is temporary and ScanPage
    // closes it after the file is written.
    m_pNewDoc = host_.CreateDocument();
    if (!m_pNewDoc) {
      FinishScan(10);
      return FALSE;
    }
  }
  // A page that goes straight to its file never holds the whole image.
  if (!m_bPrescan && !DirectToFile() && !CreateScanImages()) {
    FinishScan(10);
    return FALSE;
  }

  readingKept_ = false;
  if (m_bPreviewScan) {
    // The key lists what shapes the scanner's raw reading. If it matches, the kept lines run
    // through the filters again with the new settings, and the sheet is not fed a second time.
    const PreviewKey key{m_params.imageType, m_params.optionFour, m_params.sensorMode, m_params.offsetX,
                         m_params.offsetY,   m_nWidthPixels,      m_nLines,           s.m_bGrayBalance,
                         s.m_bGrayGrayBalance};
    if (m_pPreviewImage && key == m_previewKey) {
      readingKept_ = true;
    } else {
      m_pPreviewImage.reset();
      m_previewKey = PreviewKey{};
      // Readings of other depths are not kept, so such a preview always goes back to the scanner.
      if (scanBits == 8 || scanBits == 24) {
        try {
          auto store = NewScanImage(scanBits, s.m_nOutput);
          if (!store->Create(m_nWidthPixels, m_nLines, m_pPalette.empty() ? nullptr : m_pPalette.data(), 0, 0, 0, 0, 0,
                             0)) {
            FinishScan(10);
            return FALSE;
          }
          m_pPreviewStoreImage = std::move(store);
          // Set before the lines exist; FinishScan clears it again if the reading stays
          // incomplete.
          m_previewKey = key;
        } catch (const std::bad_alloc&) {
          FinishScan(10);
          return FALSE;
        }
      }
    }
  }

  if (!CreateLineStores()) {
    FinishScan(10);
    return FALSE;
  }

  if (readingKept_) {
    if (!m_pPreviewImage->BeginAccess(0, 0)) {
      FinishScan(15);
      return FALSE;
    }
    // The kept reading takes the scanner's place, and ReadBlock counts its lines from here.
    keptRead_ = 0;
    if (s.m_nOutput == 3 && s.m_nReductionMethod == 0 && m_pPreviewImage->GetBitCount() == 8) {
      // The kept image's colours are the page's and the windows'.
      m_pPalette.assign(256, RGBQUAD{255, 255, 255, 0});
      m_pPreviewImage->GetPalette(m_pPalette.data());
      if (m_pImage) m_pImage->SetPalette(m_pPalette.data());
      host_.SetScanViewColors(m_pPalette.data());
    }
  } else if (!StartScanner()) {
    return FALSE;
  }

  if (ScanRun() && s.m_bDirectFileSave && s.m_bSendMail && !CheckMailAccount()) return FALSE;

  if (ScanRun() && s.m_bDirectFileSave) {
    if (!OpenOutputFile()) {
      // From here on the scanner is running, so the failures in this part stop it before
      // FinishScan closes it.
      nk_.NKScanStop();
      FinishScan(100);
      return FALSE;
    }
    // With a direct file the page is begun now, because OutputLines writes to it line by line.
    // With an image its final size is still unknown, so opening waits.
    if (!m_bScanToImage) {
      if (IsMultiPageFileType(s.m_nFileType) && m_hOutFile) {
        m_outFileInfo.page = static_cast<int16_t>(s.m_nPageIndex + 1);
        if (int r = nk_.FltNewPage(m_hOutFile, &m_outFileInfo)) {
          nk_.NKScanStop();
          FinishScan(r);
          return FALSE;
        }
      } else {
        m_outFileInfo.page = 1;
        m_hOutFile = nk_.FltOpenFile(&m_outFileInfo);
        if (!m_hOutFile) {
          nk_.NKScanStop();
          FinishScan(100);
          return FALSE;
        }
        // The count belongs to the open file: it decides whether an interrupted multi-page file is
        // committed.
        m_nFilePagesWritten = 0;
      }
    }
  }

  // Set only after all steps have succeeded. FinishScan treats a page for which this is still
  // clear as not completed, even with code 0.
  m_bScanning = 1;
  host_.RefreshPreviewArea();
  // FinishScan enables the pages again.
  host_.EnablePages(false);
  if (m_bPrescan) host_.BringPageToFront(ScanPage::kFilter);
  return TRUE;
}

// The pages of a run; after each start the per-line converter is set up, then the line loop runs.
BOOL CScanEngine::RunScan() {
  CScanSettings& s = m_settings;
  runStartPages_ = s.m_nPagesDone;
  for (s.m_nPageIndex = 0; s.m_nPageIndex < m_nPagesToScan; ++s.m_nPageIndex) {
    // A full target document ends the run as a success, since the pages already inserted remain.
    if (m_pTargetDoc && m_pTargetDoc->GetPageCount() >= kelda::CQUILLARNDoc::kMaxPages) {
      Message(1182, ui::MB_OK | kExclamation, kelda::CQUILLARNDoc::kMaxPages + 1);
      return TRUE;
    }
    // Positions and flags start afresh for each page; a leftover m_bFeedEnd would suppress the
    // end-of-paper decision, and a leftover m_bForwardScan of 0 would place lines backwards.
    m_nReadLine = m_nShownLine = 0;
    m_bFeedEnd = 0;
    s.m_bDetectFailed = 0;
    s.m_bForwardScan = 1;
    s.m_bRockerApplied = 0;
    s.m_bFlushPending = 0;
    host_.SetPreviewScanPosition(0);
    pagePostProcessed_ = false;
    const int band = std::clamp(m_nBandLines, 1, kMaxBand);
    if (!PrepareScan(band)) {
      // A multi-page file may still be open from earlier pages, for instance when waiting for the
      // next sheet was aborted. It is committed if it holds at least one finished page.
      if (m_hOutFile) CloseRunFile(m_nFilePagesWritten > 0);
      if (s.m_bBatchScan && s.m_bDetectFailed) continue;
      return FALSE;
    }
    if (!CreatePageFilters()) {
      nk_.NKScanStop();
      FinishScan(10);
      return FALSE;
    }
    if (s.m_bCopyMode && ScanRun() && !StartCopyPrinting()) {
      nk_.NKScanStop();
      FinishScan(0);
      return FALSE;
    }
    // The error has been reported and the page released by then, so nothing is left to do here.
    if (ScanPage() == PageEnd::kStop) return FALSE;
  }
  // FinishScan leaves a multi-page file open between pages; after the last one it is committed
  // here.
  if (ScanRun() && s.m_bDirectFileSave && IsMultiPageFileType(s.m_nFileType) && m_hOutFile) {
    const int r = nk_.FltCloseFile(m_hOutFile, 1);
    m_hOutFile = nullptr;
    if (r) {
      Message(1124, ui::MB_OK | kExclamation);
      return FALSE;
    }
    NextFileName();
  }
  return TRUE;
}

// The handle is given up before the result is examined, so a failed close is not repeated. The
// file name moves on only after a successful commit.
void CScanEngine::CloseRunFile(bool commit) {
  const int r = nk_.FltCloseFile(m_hOutFile, commit ? 1 : 0);
  m_hOutFile = nullptr;
  if (!commit) return;
  if (r) {
    Message(1124, ui::MB_OK | kExclamation);
    return;
  }
  NextFileName();
}

// Sends adjustments to the running scanner when they differ from the values last sent. ScanPage
// sets those values at the start of the page, so an unchanged setting causes no call.
void CScanEngine::SendLiveChanges() {
  const CScanSettings& s = m_settings;
  const bool current = IsScanModel(m_nModel);
  if (s.m_bHasBrightness2 && s.m_nBrightness != lastBrightness_) {
    lastBrightness_ = s.m_nBrightness;
    nk_.NKSetBrightness(static_cast<int16_t>(s.m_nBrightness));
  }
  if (s.m_bHasBrightnessCorrection && s.m_nContrast != lastContrast_) {
    lastContrast_ = s.m_nContrast;
    // Zero is sent as 1. For models outside IsScanModel the percentage is scaled to 255, so 50
    // becomes 127.
    const int v = s.m_nContrast == 0 ? 1 : current ? s.m_nContrast : s.m_nContrast * 255 / 100;
    nk_.NKSetContrast(static_cast<int16_t>(v));
  }
  if (s.m_bHasBoundaryAdjust && s.m_nThreshold != lastThreshold_) {
    lastThreshold_ = s.m_nThreshold;
    // Models outside IsScanModel count the threshold the other way round: 0 is sent as 255, 50 as
    // 256 - 127 = 129 and 100 as 1.
    const int v = current ? (s.m_nThreshold == 0 ? 1 : s.m_nThreshold)
                          : (s.m_nThreshold == 0 ? 255 : 256 - s.m_nThreshold * 255 / 100);
    nk_.NKSetThreshold(static_cast<int16_t>(v));
  }
  if (s.m_bHasLevels) {
    if (s.m_nWhiteLevel != lastWhite_) {
      lastWhite_ = s.m_nWhiteLevel;
      nk_.NKSetWhiteLevel(static_cast<int16_t>(s.m_nWhiteLevel));
    }
    if (s.m_nBlackLevel != lastBlack_) {
      lastBlack_ = s.m_nBlackLevel;
      nk_.NKSetBlackLevel(static_cast<int16_t>(s.m_nBlackLevel));
    }
  }
}

// Fills m_pScanBuf from the scanner or from the kept preview, with the same status codes, so
// ScanPage need not tell them apart. Lines and status belong together: the call that reports the
// end may still deliver lines.
int CScanEngine::ReadBlock(int band, int* lines) {
  *lines = 0;
  if (readingKept_) {
    if (m_bFeedEnd || keptRead_ >= m_nLines) return NK_ERR_END_OF_IMAGE;
    const int height = m_pPreviewImage->GetHeight();
    const int n = std::min({band, m_nLines - keptRead_, height - keptRead_});
    if (n <= 0) return NK_ERR_NO_DATA_YET;
    // Image lines come with padding, while the scan buffer packs its lines without any. So a full
    // stride is read and only the data bytes are copied.
    std::vector<BYTE> line(static_cast<size_t>(m_pPreviewImage->LineStrideFor(m_nWidthPixels)));
    for (int i = 0; i < n; ++i) {
      if (m_pPreviewImage->ReadLines(line.data(), 1) != 1) return NK_ERR_READ;
      std::memcpy(&m_pScanBuf[static_cast<size_t>(i) * m_nScanBytesPerLine], line.data(), m_nScanBytesPerLine);
    }
    keptRead_ += n;
    *lines = n;
    return NK_OK;
  }
  int32_t read = 0, pending = 0;
  const int r = nk_.NKGetImage(m_pScanBuf.data(), band, &read, &pending);
  *lines = std::clamp<int>(read, 0, band);
  // The scanner delivers red first and bitmaps hold blue first. Kept readings were stored after
  // this swap, so they return above and are not swapped twice.
  if (ScannerBits(m_settings) == 24)
    for (int i = 0; i < *lines; ++i) {
      BYTE* p = &m_pScanBuf[static_cast<size_t>(i) * m_nScanBytesPerLine];
      for (int x = 0; x < m_nWidthPixels; ++x, p += 3) std::swap(p[0], p[2]);
    }
  return r;
}

// Saves finished lines and draws them. At most kMaxBand lines fit the buffer. On FALSE the scanner
// is stopped and FinishScan has run.
BOOL CScanEngine::OutputLines(const BYTE* source, int count) {
  // A backward pass delivers its lines last first: they go into the buffer in sheet order.
  const bool forward = m_settings.m_bForwardScan;
  for (int i = 0; i < count; ++i)
    std::memcpy(&m_pOutBuf[static_cast<size_t>(forward ? i : count - 1 - i) * m_nOutStride],
                source + static_cast<size_t>(i) * m_nOutBytesPerLine, m_nOutBytesPerLine);
  // A prescan is only looked at; its lines are neither written nor stored.
  if (!m_bPrescan) {
    for (int i = 0; i < count; ++i) {
      const BYTE* line = &m_pOutBuf[static_cast<size_t>(i) * m_nOutStride];
      if (DirectToFile()) {
        unsigned done = 0;
        const int r = nk_.FltWriteFile(m_hOutFile, line, 1, &done);
        if (r || done != 1) {
          nk_.NKScanStop();
          // A short write without an error code still counts as a write error.
          FinishScan(r ? r : FLT_ERR_WRITE);
          return FALSE;
        }
      } else if (!StoreScanLine(line)) {
        nk_.NKScanStop();
        FinishScan(10);
        return FALSE;
      }
    }
  }
  // Lines of the rocker band lie where the scanner read them; the others follow the last shown.
  const bool normal = forward && !m_settings.m_bRockerApplied;
  const int first = normal ? m_nShownLine : forward ? m_nReadLine - count : m_nReadLine;
  host_.DrawLines(m_pOutBuf.data(), first, count, m_nOutStride);
  host_.PreviewLinesDrawn(count, forward);
  // In the band m_nShownLine stays at the band's top, from which RockerBandStep measures when to
  // turn.
  if (normal) m_nShownLine += count;
  return TRUE;
}

// Completes a page whose sheet ended early with blank lines, so that file and image get their
// promised height.
BOOL CScanEngine::PadImage() {
  const CScanSettings& s = m_settings;
  BYTE fill = s.m_nOutput <= 1 ? 0 : 255;
  // On negative or reversed documents blank paper has the opposite value.
  if (s.m_bNegativeDocument || s.m_bReverseDocument) fill = static_cast<BYTE>(255 - fill);
  std::fill(m_pScanBuf.begin(), m_pScanBuf.begin() + m_nOutBytesPerLine, fill);
  // A sheet of about half the automatic size is completed to half the length. With 4000 lines and
  // a margin rate of 10, up to 2200 shown lines count as half: 1500 are filled up to 2000, 2100
  // stay as they are, and 2300 are filled up to 4000.
  const bool halfSize = s.m_bAutoPaperSelected && s.m_bHasScanPaperEnd && !s.m_bScanPaperEnd &&
                        2.0 * m_nShownLine <= (m_nHalfSizeMarginRate / 100.0 + 1) * m_nLines;
  while (m_nShownLine < m_nLines) {
    if (halfSize && 2 * int64_t{m_nShownLine} >= m_nLines) break;
    host_.PumpMessages();
    if (!m_bScanning) {
      nk_.NKScanStop();
      FinishScan(0);
      return FALSE;
    }
    // Each call moves m_nShownLine on by one, which is what ends the loop.
    if (!OutputLines(m_pScanBuf.data(), 1)) return FALSE;
  }
  return TRUE;
}

// Writes the finished page image as a file or as the next page of an open one, and returns 0 or an
// error code. The file stays open: FinishScan or the end of the run commits it.
int CScanEngine::WriteImageToFile() {
  CScanSettings& s = m_settings;
  if (!m_pImage->BeginAccess(0, 0)) return 10;
  // Turning, deskew or scaling may have changed the size, so the values OpenOutputFile worked out
  // are replaced.
  m_outFileInfo.width = static_cast<uint32_t>(m_pImage->GetWidth());
  m_outFileInfo.height = static_cast<uint32_t>(m_pImage->GetHeight());
  const int output = s.m_nOutput;
  if (m_pImage->GetBitCount() == 24) {
    m_outFileInfo.colorCount = 0;
  } else if (m_pImage->GetBitCount() == 8 &&
             ((output == 3 && (s.m_nReductionMethod == 1 || s.m_bColorModify)) || output == 4 || output == 6)) {
    // The page's colours were chosen or changed after the scan: the file takes them from the page.
    RGBQUAD palette[256] = {};
    m_pImage->GetPalette(palette);
    const int count = m_pImage->GetHeader() ? std::clamp(m_pImage->GetHeader()->GetColorCount(), 0, 256) : 0;
    m_outFileInfo.colorCount = static_cast<uint32_t>(count);
    for (int i = 0; i < 256; ++i)
      m_outFileInfo.palette[i] = FltRgbQuad{palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed, 0};
  }
  int result = 0;
  // An open multi-page file gets a further page, numbered from 1; otherwise a new file is opened
  // and its page count starts again.
  if (IsMultiPageFileType(s.m_nFileType) && m_hOutFile) {
    m_outFileInfo.page = static_cast<int16_t>(s.m_nPageIndex + 1);
    result = nk_.FltNewPage(m_hOutFile, &m_outFileInfo);
  } else {
    m_outFileInfo.page = 1;
    m_hOutFile = nk_.FltOpenFile(&m_outFileInfo);
    if (!m_hOutFile) result = FLT_ERR_OPEN;
    m_nFilePagesWritten = 0;
  }
  std::vector<BYTE> line(static_cast<size_t>(m_pImage->LineStrideFor(m_pImage->GetWidth())) + 4);
  for (int y = 0; result == 0 && y < m_pImage->GetHeight(); ++y) {
    if (m_pImage->ReadLines(line.data(), 1) != 1) {
      result = 10;
      break;
    }
    unsigned done = 0;
    const int r = nk_.FltWriteFile(m_hOutFile, line.data(), 1, &done);
    if (r || done != 1) result = r ? r : FLT_ERR_WRITE;
  }
  // Reached after write errors as well, so the access begun above is always ended.
  m_pImage->EndAccess(0);
  return result;
}

// Reads, filters and passes on the lines of one page, then finishes it. kStop means the run is
// over and FinishScan has run; kNext lets RunScan go on.
CScanEngine::PageEnd CScanEngine::ScanPage() {
  CScanSettings& s = m_settings;
  const int band = std::clamp(m_nBandLines, 1, kMaxBand);
  bool pad = false;
  // These are the values the scanner was started with, so SendLiveChanges sends only what the
  // operator changes afterwards.
  lastThreshold_ = s.m_nThreshold;
  lastContrast_ = s.m_nContrast;
  lastBrightness_ = s.m_nBrightness;
  lastWhite_ = s.m_nWhiteLevel;
  lastBlack_ = s.m_nBlackLevel;
  // The scanner is stopped first, because FinishScan closes the connection.
  auto fail = [&](int code) {
    nk_.NKScanStop();
    FinishScan(code);
    return PageEnd::kStop;
  };
  bool ended = false;
  // A prescan does not stop at the last line: it goes on until it is cancelled or fails.
  while (!ended && (m_nShownLine < m_nLines || m_bPrescan)) {
    host_.PumpMessages();
    if (!m_bScanning) return fail(0);
    if (m_bPrescan && !s.m_bRockerLocked) {
      // While a flush is pending, lines read under the old adjustments are still to come out, so
      // new ones wait.
      if (!s.m_bFlushPending) SendLiveChanges();
      RockerLiveStep(band);
    }
    int n = 0;
    int r = ReadBlock(band, &n);
    // The preview keeps the lines as read, ahead of the filters, so that changed filter settings
    // can be tried on them later.
    if (n > 0 && m_pPreviewStoreImage)
      for (int i = 0; i < n; ++i)
        if (!StorePreviewLine(&m_pScanBuf[static_cast<size_t>(i) * m_nScanBytesPerLine])) return fail(10);
    if (!FilterMoire(&n, &r)) return PageEnd::kStop;
    // At the end of the image the filters give the lines they still hold.
    n = FilterBlock(n, r == NK_ERR_END_OF_IMAGE && !m_bPrescan);
    if (n < 0) return fail(10);
    // Filters may release held lines beyond the sheet; these must not run past the last line of
    // the image.
    if (!m_bPrescan) n = std::min(n, m_nLines - m_nReadLine);
    switch (r) {
      case NK_OK:
        break;
      case NK_ERR_STOP_BUTTON:
        if (ScanRun() && (s.m_bBatchScan || m_bDeviceEventScan)) {
          // In a batch the stop button is a normal way to end, and this flag keeps FinishScan from
          // showing it as an error.
          s.m_bDetectFailed = 1;
          return fail(NK_ERR_STOP_BUTTON);
        }
        return fail(r);
      case NK_ERR_NO_DATA_YET:
        // The status can come with several blocks, and m_bFeedEnd makes the decision, and the
        // question, happen once. Reading goes on meanwhile; pad takes effect after the loop if
        // lines are missing.
        if (!m_bFeedEnd) {
          m_bFeedEnd = 1;
          if (!m_bPrescan) {
            if (s.m_bAutoPaperSelected) {
              pad = s.m_bHasScanPaperEnd && !s.m_bScanPaperEnd;
            } else if (s.m_bHasFrontEdgeDetect && !s.m_bFrontEdgeDetecting) {
              pad = false;
            } else if (s.m_bCopyMode) {
              pad = true;
            } else if (s.m_nEndOfMedium == 1) {
              pad = false;
            } else if (s.m_nEndOfMedium == 2) {
              pad = true;
            } else {
              // Not one line was shown, so there is no page to fill up and this is an error.
              if (m_nShownLine == 0) return fail(16);
              pad = Message(1110, ui::MB_YESNO | kExclamation) == ui::IDYES;
            }
          }
        }
        break;
      case NK_ERR_END_OF_IMAGE:
        if (m_nShownLine == 0 && n == 0) return fail(15);
        // A prescan at the end of the sheet is locked, which stops live changes, while the loop
        // keeps running.
        if (m_bPrescan) s.m_bRockerLocked = 1;
        else ended = true;
        break;
      default:
        return fail(r);
    }
    // A backward pass ends at the top of its band.
    if (!s.m_bForwardScan) n = std::min(n, std::max(0, m_nReadLine - m_nShownLine));
    // At the end PassOn is called even with no new lines, so that later stages can let out what
    // they hold.
    if ((n > 0 || ended) && !PassOn(n, ended)) return PageEnd::kStop;
    if (m_bPrescan) RockerBandStep(band);
  }
  if (pad && m_nShownLine < m_nLines && !PadImage()) return PageEnd::kStop;

  if (s.m_bDetectFailed) return PageEnd::kNext;
  if (ScanRun() && m_bScanToImage) {
    // The page is finished here once; the finish only closes the file.
    if (!FlushLineStores() || !PostProcess(TRUE)) return fail(10);
    pagePostProcessed_ = true;
    if (int r = WriteImageToFile()) return fail(r);
    // A copy run still needs the image for PrintCopies in FinishScan.
    if (!s.m_bCopyMode) m_pImage.reset();
    if (m_pNewDoc) {
      host_.CloseDocument(m_pNewDoc);
      m_pNewDoc = nullptr;
    }
  }
  // A kept preview never started the scanner, so there is nothing to stop.
  if (!readingKept_) nk_.NKScanStop();
  FinishScan(0);
  // Counted after FinishScan, so during a failing page the number covers finished pages alone.
  if (DirectToFile() || m_bScanToImage) ++m_nFilePagesWritten;
  if (ScanRun() && s.m_bCopyMode && m_pNewDoc) {
    // The copies went to the printer: the run's empty document is not kept.
    host_.CloseDocument(m_pNewDoc);
    m_pNewDoc = nullptr;
  }
  if (ScanRun() && !s.m_bCopyMode) {
    if (!s.m_bDirectFileSave) {
      if (!HandOverPage()) return PageEnd::kStop;
    } else {
      m_pImage.reset();
      if (m_pNewDoc) {
        host_.CloseDocument(m_pNewDoc);
        m_pNewDoc = nullptr;
      }
    }
  }
  if (ScanRun()) {
    // A multi-page file keeps its name until it is closed; a single-page file needs the next name
    // at once.
    if (!IsMultiPageFileType(s.m_nFileType) && s.m_bDirectFileSave) NextFileName();
    ++s.m_nPagesDone;
  }
  return PageEnd::kNext;
}

// Gives the page image to the new document or inserts it into the target document. Ownership moves
// with the image, and m_pImage is empty afterwards in either case.
BOOL CScanEngine::HandOverPage() {
  CScanSettings& s = m_settings;
  if (!m_pImage) {
    Message(1244, ui::MB_OK | kExclamation);
    return FALSE;
  }
  kelda::CQUILLARNDoc* doc = m_pNewDoc ? m_pNewDoc : m_pTargetDoc;
  if (!doc) return FALSE;
  int index = m_nInsertPage;
  // The first page gives a new document its name and origin, and pages are appended. A target
  // document takes pages from m_nInsertPage on, which advances so that they stay in scan order.
  if (m_pNewDoc) {
    if (doc->GetPageCount() == 0) {
      doc->SetPathName(OutputPath(), FALSE);
      doc->m_strMake = m_strMake;
      doc->m_strSoftware = m_strSoftware;
      doc->m_strModel = m_strModel;
    }
    index = doc->GetPageCount();
  }
  // A refused page is not kept half-inserted: it goes, and the run reports it.
  if (!doc->InsertPage(index, std::move(m_pImage), s.m_nFileType, s.m_nResolution)) {
    m_pImage.reset();
    ShowScanError(10);
    return FALSE;
  }
  doc->SetNegativeFlag(s.m_bInvert);
  doc->SetMirrorFlag(s.m_bMirror);
  host_.DocumentPageAdded(doc);
  // The filled document is the host's from now on: forgetting it keeps ScanCommitted from closing
  // it, and PrepareScan makes another for the next page.
  if (m_pNewDoc) m_pNewDoc = nullptr;
  else ++m_nInsertPage;
  return TRUE;
}

// The common end of a page, good or bad. Code 0 with m_bScanning clear means cancelled, or given
// up before the scan began. The flag is therefore cleared last, after the file and image steps
// have tested it.
void CScanEngine::FinishScan(int code) {
  CScanSettings& s = m_settings;
  // 1. Release.
  if (readingKept_ && m_pPreviewImage) m_pPreviewImage->EndAccess(0);
  readingKept_ = false;
  // Clearing a vector keeps its memory, so shrink_to_fit is used to give these large buffers back.
  m_pScanBuf.clear();
  m_pScanBuf.shrink_to_fit();
  m_pOutBuf.clear();
  m_pOutBuf.shrink_to_fit();
  FreeLineFilters();
  host_.EndScanViews();

  // 2. Report. A page image that may keep its tiles in work files can also lack disk space.
  if (code == 10 && m_pImage && m_pImage->IsLargeImage()) Message(1244, ui::MB_OK | kExclamation);
  else if (code != 0 && !s.m_bDetectFailed) ShowScanError(code);

  // 3. The output file.
  if (ScanRun() && s.m_bDirectFileSave && m_hOutFile) {
    // Three outcomes: a stopped batch commits the pages it has, other failures and cancellation
    // close the file uncommitted, and a good single-page file is committed. A good multi-page file
    // falls through and stays open for the next page.
    const bool multi = IsMultiPageFileType(s.m_nFileType);
    if (code == NK_ERR_STOP_BUTTON && multi && m_nFilePagesWritten > 0) {
      // The stop button ends a batch: the pages already written make the file.
      CloseRunFile(true);
    } else if (code != 0 || !m_bScanning) {
      nk_.FltCloseFile(m_hOutFile, 0);
      m_hOutFile = nullptr;
    } else if (!multi) {
      // Only a committed file goes to the mail program: a failed commit may leave an older file
      // of that name behind.
      if (nk_.FltCloseFile(m_hOutFile, 1)) Message(1124, ui::MB_OK | kExclamation);
      else if (s.m_bSendMail) HandOffMail(OutputPath());
      m_hOutFile = nullptr;
    }
  }

  // 4. The page image, once per page.
  const bool flushed = code == 0 && m_bScanning && (pagePostProcessed_ || FlushLineStores());
  // When ScanPage has finished the page already, a second pass would apply its changes twice.
  if (!pagePostProcessed_) PostProcess(m_pImage && flushed);
  pagePostProcessed_ = false;
  if (m_pPreviewStoreImage) {
    // Only a complete reading becomes the kept preview; otherwise the key is cleared as well, so
    // the next preview reads the sheet again.
    if (flushed && m_pPreviewStoreImage->EndAccess(1)) {
      m_pPreviewImage = std::move(m_pPreviewStoreImage);
    } else {
      m_pPreviewStoreImage.reset();
      m_previewKey = PreviewKey{};
    }
  }

  // 5. The copies of a copy run.
  PrintCopies(code);

  // 6.
  FreeLineStores();
  m_pKeystone.reset();
  m_pMoire.reset();

  // 7. Eject.
  if (ScanRun() && s.m_bHasAutoEject && open_) {
    // Mode 1 is sent as 0, the others under their own number. Ejecting needs the connection, so it
    // comes before CloseScanner.
    const int mode = s.m_nAutoEject;
    if (IsScanModel(m_nModel)) {
      // The pause comes before each try to give the scanner time to finish the sheet. A mode
      // without an eject leaves after the first pause.
      for (int attempt = 0; attempt < kEjectAttempts; ++attempt) {
        plat::SleepMs(kEjectPauseMs);
        if (mode != 1 && mode != 3 && mode != 4) break;
        if (nk_.NKSetLoadMedium(static_cast<int16_t>(mode == 1 ? 0 : mode)) == NK_OK) break;
      }
    } else if (mode >= 1 && mode <= 4) {
      nk_.NKSetLoadMedium(static_cast<int16_t>(mode == 1 ? 0 : mode));
    }
  }

  // 8 - 10.
  host_.EnablePages(true);
  CloseScanner();
  m_bScanning = m_bPrintStarted = m_bAutoStart = m_bDeviceEventScan = 0;
  host_.RefreshPreviewArea();
}

}  // namespace scan
