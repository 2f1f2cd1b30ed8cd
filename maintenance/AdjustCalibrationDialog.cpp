/*
 * Calibrates the scanner over its whole width or only around columns the user marks on a scanned
 * check sheet. Opening the window looks up the chart area for the model and sizes the mark buffer,
 * which belongs to the view and holds one bit per column. A check scan puts the sheet in the view,
 * picked points toggle bits in the buffer, and OnOK has RunCalibration turn them into a mask,
 * start the scanner and poll it to the end. m_nRangeMode, 0 for whole and 1 for marked, decides
 * which buttons work and whether a mask is sent. Marks have to be made after a chart is shown,
 * since picks are checked against its image.
 */
#include "maintenance/AdjustCalibrationDialog.h"

#include <algorithm>
#include <new>

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "maintenance/AdjustHistoryRecord.h"
#include "maintenance/AdjustProgressDialog.h"
#include "maintenance/AdjustStrings.h"
#include "platform/core/Clock.h"
#include "platform/ui/Cursor.h"

namespace maint {
namespace {

constexpr uint32_t kIdsNeedsFirmwareUpdate = 1280;
constexpr uint32_t kIdsCalibrating = 1580;
constexpr uint32_t kIdsCalibrationDone = 936;
constexpr uint32_t kIdsNoWorkMemoryText = 1106;
constexpr uint32_t kIdsCalibrationStopped = 1309;
constexpr uint32_t kIdsNotReady = 1109;
constexpr int kStepMarkColumns = 134;
constexpr UINT kCheckScanFlags = 195;
// Columns added on each side of a mark, so one mark covers up to 21 columns.
constexpr int kMarkReach = 10;

bool OneOf(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }
bool ThreeSensorModel(int m) { return SensorCountOfModel(m) == 3; }
// This test and ArrowSheet choose the sheet message: index 0 for models 41 to 45, index 1 for 46,
// 47 and 57 to 65, index 2 for the rest. Model 50, for example, gets index 2.
bool LeftNotchSheet(int m) { return m >= 41 && m <= 45; }
bool ArrowSheet(int m) { return m == 46 || m == 47 || (m >= 57 && m <= 65); }

}  // namespace

const CalibrationForm& CAdjustCalibrationDialog::KeldaCalibrationForm() {
  // The model range in the last entry equals the one ChartAreaOf accepts. OnInitDialog asks both,
  // so widening only one of them does not admit a new model.
  static const CalibrationForm form{&Template(),
                                    kCheck,
                                    kClear,
                                    kGroup,
                                    kWhole,
                                    kMarked,
                                    kIdsNeedsFirmwareUpdate,
                                    kIdsCalibrating,
                                    kIdsCalibrationDone,
                                    kIdsNoWorkMemoryText,
                                    kIdsCalibrationStopped,
                                    kIdsNotReady,
                                    kIdsScannerError,
                                    {1904, 1906, 934},
                                    {1903, 1905, 935},
                                    kStepMarkColumns,
                                    [](int m) { return m >= 18 && m <= 65; }};
  return form;
}

const ui::DialogTemplate& CAdjustCalibrationDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "キャリブレーション",
      180,
      84,
      {
          {kGroup, K::Group, "キャリブレーション:", {8, 6, 104, 48}},
          {kWhole, K::Radio, "全体(&A)", {16, 20, 88, 10}, ui::WS_GROUP},
          {kMarked, K::Radio, "指定部分(&P)", {16, 36, 88, 10}},
          {ui::IDOK, K::DefPush, "実行", {122, 8, 50, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {122, 26, 50, 14}},
          {kCheck, K::Push, "確認(&C)", {122, 44, 50, 14}},
          {kClear, K::Push, "クリア(&L)", {122, 62, 50, 14}},
      },
  };
  return tpl;
}

CAdjustCalibrationDialog::CAdjustCalibrationDialog(ui::Window* pParent, const AdjustExports& exports,
                                                   const AdjustProgramForm& form)
    : CAdjustCalibrationDialog(KeldaCalibrationForm(), pParent, exports, form) {}

CAdjustCalibrationDialog::CAdjustCalibrationDialog(const CalibrationForm& calibration, ui::Window* pParent,
                                                   const AdjustExports& exports, const AdjustProgramForm& form)
    : CAdjustDialog(*calibration.tpl, pParent, exports, form), calibration_(calibration) {}

// Defined here, where CAdjustProgressDialog is a complete type, as deleting the object held by
// progress_ requires.
CAdjustCalibrationDialog::~CAdjustCalibrationDialog() = default;

bool CAdjustCalibrationDialog::ChartAreaOf(int model, int& width, int& resolution, int& top, int& length) {
  // An unknown model returns before any output is written.
  if (model < 18 || model > 65) return false;
  resolution = model == 63 ? 1200 : 600;
  // The sensor count is tested first and overrides the model ranges below it.
  if (ThreeSensorModel(model)) width = 15456;
  else if (model <= 58) width = 25760;
  else if (model == 63) width = 51040;
  else width = 25536;
  // Lengths are in tenths of a millimetre, 254 to the inch, and the division rounds down. At 600
  // dpi, 500 gives 300000 / 254 = 1181 lines; models 61 and 62 get 2480 from 1050, and model 63 at
  // 1200 dpi gets 4960.
  top = resolution * (model >= 61 && model <= 63 ? 1050 : 500) / 254;
  length = resolution * 300 / 254;
  return true;
}

bool CAdjustCalibrationDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  {
    // The inner block ends the scanner scope before the model is judged, so the scanner is not
    // held while the message below waits for an answer.
    ScannerScope scanner(*this, nullptr, &m_wVersion);
    if (!scanner.IsOpen()) {
      EndDialog(ui::IDCANCEL);
      return false;
    }
  }
  if (!calibration_.serves(m_nModelCode) || !ChartAreaOf(m_nModelCode, m_nChartWidth, m_nChartResolution, m_nChartTopOffset, m_nChartLength)) {
    ShowMessage(calibration_.needsFirmwareUpdate, ui::MB_ICONEXCLAMATION);
    EndDialog(ui::IDCANCEL);
    return false;
  }
  // One bit per column, rounded up to whole bytes: 15456 columns take 1932 bytes and 25760 take
  // 3220. Except for three-sensor models, BuildMask takes the length of its mask from this buffer.
  if (AdjustDataBuffer* marks = m_pView ? m_pView->DataBuffer() : nullptr) marks->Alloc((m_nChartWidth + 7) / 8);
  m_nRangeMode = 0;
  CheckRadio(calibration_.whole, calibration_.marked, calibration_.whole);
  UpdateControls();
  return true;
}

bool CAdjustCalibrationDialog::HasChart() const {
  const kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  return doc && doc->GetPageCount() > 0;
}

// Returns 0 when there is no current image; BuildMask then finds no columns to visit and leaves
// the mask all zero.
int CAdjustCalibrationDialog::ChartImageWidth() const {
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  if (!doc || !doc->HasCurrentDib()) return 0;
  const img::CDib* dib = doc->GetPage(doc->GetCurrentPage()).m_pDib.get();
  return dib ? dib->GetWidth() : 0;
}

void CAdjustCalibrationDialog::UpdateControls() {
  // In marked mode the run button stays off until OnPickPoint has set a mark, and the prompt to
  // mark appears only if there is a chart to mark on.
  if (m_nRangeMode == 1) {
    EnableItem(ui::IDOK, false);
    SetPrompt(HasChart() ? calibration_.markStep : 0);
    return;
  }
  EnableItem(ui::IDOK, true);
  EnableItem(calibration_.clear, false);
  SetPrompt(0);
  if (!m_pView) return;
  // Going back to the whole width drops the marks, so a later switch to marked mode starts empty.
  if (AdjustDataBuffer* marks = m_pView->DataBuffer()) marks->Clear();
  m_pView->TrackImagePoint(-1, -1);
  m_pView->RepaintView();
}

bool CAdjustCalibrationDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::BN_CLICKED) {
    const CalibrationForm& f = calibration_;
    if (id == f.whole || id == f.marked) {
      OnRange(id);
      return true;
    }
    if (id == f.check) {
      OnCheckScan();
      return true;
    }
    if (id == f.clear) {
      OnClearMarks();
      return true;
    }
  }
  return CAdjustDialog::OnCommand(id, code);
}

void CAdjustCalibrationDialog::OnRange(uint32_t id) {
  const int before = m_nRangeMode;
  m_nRangeMode = id == calibration_.whole ? 0 : 1;
  // A click on the marked radio when it is already chosen changes nothing; refreshing then would
  // disable the run button although marks exist.
  if (id == calibration_.whole || before == 0) UpdateControls();
}

void CAdjustCalibrationDialog::OnClearMarks() {
  if (m_pView) {
    if (AdjustDataBuffer* marks = m_pView->DataBuffer()) marks->Clear();
  }
  EnableItem(ui::IDOK, false);
  EnableItem(calibration_.clear, false);
  if (m_pView) {
    m_pView->TrackImagePoint(-1, -1);
    m_pView->RepaintView();
  }
}

void CAdjustCalibrationDialog::OnPickPoint(int x, int y) {
  // Points count only during the marking step, which UpdateControls and OnCheckScan prompt for.
  if (m_nPromptStep != calibration_.markStep || !m_pView) return;
  AdjustDataBuffer* marks = m_pView->DataBuffer();
  kelda::CQUILLARNDoc* doc = m_pView->AdjustDocument();
  if (!marks || !doc || !doc->HasCurrentDib()) return;
  const img::CDib* dib = doc->GetPage(doc->GetCurrentPage()).m_pDib.get();
  // The point must lie inside the image in both directions, but only its column is stored. Picking
  // is a toggle, so the buttons below follow the number of marks left and go off again when the
  // last one is removed.
  if (dib && x >= 0 && y >= 0 && x < dib->GetWidth() && y < dib->GetHeight() && marks->Toggle(x))
    m_pView->DrawColumnMarker(x);
  EnableItem(ui::IDOK, marks->count > 0);
  EnableItem(calibration_.clear, marks->count > 0);
}

void CAdjustCalibrationDialog::OnCheckScan() {
  WORD version = 0;
  // This temporary scope reads the version and ends with the condition, so the scanner is not kept
  // open during the sheet message. A second scope opens it again for the scan.
  if (!ScannerScope(*this, nullptr, &version).IsOpen()) return;
  const uint32_t* sheets = calibration_.checkSheet;
  const uint32_t sheet = LeftNotchSheet(m_nModelCode) ? sheets[0] : ArrowSheet(m_nModelCode) ? sheets[1] : sheets[2];
  if (ShowMessage(sheet, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) return;
  {
    ScannerScope scanner(*this);
    if (!scanner.IsOpen()) return;
    if (m_pView) {
      // Old marks refer to columns of the previous image and are dropped before a new one replaces
      // it.
      if (AdjustDataBuffer* marks = m_pView->DataBuffer()) marks->Clear();
    }
    if (m_nRangeMode == 1) EnableItem(ui::IDOK, false);
    EnableItem(calibration_.clear, false);
    // The major version is the low byte: 0x0301 gives 1, so models 35 and 40 scan in grey, while
    // 0x0102 gives 2 and they scan in colour.
    const int major = version & 0xFF;
    const bool grey = OneOf(m_nModelCode, {32, 33, 34, 36, 39, 41, 43, 51, 53}) ||
                      ((m_nModelCode == 35 || m_nModelCode == 40) && major < 2);
    const bool scanned = ScanChart(grey ? kImageGrey : kImageColour, kCheckScanFlags, 0) != FALSE;
    if (m_pView) m_pView->ShowChart();
    if (scanned && m_nRangeMode == 1) SetPrompt(calibration_.markStep);
  }
  if (m_pView) m_pView->RepaintView();
}

// Turns marked image columns into the bit mask for the scanner, highest bit first. On an ordinary
// model a mark at column 0 sets columns 0 to 10, giving the bytes FF and E0. An empty result means
// that memory ran out or the mark buffer has no size.
std::vector<uint8_t> CAdjustCalibrationDialog::BuildMask(int model, const AdjustDataBuffer& marks, int imageWidth) {
  const bool three = ThreeSensorModel(model);
  // Three-sensor models get a mask for 25760 columns, 3220 bytes, with their 15456-column image in
  // the middle: (25760 - 15456) / 2 = 5152. Image column 0 is therefore mask column 5152.
  const int start = three ? 5152 : 0;
  const int bytes = three ? 3220 : marks.Size();
  std::vector<uint8_t> mask;
  try {
    // At least one byte is allocated even for an empty buffer; the resize at the end restores the
    // true length.
    mask.assign(static_cast<size_t>(std::max(bytes, 1)), 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  // Clipped to the image and to the mask itself.
  const int last = std::min(start + imageWidth - 1, bytes * 8 - 1);
  for (int x = 0; x < imageWidth; ++x) {
    if (!marks.Test(x)) continue;
    const int from = std::max(start + x - kMarkReach, 0);
    const int to = std::min(start + x + kMarkReach, last);
    for (int p = from; p <= to; ++p) mask[static_cast<size_t>(p / 8)] |= static_cast<uint8_t>(0x80 >> (p % 8));
  }
  mask.resize(static_cast<size_t>(bytes));
  return mask;
}

void CAdjustCalibrationDialog::StepProgress(CAdjustProgressDialog& bar, int delta) { bar.OffsetPos(delta); }

void CAdjustCalibrationDialog::OpenProgress() {
  progress_ = std::make_unique<CAdjustProgressDialog>(calibration_.progressCaption);
  // The same 0 to 100 scale as the values Poll reads, so their differences can be used as bar
  // movements.
  progress_->SetRange(0, 100);
  progress_->SetStep(1);
  progress_->Create(this);
}

void CAdjustCalibrationDialog::MoveProgress(int delta) {
  if (progress_) StepProgress(*progress_, delta);
}

void CAdjustCalibrationDialog::CloseProgress() {
  if (progress_) progress_->DestroyWindow();
  progress_.reset();
}

// Asks for the status once a second and returns the first one that is not running, which becomes
// the calibration result. Readings of 0, 30, 30 and 55 move the bar by 30 and then 25; a smaller
// nonzero reading moves nothing.
int32_t CAdjustCalibrationDialog::Poll() {
  plat::Clock& clock = plat::CurrentClock();
  int shown = 0;
  uint64_t changedAt = clock.TickMs();
  for (;;) {
    clock.SleepMs(1000);
    int32_t value = 0;
    const int32_t status = Exports().AdjustGetScannerStatus(0, &value);
    if (status != kStatusRunning) return status;
    // A fall back to 0 after progress has been shown ends the wait as lost progress.
    if (shown > 0 && value == 0) return kResultProgressLost;
    // A 100 read before any lower value is not taken as progress: it neither fills the bar nor
    // restarts the stall time.
    if (!(shown == 0 && value == 100) && value > shown) {
      MoveProgress(value - shown);
      shown = value;
      changedAt = clock.TickMs();
    }
    // The scanner's own calibration wait gives up after as long without a change.
    if (clock.TickMs() - changedAt >= kStallLimitMs) return kResultProgressLost;
  }
}

int32_t CAdjustCalibrationDialog::RunCalibration() {
  OpenProgress();
  int32_t result;
  {
    ui::WaitCursor wait;
    if (m_nRangeMode == 0) {
      // The whole range is requested with 5 and no mask, the marked range with 0 and a mask.
      result = Exports().AdjustNormalizeEx(5, nullptr, 0);
    } else {
      AdjustDataBuffer empty;
      // Without a view or buffer an empty one stands in, so BuildMask always has an object to
      // read.
      const AdjustDataBuffer* marks = m_pView && m_pView->DataBuffer() ? m_pView->DataBuffer() : &empty;
      const std::vector<uint8_t> mask = BuildMask(m_nModelCode, *marks, ChartImageWidth());
      // An empty mask is never sent. The length passes as a 16-bit value, which the widest chart
      // fits: 51040 columns make 6380 bytes.
      result = mask.empty() ? kResultNoMemory
                            : Exports().AdjustNormalizeEx(0, mask.data(), static_cast<int16_t>(mask.size()));
    }
    if (result == 0) {
      result = Poll();
      // Waits two more seconds after polling, whatever its result, and not at all if the
      // calibration did not start.
      plat::CurrentClock().SleepMs(2000);
    }
  }
  CloseProgress();
  return result;
}

void CAdjustCalibrationDialog::OnOK() {
  const CalibrationForm& f = calibration_;
  const uint32_t checked = GetCheckedRadio(f.whole, f.marked);
  // The radio buttons are read again here, so the run follows what the window shows; with neither
  // checked the earlier mode stays.
  if (checked == f.whole || checked == f.marked) m_nRangeMode = checked == f.whole ? 0 : 1;
  const uint32_t* sheets = calibration_.runSheet;
  const uint32_t sheet = LeftNotchSheet(m_nModelCode) ? sheets[0] : ArrowSheet(m_nModelCode) ? sheets[1] : sheets[2];
  if (ShowMessage(sheet, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) return;
  ScannerScope scanner(*this);
  if (!scanner.IsOpen()) return;
  // Repeats until the scanner reports 0. Status 9 and 24 let the user try again or give up; any
  // other status ends the run with an error before calibration begins.
  for (;;) {
    const int32_t status = Exports().NKGetScannerStatus();
    if (status == 0) break;
    if (status == 9 || status == 24) {
      if (ShowMessage(f.notReady, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES) return;
      continue;
    }
    ShowMessage(f.scannerError, ui::MB_ICONEXCLAMATION);
    return;
  }
  m_nLastResult = RunCalibration();
  // The record is written for failed runs too, and before Close, because it goes through a scanner
  // export.
  if (m_bHistory) WriteHistoryRecord(kHistoryCalibration, m_nLastResult, Exports().AdjustSetScannerUniqueInfo);
  // Closed explicitly so that the scanner is free while the result message stays open.
  scanner.Close();
  switch (m_nLastResult) {
    case 0: ShowMessage(f.done, ui::MB_ICONEXCLAMATION); break;
    case kResultNoMemory: ShowMessage(f.noMemory, ui::MB_ICONEXCLAMATION); break;
    case kResultStopped: ShowMessage(f.stopped, ui::MB_ICONEXCLAMATION); break;
    default: ShowMessage(f.scannerError, ui::MB_ICONEXCLAMATION); break;
  }
}

}  // namespace maint
