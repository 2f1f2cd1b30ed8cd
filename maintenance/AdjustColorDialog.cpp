/*
 * Measures colour patches in a scanned chart image and saves the values as text. OnInitDialog
 * chooses the layout for the model, OnScan requests a scan with chart presets, and OnGet starts
 * the prompt step in which OnPickPoint accepts a click. The click goes to Measure, which fills
 * m_results and the list. Saving is enabled only after a successful measurement, because OnOK
 * writes whatever m_results holds.
 */
#include "maintenance/AdjustColorDialog.h"

#include <filesystem>

#include "app/QUILLARNDoc.h"
#include "image/DataFolder.h"
#include "image/Dib.h"
#include "maintenance/AdjustStrings.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Format.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ItemFont.h"
#include "platform/ui/StandardDialogs.h"

namespace maint {
namespace {

constexpr uint32_t kIdsCsvFilter = 823;
constexpr uint32_t kIdsNoColourValues = 1251;
constexpr uint32_t kIdsSavedTo = 1252;
constexpr uint32_t kIdsCannotCreateFile = 1129;

// "description|patterns|description|patterns||".
std::vector<ui::FileFilter> FiltersOf(const std::string& text) {
  // Only text followed by a bar becomes a part, so anything after the last bar is dropped. Parts
  // are then taken in pairs until a description is empty or has no partner: "A|*.a|B|*.b||" splits
  // into five parts, the last one empty, and yields two filters.
  std::vector<ui::FileFilter> filters;
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
    parts.push_back(text.substr(start, bar - start));
  for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) filters.push_back({parts[i], parts[i + 1]});
  return filters;
}

}  // namespace

const ui::DialogTemplate& CAdjustColorDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "色の検査",
      260,
      170,
      {
          {10803, K::Static, "センサ", {8, 6, 30, 8}},
          {10804, K::Static, "R", {44, 6, 20, 8}},
          {10805, K::Static, "G", {68, 6, 20, 8}},
          {10806, K::Static, "B", {92, 6, 20, 8}},
          {10807, K::Static, "K", {116, 6, 20, 8}},
          {10808, K::Static, "W", {140, 6, 20, 8}},
          {kList, K::ListBox, "", {8, 18, 186, 144}},
          {kScan, K::Push, "スキャン(&S)...", {200, 8, 54, 14}},
          {kGet, K::Push, "取得(&G)", {200, 28, 54, 14}},
          {ui::IDOK, K::DefPush, "保存(&A)...", {200, 48, 54, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {200, 68, 54, 14}},
      },
  };
  return tpl;
}

CAdjustColorDialog::CAdjustColorDialog(ui::Window* pParent, const AdjustExports& exports, const AdjustProgramForm& form)
    : CAdjustDialog(Template(), pParent, exports, form) {}

bool CAdjustColorDialog::OnInitDialog() {
  CAdjustDialog::OnInitDialog();
  // There are no results to save yet; OnPickPoint enables the button.
  EnableItem(ui::IDOK, false);
  ResetItemContent(kList);
  ui::SetItemFixedFont(*this, kList);
  m_layout = InspectionLayoutOf(m_nModelCode);
  return true;
}

bool CAdjustColorDialog::OnCommand(uint32_t id, uint32_t code) {
  if (code == ui::BN_CLICKED) {
    switch (id) {
      case kScan: OnScan(); return true;
      case kGet: OnGet(); return true;
      default: break;
    }
  }
  return CAdjustDialog::OnCommand(id, code);
}

void CAdjustColorDialog::OnScan() {
  SetPrompt(0);
  if (!m_pView) return;
  AdjustScanPresets presets;
  presets.resolution = m_nModelCode == 63 ? 1200 : 600;
  presets.imageType = 5;
  presets.switches[1] = 1;
  presets.switches[3] = 1;
  m_pView->SetScanPresets(presets);
  RequestScanSettings();
  // The two switches are on only for this request. They are cleared in the view's presets
  // afterwards, while the resolution and image type stay as set for the chart.
  presets.switches[1] = 0;
  presets.switches[3] = 0;
  m_pView->SetScanPresets(presets);
}

void CAdjustColorDialog::OnGet() {
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  // Without a page there is nothing to pick from, so the step is not started and clicks stay
  // ignored.
  if (doc && doc->GetPageCount() > 0) SetPrompt(kInspectStep);
}

void CAdjustColorDialog::OnPickPoint(int x, int y) {
  if (m_nPromptStep != kInspectStep) return;
  // On failure the prompt step is left as it is, so the user can click another point at once.
  // Saving is disabled because Measure has already emptied the list.
  if (!Measure(x, y)) {
    EnableItem(ui::IDOK, false);
    return;
  }
  if (m_pView) m_pView->TrackImagePoint(-1, -1);
  SetPrompt(0);
  EnableItem(ui::IDOK, true);
}

bool CAdjustColorDialog::Measure(int x, int y) {
  ResetItemContent(kList);
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  // The pointer is borrowed from the page, which keeps ownership; it is null when there is no
  // view, document or current image, and that ends in the same message as a failed measurement.
  img::CDib* image = doc && doc->HasCurrentDib() ? doc->GetPage(doc->GetCurrentPage()).m_pDib.get() : nullptr;
  bool measured = false;
  // A layout without groups has nothing to measure, so the image is not examined at all.
  if (image && m_layout.groups > 0) {
    ui::WaitCursor wait;
    measured = MeasureInspection(*image, x, y, m_layout, m_results);
  }
  if (!measured) {
    if (m_pView) m_pView->TrackImagePoint(-1, -1);
    ShowMessage(kIdsNoColourValues, ui::MB_ICONEXCLAMATION);
    if (m_pView) m_pView->RepaintView();
    return false;
  }
  for (const std::string& line : InspectionListLines(m_results, m_layout.groups, Form().text)) AddItemString(kList, line);
  return true;
}

// The base handler is not called, so saving does not close the window here and the same results
// can be saved again under another name.
void CAdjustColorDialog::OnOK() {
  ui::FileRequest request;
  request.save = true;
  request.filters = FiltersOf(Form().text(kIdsCsvFilter));
  request.defaultExtension = ".CSV";
  request.overwritePrompt = true;
  request.fileMustExist = false;
  request.folder = m_strFolder.empty() ? img::DataFolderPath() : m_strFolder;
  request.fileName = "ADJUST.CSV";
  request.owner = this;
  // Cancelling leaves the results and the buttons untouched.
  if (!ui::CurrentStandardDialogs().ChooseFile(request) || request.paths.empty()) return;
  const std::filesystem::path path = request.paths.front();
  if (!plat::ReplaceFileContents(path, InspectionFileText(m_results))) {
    ShowMessage(kIdsCannotCreateFile, ui::MB_OK);
    return;
  }
  // Only the file name is shown, without its folder.
  ShowMessageText(plat::Format(Form().text(kIdsSavedTo).c_str(), path.filename().string()), ui::MB_OK);
}

}  // namespace maint
