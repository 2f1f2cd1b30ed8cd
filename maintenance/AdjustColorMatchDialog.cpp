/*
 * Leads the user from a raw sheet scan to a correction table stored in the scanner. The path is
 * OnScan, OnGet, one accepted OnPickPoint for each reference step, then OnOK. A successful raw
 * scan enables the get button, the clicks fill m_points, and ComputeTable turns them into m_table,
 * which enables storing. A new scan or get disables storing again until a new table is computed.
 * The ids, texts, scan flags and first step come from a ColorMatchForm, so a derived class can run
 * the same flow with its own form.
 */
#include "maintenance/AdjustColorMatchDialog.h"

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "maintenance/AdjustStrings.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"

namespace maint {
namespace {

constexpr uint32_t kIdsScanSheet = 1900;
constexpr uint32_t kIdsCheckSheet = 1901;
constexpr uint32_t kIdsCorrectionDone = 1902;
constexpr uint32_t kIdsNoCorrectionData = 1285;

}  // namespace

ui::DialogTemplate ColorMatchTemplate(uint32_t idd, uint32_t get, uint32_t scan, uint32_t check) {
  using K = ui::ControlKind;
  return ui::DialogTemplate{
      idd,
      "色の補正",
      128,
      92,
      {
          {scan, K::Push, "スキャン(&S)", {8, 8, 54, 14}},
          {get, K::Push, "取得(&G)", {8, 28, 54, 14}},
          {ui::IDOK, K::DefPush, "設定", {8, 48, 54, 14}},
          {check, K::Push, "確認(&C)", {8, 68, 54, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {68, 8, 54, 14}},
      },
  };
}

const ui::DialogTemplate& CAdjustColorMatchDialog::Template() {
  static const ui::DialogTemplate tpl = ColorMatchTemplate(IDD, kGet, kScan, kCheck);
  return tpl;
}

const ColorMatchForm& CAdjustColorMatchDialog::KeldaColorMatchForm() {
  // The values are positional and must follow the member order of ColorMatchForm; many neighbours
  // are plain 32-bit ids, so two swapped entries would still compile.
  static const ColorMatchForm form{&Template(),      kGet,           kScan,         kCheck,
                                   kIdsScanSheet,    kIdsCheckSheet, kIdsCorrectionDone, kIdsNoCorrectionData,
                                   kRawScanFlags,    kMatchedScanFlags, kColorMatchFirstStep, nullptr,
                                   0};
  return form;
}

CAdjustColorMatchDialog::CAdjustColorMatchDialog(ui::Window* pParent, const AdjustExports& exports,
                                                 const AdjustProgramForm& form)
    : CAdjustColorMatchDialog(KeldaColorMatchForm(), pParent, exports, form) {}

// Only a reference to the form is kept, so the form must outlive the window; the default one is a
// function-local static.
CAdjustColorMatchDialog::CAdjustColorMatchDialog(const ColorMatchForm& colorMatch, ui::Window* pParent,
                                                 const AdjustExports& exports, const AdjustProgramForm& form)
    : CAdjustDialog(*colorMatch.tpl, pParent, exports, form), colorMatch_(colorMatch) {}

int CAdjustColorMatchDialog::LastStep() const { return ColorMatchLastStep(m_nModelCode, colorMatch_.firstStep); }

bool CAdjustColorMatchDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  WORD version = 0;
  // The temporary scope ends with this condition, so the scanner is not held while the window is
  // open. The version obtained here serves the refusal test below.
  if (!ScannerScope(*this, nullptr, &version).IsOpen()) {
    EndDialog(ui::IDCANCEL);
    return false;
  }
  if (colorMatch_.refuses && colorMatch_.refuses(m_nModelCode, version)) {
    ShowMessage(colorMatch_.refusedMessage, ui::MB_ICONEXCLAMATION);
    EndDialog(ui::IDCANCEL);
    return false;
  }
  EnableItem(ui::IDOK, false);
  EnableItem(colorMatch_.get, false);
  const ChartArea area = ColorMatchChartArea(m_nModelCode);
  m_nChartResolution = area.resolution;
  m_nChartTopOffset = area.top;
  m_nChartWidth = area.width;
  m_nChartLength = area.length;
  return true;
}

bool CAdjustColorMatchDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::BN_CLICKED) {
    if (id == colorMatch_.scan) {
      OnScan();
      return true;
    }
    if (id == colorMatch_.check) {
      OnCheck();
      return true;
    }
    if (id == colorMatch_.get) {
      OnGet();
      return true;
    }
  }
  return CAdjustDialog::OnCommand(id, code);
}

img::CDib* CAdjustColorMatchDialog::CurrentImage() const {
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  if (!doc || !doc->HasCurrentDib()) return nullptr;
  return doc->GetPage(doc->GetCurrentPage()).m_pDib.get();
}

void CAdjustColorMatchDialog::RunScan(uint32_t question, bool raw) {
  // The question comes before any button changes, so cancelling keeps a computed table ready to
  // store.
  if (ShowMessage(question, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) return;
  {
    // The inner block ends this scope before the view is repainted.
    ScannerScope scanner(*this);
    if (!scanner.IsOpen()) return;
    EnableItem(ui::IDOK, false);
    // A check scan replaces the raw image with a colour-matched one, which must not be measured
    // for a table, so get stays disabled until a raw scan succeeds.
    if (!raw) EnableItem(colorMatch_.get, false);
    const UINT flags = raw ? colorMatch_.rawFlags : colorMatch_.matchedFlags;
    const bool scanned = ScanChart(kImageColour, flags, 0) != FALSE;
    if (m_pView) m_pView->ShowChart();
    if (scanned && raw) EnableItem(colorMatch_.get, true);
  }
  if (m_pView) m_pView->RepaintView();
}

void CAdjustColorMatchDialog::OnScan() { RunScan(colorMatch_.scanSheet, true); }
void CAdjustColorMatchDialog::OnCheck() { RunScan(colorMatch_.checkSheet, false); }

void CAdjustColorMatchDialog::OnGet() {
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  if (!doc || doc->GetPageCount() <= 0) return;
  SetPrompt(colorMatch_.firstStep);
  EnableItem(ui::IDOK, false);
}

void CAdjustColorMatchDialog::OnPickPoint(int x, int y) {
  const int first = colorMatch_.firstStep, last = LastStep();
  // Clicks count only while one of the model's reference steps is prompted.
  if (m_nPromptStep < first || m_nPromptStep > last) return;
  img::CDib* image = CurrentImage();
  if (!image) return;
  // A rejected point leaves the step unchanged, so the user clicks again for the same reference
  // point.
  if (!ColorMatchPointAccepted(m_nPromptStep, m_nModelCode, m_points, x, y, image->GetWidth(), image->GetHeight(),
                               first)) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return;
  }
  // Steps are stored relative to the first one: with a first step of 10, step 12 fills
  // m_points[2]. The array holds six points, so the last step may be at most five above the first.
  m_points[m_nPromptStep - first] = POINT{x, y};
  if (m_nPromptStep < last) {
    SetPrompt(m_nPromptStep + 1);
    return;
  }
  if (m_pView) m_pView->TrackImagePoint(-1, -1);
  // The prompt ends before the table is computed, so after a failure the user must press get and
  // pick every point again.
  SetPrompt(0);
  if (ComputeTable()) {
    EnableItem(ui::IDOK, true);
    FocusItem(ui::IDOK);
  }
}

bool CAdjustColorMatchDialog::ComputeTable() {
  img::CDib* image = CurrentImage();
  const int sensors = SensorCountOfModel(m_nModelCode);
  // A missing image and a failed measurement share one message; true is returned only when m_table
  // was computed.
  if (image && ComputeColorMatchTable(*image, m_points, sensors, m_table)) return true;
  if (m_pView) m_pView->TrackImagePoint(-1, -1);
  ShowMessage(colorMatch_.noData, ui::MB_ICONEXCLAMATION);
  if (m_pView) m_pView->RepaintView();
  return false;
}

void CAdjustColorMatchDialog::OnOK() {
  SetPrompt(0);
  // Both buttons go off before the write, and only a successful raw scan enables get again, so a
  // computed table is sent at most once.
  EnableItem(ui::IDOK, false);
  EnableItem(colorMatch_.get, false);
  int32_t result;
  {
    // The block ends the scanner scope and the wait cursor before the result message, while the
    // page buffer lives until the call has returned.
    ScannerScope scanner(*this);
    if (!scanner.IsOpen()) return;
    const std::vector<uint8_t> page = BuildColorMatchPage(m_table);
    ui::WaitCursor wait;
    result = Exports().AdjustSetUserMemory(kColorMatchPageNumber, page.data(), static_cast<int32_t>(page.size()));
  }
  ShowMessage(result == 0 ? colorMatch_.done : kIdsScannerError, ui::MB_ICONEXCLAMATION);
}

}  // namespace maint
