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

const ui::DialogTemplate& CAdjustColorMatchDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "色の補正",
      128,
      92,
      {
          {kScan, K::Push, "スキャン(&S)", {8, 8, 54, 14}},
          {kGet, K::Push, "取得(&G)", {8, 28, 54, 14}},
          {ui::IDOK, K::DefPush, "設定", {8, 48, 54, 14}},
          {kCheck, K::Push, "確認(&C)", {8, 68, 54, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {68, 8, 54, 14}},
      },
  };
  return tpl;
}

CAdjustColorMatchDialog::CAdjustColorMatchDialog(ui::Window* pParent, const AdjustExports& exports,
                                                 const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

bool CAdjustColorMatchDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  if (!ScannerScope(*this).IsOpen()) {
    EndDialog(ui::IDCANCEL);
    return false;
  }
  EnableItem(ui::IDOK, false);
  EnableItem(kGet, false);
  const ChartArea area = ColorMatchChartArea(m_nModelCode);
  m_nChartResolution = area.resolution;
  m_nChartTopOffset = area.top;
  m_nChartWidth = area.width;
  m_nChartLength = area.length;
  return true;
}

bool CAdjustColorMatchDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::BN_CLICKED) {
    switch (id) {
      case kScan: OnScan(); return true;
      case kCheck: OnCheck(); return true;
      case kGet: OnGet(); return true;
      default: break;
    }
  }
  return CAdjustDialog::OnCommand(id, code);
}

img::CDib* CAdjustColorMatchDialog::CurrentImage() const {
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  if (!doc || !doc->HasCurrentDib()) return nullptr;
  return doc->GetPage(doc->GetCurrentPage()).m_pDib.get();
}

void CAdjustColorMatchDialog::RunScan(uint32_t question, UINT flags) {
  if (ShowMessage(question, ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK) return;
  {
    ScannerScope scanner(*this);
    if (!scanner.IsOpen()) return;
    EnableItem(ui::IDOK, false);
    if (flags == kMatchedScanFlags) EnableItem(kGet, false);
    const bool scanned = ScanChart(kImageColour, flags, 0) != FALSE;
    if (m_pView) m_pView->ShowChart();
    if (scanned && flags == kRawScanFlags) EnableItem(kGet, true);
  }
  if (m_pView) m_pView->RepaintView();
}

void CAdjustColorMatchDialog::OnScan() { RunScan(kIdsScanSheet, kRawScanFlags); }
void CAdjustColorMatchDialog::OnCheck() { RunScan(kIdsCheckSheet, kMatchedScanFlags); }

void CAdjustColorMatchDialog::OnGet() {
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  if (!doc || doc->GetPageCount() <= 0) return;
  SetPrompt(kColorMatchFirstStep);
  EnableItem(ui::IDOK, false);
}

void CAdjustColorMatchDialog::OnPickPoint(int x, int y) {
  const int last = ColorMatchLastStep(m_nModelCode);
  if (m_nPromptStep < kColorMatchFirstStep || m_nPromptStep > last) return;
  img::CDib* image = CurrentImage();
  if (!image) return;
  if (!ColorMatchPointAccepted(m_nPromptStep, m_nModelCode, m_points, x, y, image->GetWidth(), image->GetHeight())) {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    return;
  }
  m_points[m_nPromptStep - kColorMatchFirstStep] = POINT{x, y};
  if (m_nPromptStep < last) {
    SetPrompt(m_nPromptStep + 1);
    return;
  }
  if (m_pView) m_pView->TrackImagePoint(-1, -1);
  SetPrompt(0);
  if (ComputeTable()) {
    EnableItem(ui::IDOK, true);
    FocusItem(ui::IDOK);
  }
}

bool CAdjustColorMatchDialog::ComputeTable() {
  img::CDib* image = CurrentImage();
  const int sensors = SensorCountOfModel(m_nModelCode);
  if (image && ComputeColorMatchTable(*image, m_points, sensors, m_table)) return true;
  if (m_pView) m_pView->TrackImagePoint(-1, -1);
  ShowMessage(kIdsNoCorrectionData, ui::MB_ICONEXCLAMATION);
  if (m_pView) m_pView->RepaintView();
  return false;
}

void CAdjustColorMatchDialog::OnOK() {
  SetPrompt(0);
  EnableItem(ui::IDOK, false);
  EnableItem(kGet, false);
  int32_t result;
  {
    ScannerScope scanner(*this);
    if (!scanner.IsOpen()) return;
    const std::vector<uint8_t> page = BuildColorMatchPage(m_table);
    ui::WaitCursor wait;
    result = Exports().AdjustSetUserMemory(kColorMatchPageNumber, page.data(), static_cast<int32_t>(page.size()));
  }
  ShowMessage(result == 0 ? kIdsCorrectionDone : kIdsScannerError, ui::MB_ICONEXCLAMATION);
}

}  // namespace maint
