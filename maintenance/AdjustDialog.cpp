/*
 * Supplies what the adjustment windows share: opening and closing the scanner, scanning a chart
 * into a document page, reading numbers from edits, showing messages, and the prompt steps for
 * picking points. A derived window opens the scanner with OpenScanner, may call ScanChart, and
 * must close it with CloseScanner. The prompt step is both the status bar text and the state that
 * decides what the next picked point means. A window attached to a view through m_pView ends by
 * destroying itself, one without a view ends as a modal dialog.
 */
#include "maintenance/AdjustDialog.h"

#include "maintenance/AdjustValues.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "maintenance/AdjustPrompts.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/NumberField.h"
#include "platform/core/Format.h"
#include "platform/core/ProgressBar.h"
#include "platform/ui/Activation.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"

namespace maint {
namespace {

constexpr int kLinesPerCall = 16;
constexpr int32_t kResultOk = 0;
constexpr int32_t kResultEndOfImage = 17;

// Both codes are treated as a condition the user can cure, so ScanChart asks and tries again
// instead of reporting an error.
bool NotReady(int32_t result) { return result == 9 || result == 24; }

std::string WithoutTrailingBlanks(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

// Codes not listed fall back to the message that no scanner was found.
UINT OpenFailureMessage(int32_t result) {
  switch (result) {
    case 3: return kIdsScannerInUse;
    case 7: return kIdsNoScsiAdapter;
    case 8: return kIdsScsiInitFailed;
    case 10: return kIdsNoWorkMemory;
    case 26: return kIdsNoNetworkAdapter;
    default: return kIdsScannerNotFound;
  }
}

// Returns 0 for a model outside 18 to 65, so callers can tell an unknown model from a real count.
int SensorCountOfModel(int model) {
  if (model == 18 || model == 19 || (model >= 37 && model <= 40) || model == 50) return 3;
  if (model >= 20 && model <= 65) return 5;
  return 0;
}

// The text ids jump between the two groups: model 36 uses 539, model 37 uses 545. An empty name
// means an unknown model, and OpenScanner reports that as a scanner not found.
std::string KeldaDeviceName(int model) {
  if (model >= 18 && model <= 36) return AdjustText(static_cast<uint32_t>(503 + model));
  if (model >= 37 && model <= 65) return AdjustText(static_cast<uint32_t>(508 + model));
  return {};
}

const AdjustProgramForm& KeldaAdjustForm() {
  static const AdjustProgramForm form{kIdsAdjustCaption, AdjustText, PromptText, KeldaDeviceName, RepairSet{},
                                      kIdsScanning};
  return form;
}

CAdjustDialog::CAdjustDialog(const ui::DialogTemplate& tpl, ui::Window* pParent, const AdjustExports& exports,
                             const AdjustProgramForm& form)
    : ui::Dialog(tpl, pParent), exports_(exports), form_(form) {}

CAdjustDialog::~CAdjustDialog() = default;

bool CAdjustDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::CenterWindow(*this);
  return true;
}

void CAdjustDialog::OnOK() {
  SetPrompt(0);
  if (m_pView) {
    DestroyWindow();
  } else {
    EndDialog(ui::IDOK);
  }
}

void CAdjustDialog::OnCancel() {
  SetPrompt(0);
  if (m_pView) {
    // The view is kept in a local because the last call deletes this object; nothing after it may
    // touch a member.
    IAdjustViewPort* view = m_pView;
    DestroyWindow();
    view->CloseAdjustDialog();  // deletes this dialog
  } else {
    EndDialog(ui::IDCANCEL);
  }
}

void CAdjustDialog::OnPickPoint(int, int) {}
void CAdjustDialog::OnViewKeyDown(UINT) {}

// On TRUE the scanner is open and the caller has to close it; on FALSE a message has been shown
// and nothing is left open. The three outputs are optional and are written only on success.
BOOL CAdjustDialog::OpenScanner(std::string* pTitle, WORD* pVersion, int* pScsiId) {
  const std::string device = form_.deviceName(m_nModelCode);
  if (device.empty()) {
    ShowMessage(kIdsScannerNotFound, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  const NKSelectInterfaceRecord select{sizeof(NKSelectInterfaceRecord), m_strShareHost.c_str(),
                                       m_strShareName.c_str()};
  // The interface is chosen before NKOpen, which then looks for the device there. The record only
  // borrows the host and share strings of this object.
  exports_.NKSelectInterface(m_nInterface, &select, static_cast<int32_t>(sizeof select));
  NKScannerInfo info{};
  const int32_t result = exports_.NKOpen(device.c_str(), m_nScsiId, &info);
  if (result != kResultOk) {
    ShowMessage(OpenFailureMessage(result), ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Keeps the id the scanner reported, so the next open asks for that one.
  m_nScsiId = info.id;
  // The low byte of the version is the major number and the high byte the minor: 0x0201 prints as
  // 1.02, with a blank in front because the major number is padded to two places.
  if (pTitle) {
    *pTitle = plat::Format("%s Ver.%2d.%02d", WithoutTrailingBlanks(info.model), info.firmwareVersion & 0xFF,
                           (info.firmwareVersion >> 8) & 0xFF);
  }
  if (pVersion) *pVersion = info.firmwareVersion;
  if (pScsiId) *pScsiId = info.id;
  return TRUE;
}

void CAdjustDialog::CloseScanner() { exports_.NKClose(); }

// Needs a scanner already opened by OpenScanner. The old chart is cleared first, so a failed scan
// leaves no earlier chart behind. TRUE means that the new page is in the document; without a
// document the result is FALSE.
BOOL CAdjustDialog::ScanChart(int nImageType, UINT nScanFlags, int nSensorMode) {
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  if (m_pView) m_pView->ClearChart();

  const NKScanParams params = ChartScanParams(
      ChartArea{m_nChartResolution, m_nChartTopOffset, m_nChartWidth, m_nChartLength}, nImageType, nScanFlags,
      nSensorMode);
  // Repeats the start for as long as the scanner is not ready and the user answers yes. Leaving
  // here needs no NKScanStop, since no scan has begun.
  for (;;) {
    const int32_t started = exports_.NKScanStart(&params, 0, 0);
    if (started == kResultOk) break;
    if (NotReady(started)) {
      const UINT question = (nScanFlags & kChartRepairFlag) ? kIdsNotReadyContinue : kIdsInsertColorSheet;
      if (ShowMessage(question, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) != ui::IDYES) return FALSE;
      continue;
    }
    ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }

  const ChartGeometry g = ChartGeometryOf(params, nImageType);
  const bool grey = SingleByteImage(nImageType);
  std::unique_ptr<img::CDib> image;
  std::vector<BYTE> buffer;
  size_t stride = 0;
  try {
    if (grey) {
      RGBQUAD palette[256];
      for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
      image = std::make_unique<img::CDib8Bpp>();
      // A refused Create is turned into an exception so that it shares the cleanup path with a
      // failed allocation.
      if (!image->Create(g.pixels, g.lines, palette, 0, 0, 0, 0, 0, 0)) throw std::bad_alloc();
    } else {
      image = std::make_unique<img::CDib24Bpp>();
      if (!image->Create(g.pixels, g.lines, nullptr, 0, 0, 0, 0, 0, 0)) throw std::bad_alloc();
    }
    // A line of the image's buffer: the scanner's bytes and the image's padding.
    stride = std::max<size_t>(static_cast<size_t>(g.bytesPerLine), static_cast<size_t>(image->LineStrideFor(g.pixels)));
    buffer.assign(stride * kLinesPerCall, 0);
  } catch (const std::bad_alloc&) {
    image.reset();
    // The scan is already running at this point, so it must be stopped even though no line has
    // been fetched.
    exports_.NKScanStop();
    return FALSE;
  }

  bool failed = false;
  {
    plat::CProgressBar progress(form_.text(form_.scanningLabelId), 100, g.lines, false);
    ui::WaitCursor wait;
    // The scanner delivers its lines packed without padding, so they get a block of their own and
    // are copied line by line into the padded buffer.
    std::vector<BYTE> block(static_cast<size_t>(g.bytesPerLine) * kLinesPerCall);
    int done = 0;
    while (done < g.lines) {
      int32_t received = 0, pending = 0;
      const int32_t result = exports_.NKGetImage(block.data(), kLinesPerCall, &received, &pending);
      // An early end of the image is not a failure: the lines received so far are kept and the
      // page is still inserted.
      if (result == kResultEndOfImage) break;
      if (result != kResultOk) {
        ShowMessage(kIdsScannerError, ui::MB_ICONEXCLAMATION);
        failed = true;
        break;
      }
      // No lines yet, so ask again; the loop ends only by the line count, the end code or an
      // error.
      if (received <= 0) continue;
      // Cuts the last block to what the image still needs. With 100 lines, 96 are done after six
      // blocks, and only 4 of a further 16 are used.
      const int lines = std::min({received, kLinesPerCall, g.lines - done});
      try {
        // The image takes a block bottom-up: its first buffer line is the block's lowest.
        for (int i = 0; i < lines; ++i) {
          BYTE* line = block.data() + static_cast<size_t>(i) * g.bytesPerLine;
          // The line is adapted in place before the copy, so the image receives the prepared
          // bytes.
          PrepareChartLine(line, g.pixels, nImageType, nScanFlags, m_nModelCode, form_.repair);
          std::copy_n(line, g.bytesPerLine, buffer.data() + static_cast<size_t>(lines - 1 - i) * stride);
        }
        if (image->WriteLines(buffer.data(), lines) != lines) throw std::bad_alloc();
      } catch (const std::exception&) {
        failed = true;
        break;
      }
      done += lines;
      progress.OffsetPos(received);
    }
    try {
      // Finishes writing in both cases, telling the image whether it is complete. This has to come
      // before the image is handed to the document.
      if (!image->EndAccess(failed ? 0 : 1)) failed = true;
    } catch (const std::exception&) {
      failed = true;
    }
    buffer = {};
    exports_.NKScanStop();
    // The image moves into page 0 only when everything before succeeded; otherwise the unique_ptr
    // frees it on return.
    if (!failed && (!doc || !doc->InsertPage(0, std::move(image), 0, m_nChartResolution))) failed = true;
  }
  return failed ? FALSE : TRUE;
}

// The step is stored even when there is no frame or status bar to show its text, so picking works
// without them.
void CAdjustDialog::SetPrompt(int nStep) {
  if (ui::FrameWindow* frame = ui::MainFrame()) {
    if (ui::StatusBar* bar = frame->GetStatusBar()) bar->SetPaneText(0, form_.promptText(nStep));
  }
  m_nPromptStep = nStep;
}

// Malformed text is selected so that typing replaces it; an empty field just gets the focus. On
// failure the target value stays unchanged.
BOOL CAdjustDialog::GetDlgItemDouble(uint32_t nID, double* pValue) {
  const NumberField field = ReadNumberField(GetItemText(nID));
  if (field.state == NumberFieldState::kNumber) {
    if (pValue) *pValue = field.value;
    return TRUE;
  }
  if (field.state == NumberFieldState::kEmpty) {
    ShowMessage(kIdsEnterValue, ui::MB_ICONEXCLAMATION);
  } else {
    ShowMessage(kIdsBadValue, ui::MB_ICONEXCLAMATION);
    SelectItemText(nID);
  }
  FocusItem(nID);
  return FALSE;
}

// Returns TRUE only for an accepted number, but *pValue is written on failure too once the item
// exists, so callers must test the result before using it. A missing item gives FALSE without a
// message.
BOOL ReadDlgItemInteger(ui::Dialog& dlg, const AdjustProgramForm& form,
                        const std::function<void(const std::string&)>& message, uint32_t nID, int* pValue,
                        BOOL bQuiet, int nMin, int nMax) {
  if (!dlg.HasItem(nID)) return FALSE;
  int value = 0;
  const IntegerTextState state = ReadIntegerText(dlg.GetItemText(nID), &value);
  if (pValue) *pValue = value;
  bool shown = false;
  switch (state) {
    case IntegerTextState::kEmpty:
      if (!bQuiet) {
        message(form.text(kIdsEnterValue));
        dlg.FocusItem(nID);
      }
      return FALSE;
    case IntegerTextState::kMinusZero:
      if (!bQuiet) {
        message(form.text(kIdsBadValue));
        shown = true;
      }
      break;
    // These two cases show their message even in quiet mode; quiet silences only an empty field
    // and a minus zero.
    case IntegerTextState::kNoDigit:
    case IntegerTextState::kTrailing:
      message(form.text(kIdsBadValue));
      shown = true;
      break;
    case IntegerTextState::kNumber:
      // Limits of 0 and 0 mean no range check. With 0 and 63, a value of 70 is refused and the
      // message names both limits.
      if ((nMin != 0 || nMax != 0) && (value < nMin || value > nMax)) {
        message(plat::Format(form.text(kIdsIntegerRange), nMin, nMax));
        shown = true;
        break;
      }
      return TRUE;
  }
  if (shown) {
    dlg.SelectItemText(nID);
    dlg.FocusItem(nID);
  }
  return FALSE;
}

BOOL CAdjustDialog::GetDlgItemInteger(uint32_t nID, int* pValue, BOOL bQuiet, int nMin, int nMax) {
  return ReadDlgItemInteger(
      *this, form_, [this](const std::string& text) { ShowMessageText(text, ui::MB_ICONEXCLAMATION); }, nID,
      pValue, bQuiet, nMin, nMax);
}

int CAdjustDialog::ShowMessage(UINT nIDText, UINT nType) { return ShowMessageText(form_.text(nIDText), nType); }

int CAdjustDialog::ShowMessageText(const std::string& text, UINT nType) {
  return ui::CurrentPrompter().MessageBox(text, form_.text(form_.captionId), nType);
}

void CAdjustDialog::RequestScanSettings() {
  if (m_pView) m_pView->SendViewCommand(IAdjustViewPort::kScanSettingsCommand);
}

void CAdjustDialog::RequestScanWithPresets(const std::function<void(AdjustScanPresets&)>& presets) {
  if (!m_pView) return;
  AdjustScanPresets p;
  m_pView->GetScanPresets(&p);
  presets(p);
  m_pView->SetScanPresets(p);
  RequestScanSettings();
  // The view may have been detached while the command ran, so it is tested again before the second
  // read.
  if (!m_pView) return;
  AdjustScanPresets after;
  m_pView->GetScanPresets(&after);
  // Clears just the switches that were on for this request; the others, and further settings
  // changed during the command, stay as the fresh read found them.
  for (int i = 0; i < 4; ++i)
    if (p.switches[i]) after.switches[i] = 0;
  m_pView->SetScanPresets(after);
}

// The first pick, in step 1, is stored, and the second, in step 2, writes the distance with two
// decimals and ends the picking. In other steps the point is ignored.
void CAdjustDialog::PickDistancePoint(int x, int y, uint32_t nID) {
  if (m_nPromptStep == 1) {
    m_nFirstX = x;
    m_nFirstY = y;
    SetPrompt(2);
    return;
  }
  if (m_nPromptStep != 2) return;
  AdjustScanPresets p;
  // Uses the resolution of the view's presets where they can be had, otherwise that of the chart.
  // A wrong value here would scale the distance.
  const int resolution = m_pView && m_pView->GetScanPresets(&p) ? p.resolution : m_nChartResolution;
  SetItemText(nID, plat::Format("%.2f", PointDistanceMm(m_nFirstX, m_nFirstY, x, y, resolution)));
  SetPrompt(0);
  if (m_pView) m_pView->TrackImagePoint(-1, -1);
}

void CAdjustDialog::OnEditFocusClearPrompt() { SetPrompt(0); }

void CAdjustDialog::OnEditFocusPickFirst() {
  kelda::CQUILLARNDoc* doc = m_pView ? m_pView->AdjustDocument() : nullptr;
  // Does not go back to step 1 while the second point is awaited, because the first one would then
  // have to be picked again.
  if (doc && doc->GetPageCount() > 0 && m_nPromptStep != 2) SetPrompt(1);
}

void CAdjustDialog::OnMouseMove(uint32_t flags, POINT pt) {
  // Windows can send mouse moves without real movement, for instance when windows change. Ignoring
  // them keeps the activation below from being repeated for a resting pointer.
  if (pt.x == m_nLastMouseX && pt.y == m_nLastMouseY) return;
  m_nLastMouseX = pt.x;
  m_nLastMouseY = pt.y;
  ui::Dialog::OnMouseMove(flags, pt);
  if (!m_pView) return;
  if (m_pView->InZoomDrag()) {
    // During a zoom drag the view has to follow the pointer even over this window, so the point is
    // converted through screen coordinates into the view's own.
    m_pView->PostViewMouse(ui::WM_MOUSEMOVE, flags, m_pView->ScreenToViewClient(ClientToScreen(pt)));
    return;
  }
  m_pView->TrackImagePoint(-1, -1);
  if (!ui::IsActiveWindow(*this)) ui::SetActiveWindow(*this);
}

void CAdjustDialog::OnRButtonUp(uint32_t flags, POINT pt) {
  ui::Dialog::OnRButtonUp(flags, pt);
  // Passes the release on as well, so that the view learns of it when the button goes up over this
  // window.
  if (m_pView && m_pView->InZoomDrag())
    m_pView->PostViewMouse(ui::WM_RBUTTONUP, flags, m_pView->ScreenToViewClient(ClientToScreen(pt)));
}

}  // namespace maint
