/*
 * Shows the scanned chart and starts the scanner procedures on it. Set-up and firmware update run
 * as modal dialogs, while calibration and colour matching use a modeless dialog that the view owns
 * and that works with it through marks, picked points and the prompt step. Settings live in the
 * document: they are copied into a dialog before it opens, and only the set-up's OK copies them
 * back. While a dialog is open, mouse movement draws a cross over the image and the keyboard
 * serves the picking. Menu state and command handlers test the same conditions.
 */
#include "adjust/AdjustView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <QWidget>

#include "adjust/AdjustConnection.h"
#include "adjust/AdjustDoc.h"
#include "adjust/AdjustStrings.h"
#include "adjust/AdjustCalibrationDialog.h"
#include "adjust/AdjustColorMatchDialog.h"
#include "adjust/AdjustUpdateDialog.h"
#include "adjust/ScanSetupDialog.h"
#include "app/CommandIds.h"
#include "app/ZoomedPage.h"
#include "image/Dib.h"
#include "platform/raster/Pens.h"

namespace adjust {

CAdjustView::CAdjustView(CAdjustDoc& doc) : doc_(doc) { SetImageDocument(&doc); }
CAdjustView::~CAdjustView() = default;

const ui::CommandMap& CAdjustView::Commands() const {
  // Extends the base view's map. The two ranges take in the ids between their ends, so the
  // procedure and zoom ids must stay contiguous.
  static const ui::CommandMap map(kelda::CZoomView::Commands(), {
      ui::OnRange<CAdjustView>(ID_SCAN_SETUP, ID_SCAN_FIRMWARE, &CAdjustView::OnProcedure),
      ui::OnUpdate<CAdjustView>(ID_SCAN_SETUP, &CAdjustView::OnUpdateSetup),
      ui::OnUpdate<CAdjustView>(ID_SCAN_CALIBRATION, &CAdjustView::OnUpdateCalibration),
      ui::OnUpdate<CAdjustView>(ID_SCAN_COLOR_MATCH, &CAdjustView::OnUpdateColorMatch),
      ui::OnUpdate<CAdjustView>(ID_SCAN_FIRMWARE, &CAdjustView::OnUpdateFirmware),
      ui::OnRange<CAdjustView>(ID_VIEW_FIT, ID_VIEW_REDUCE, &CAdjustView::OnZoomCommand),
      ui::OnUpdateRange<CAdjustView>(ID_VIEW_FIT, ID_VIEW_REDUCE, &CAdjustView::OnUpdateZoom),
      ui::OnUpdate<CAdjustView>(ID_VIEW_ENLARGE, &CAdjustView::OnUpdateEnlarge),
      ui::OnUpdate<CAdjustView>(ID_INDICATOR_POINT, &CAdjustView::OnUpdatePoint),
      ui::OnUpdate<CAdjustView>(ID_INDICATOR_ZOOM, &CAdjustView::OnUpdateZoomPane),
      ui::On<CAdjustView>(kelda::ID_FILE_SAVE_AS, &CAdjustView::OnFileSaveAs),
      ui::OnUpdate<CAdjustView>(kelda::ID_FILE_SAVE_AS, &CAdjustView::OnUpdateFileSaveAs),
  });
  return map;
}

ProcedureState CAdjustView::State() const {
  return ProcedureState{DialogOpen(), doc_.settings.autoModelDetect, detectionFailed_};
}

// True for the view's own modeless dialog, or when the dialogOpen callback, if set, reports one.
// Callers therefore cannot take dialog_ to be non-null when this is true.
bool CAdjustView::DialogOpen() const {
  if (dialog_ && dialog_->IsCreated()) return true;
  return dialogOpen && dialogOpen();
}

kelda::CQUILLARNDoc* CAdjustView::AdjustDocument() { return &doc_; }

void CAdjustView::ClearChart() {
  doc_.DeleteContents();
  SetImageSize(SIZE{0, 0}, SIZE{100, 100}, SIZE{10, 10});
  Invalidate();
  UpdateWindow();
}

void CAdjustView::PostViewMouse(uint32_t message, uint32_t flags, POINT client) {
  ui::Message m;
  m.message = message;
  m.flags = flags;
  m.pt = client;
  ui::PostInput(*this, m);
}

void CAdjustView::OnInitialUpdate() {
  kelda::CZoomView::OnInitialUpdate();
  // Loading comes first because the network target and the title below are taken from the
  // document.
  if (loadSettings) loadSettings(doc_);
  const ScanSettings& s = doc_.settings;
  SetNetworkTarget(s.networkConnect ? TRUE : FALSE, s.address, s.mac.data());
  SetTitle(doc_.GetTitle());
}

void CAdjustView::SetTitle(const std::string& title) {
  doc_.SetTitle(title);
  if (titleChanged) titleChanged(title);
}

void CAdjustView::OnUpdateSetup(ui::CommandState& s) { s.Enable(SetupEnabled(State())); }
void CAdjustView::OnUpdateCalibration(ui::CommandState& s) { s.Enable(CalibrationEnabled(State())); }

void CAdjustView::OnUpdateColorMatch(ui::CommandState& s) {
  // The menu updates its items in order: the detection here also decides the firmware item.
  if (doc_.settings.autoModelDetect) {
    int model = -1;
    short interfaceCode = -1;
    std::string device;
    // A successful detection overwrites the document's model and interface in memory, without
    // saving them. A failed one keeps the old values and sets the flag that State passes on.
    if (DetectScanner(&model, &interfaceCode, &device, FALSE)) {
      doc_.settings.model = model;
      doc_.settings.interfaceNo = interfaceCode;
      detectionFailed_ = false;
    } else {
      detectionFailed_ = true;
    }
  }
  // State is read after the detection, so this item already sees its outcome.
  s.Enable(ColorMatchEnabled(State(), doc_.settings.model));
}

void CAdjustView::OnUpdateFirmware(ui::CommandState& s) {
  s.Enable(FirmwareUpdateEnabled(State(), doc_.settings.model, doc_.settings.interfaceNo, doc_.firmware));
}

// The conditions are tested again here, since the state may have changed after the menu was last
// updated.
void CAdjustView::OnProcedure(uint32_t id) {
  if (id == ID_SCAN_SETUP && SetupEnabled(State())) OnModelSetup();
  if (id == ID_SCAN_CALIBRATION && CalibrationEnabled(State())) OpenProcedure<CAdjustCalibrationDialog>();
  if (id == ID_SCAN_COLOR_MATCH && ColorMatchEnabled(State(), doc_.settings.model))
    OpenProcedure<CAdjustColorMatchDialog>();
  if (id == ID_SCAN_FIRMWARE &&
      FirmwareUpdateEnabled(State(), doc_.settings.model, doc_.settings.interfaceNo, doc_.firmware))
    OnFirmwareUpdate();
}

namespace {
// The document's connection values into a procedure dialog.
template <class Dialog>
void FillConnection(Dialog& dlg, const ScanSettings& s) {
  dlg.m_nModelCode = s.model;
  dlg.m_bAutoModelDetect = s.autoModelDetect ? TRUE : FALSE;
  // -1 stands for the automatic search; OnModelSetup turns a returned -1 back into autoScsiDetect.
  dlg.m_nScsiId = s.autoScsiDetect ? -1 : s.scsiId;
  dlg.m_nInterface = s.interfaceNo;
  dlg.m_strShareHost = s.ipAddress;
  dlg.m_strShareName = s.computerName;
  dlg.m_strScannerName = s.scannerName;
  dlg.m_bNetworkConnect = s.networkConnect ? TRUE : FALSE;
  dlg.m_nAddress = s.address;
  dlg.m_abMacAddress = s.mac;
}
}  // namespace

void CAdjustView::OnModelSetup() {
  ScanSettings& s = doc_.settings;
  CScanSetupDialog dlg(this);
  FillConnection(dlg, s);
  if (dlg.DoModal() == ui::IDOK) {
    // With automatic detection on, the document keeps its earlier manual values, and only the two
    // flags below are taken over.
    if (!dlg.m_bAutoModelDetect) {
      s.model = dlg.m_nModelCode;
      s.scsiId = dlg.m_nScsiId;
      s.autoScsiDetect = dlg.m_nScsiId == -1;
      s.interfaceNo = dlg.m_nInterface;
      s.ipAddress = dlg.m_strShareHost;
      s.scannerName = dlg.m_strScannerName;
      s.address = dlg.m_nAddress;
      s.mac = dlg.m_abMacAddress;
    }
    s.networkConnect = dlg.m_bNetworkConnect != 0;
    s.autoModelDetect = dlg.m_bAutoModelDetect != 0;
    if (saveSettings) saveSettings(doc_);
  }
  // Runs after Cancel too, so the network target matches the document's settings whichever way the
  // dialog ended.
  SetNetworkTarget(s.networkConnect ? TRUE : FALSE, s.address, s.mac.data());
}

// Replaces any earlier procedure dialog with a new one. The old window is destroyed before its
// object, and the chart is cleared before the new dialog starts. If the set-up fails or has
// already ended with a result, the dialog is removed again and the view is left without one.
template <class Dialog>
void CAdjustView::OpenProcedure() {
  if (owned_ && owned_->IsCreated()) owned_->DestroyWindow();
  owned_.reset();
  // The dialog that closed last is deleted here at the latest; its own handler has returned by
  // then.
  retired_.reset();
  dialog_ = nullptr;
  ClearChart();
  auto dlg = std::make_unique<Dialog>(this);
  FillConnection(*dlg, doc_.settings);
  dlg->m_pView = this;
  // Set before Create, so that painting and key handling during the dialog's set-up already find
  // it.
  dialog_ = dlg.get();
  owned_ = std::move(dlg);
  // A dialog that cannot reach its scanner ends in its own set-up.
  const bool created = owned_->Create(this);
  if (!created || owned_->Result()) {
    if (owned_->IsCreated()) owned_->DestroyWindow();
    dialog_ = nullptr;
    owned_.reset();
  }
}

// Ownership moves to retired_ instead of being released, which keeps the calling object alive. The
// marked columns and the scanned pages are dropped with it.
void CAdjustView::CloseAdjustDialog() {
  // Called from the dialog's own handler: it is deleted once that has returned.
  if (owned_ && owned_.get() == dialog_) retired_ = std::move(owned_);
  dialog_ = nullptr;
  marks_.Clear();
  ClearChart();
}

// Draws straight to the window. OnDraw repaints columns from marks_ alone, so a line drawn here
// lasts past the next repaint only if its column is marked there.
void CAdjustView::DrawColumnMarker(int x) {
  if (IsCreated()) DrawColumnMarker(WindowDC(), x, 0);
}

// Shows the current page at 100 % from its top left corner. With no page the image size becomes
// zero, as in ClearChart.
void CAdjustView::ShowChart() {
  img::CDib* dib = GetCurrentDib();
  if (doc_.GetPageCount() > 0 && dib) {
    SetImageSize(SIZE{dib->GetWidth(), dib->GetHeight()}, SIZE{100, 100}, SIZE{10, 10});
    const POINT origin{0, 0};
    SetZoom(&origin, 1.0);
    ScrollToZoomedPosition(0, 0);
  } else {
    SetImageSize(SIZE{0, 0}, SIZE{100, 100}, SIZE{10, 10});
  }
  RepaintView();
}

void CAdjustView::RepaintView() {
  if (!IsCreated()) return;
  Invalidate();
  UpdateWindow();
}

void CAdjustView::OnFirmwareUpdate() {
  const FirmwareSlot* slot = doc_.FirmwareForModel();
  if (!slot || slot->data.empty()) return;
  CAdjustUpdateDialog dlg(this);
  FillConnection(dlg, doc_.settings);
  dlg.m_nImageSize = static_cast<uint32_t>(slot->data.size());
  // The dialog gets a pointer into the slot's own data, so the slot must not change until DoModal
  // returns.
  dlg.m_pImageData = slot->data.data();
  dlg.DoModal();
}

// The document is not on the frame's command route: its Save As comes through the view.
void CAdjustView::OnFileSaveAs() {
  doc_.SaveAs();
  // Saving may give the document another title; passing it through SetTitle also tells the
  // titleChanged listener.
  SetTitle(doc_.GetTitle());
}

void CAdjustView::OnUpdateFileSaveAs(ui::CommandState& s) { s.Enable(doc_.GetPageCount() > 0); }

void CAdjustView::OnUpdateZoom(ui::CommandState& s) { s.Enable(doc_.GetPageCount() > 0); }

// Unlike the other zoom commands, this one is also disabled when the window is minimised or the
// zoom has reached its maximum.
void CAdjustView::OnUpdateEnlarge(ui::CommandState& s) {
  const bool minimised = Widget() && Widget()->window()->isMinimized();
  s.Enable(doc_.GetPageCount() > 0 && !minimised && GetZoom() < kMaxZoom);
}

void CAdjustView::OnZoomCommand(uint32_t id) {
  // Checked here as well as in the menu update, so a zoom command without a page does nothing.
  if (doc_.GetPageCount() <= 0) return;
  switch (id) {
    case ID_VIEW_FIT: ZoomToFit(); break;
    case ID_VIEW_ZOOM_1_16: SetZoom(nullptr, 0.0625); break;
    case ID_VIEW_ZOOM_1_8: SetZoom(nullptr, 0.125); break;
    case ID_VIEW_ZOOM_1_4: SetZoom(nullptr, 0.25); break;
    case ID_VIEW_ZOOM_1_2: SetZoom(nullptr, 0.5); break;
    case ID_VIEW_ZOOM_1_1: SetZoom(nullptr, 1.0); break;
    case ID_VIEW_ZOOM_2: SetZoom(nullptr, 2.0); break;
    case ID_VIEW_ZOOM_4: SetZoom(nullptr, 4.0); break;
    case ID_VIEW_ENLARGE:
      if (GetZoom() < kMaxZoom) ZoomIn(nullptr, 2.0);
      break;
    case ID_VIEW_REDUCE: ZoomOut(nullptr, 2.0); break;
    default: break;
  }
}

void CAdjustView::OnUpdatePoint(ui::CommandState& s) {
  char buf[32];
  // Two 32-bit numbers with signs and the comma need at most 23 characters, so the buffer is large
  // enough.
  std::snprintf(buf, sizeof buf, "%d,%d", static_cast<int>(last_.x), static_cast<int>(last_.y));
  s.Enable(doc_.HasCurrentDib() != FALSE);
  s.SetText(buf);
}

void CAdjustView::OnUpdateZoomPane(ui::CommandState& s) {
  char buf[32];
  // The factor becomes a percentage with two decimals: 0.0625 shows as 6.25%.
  std::snprintf(buf, sizeof buf, "%.2f%%", GetZoom() * 100.0);
  s.Enable(doc_.HasCurrentDib() != FALSE);
  s.SetText(buf);
}

void CAdjustView::OnDraw(plat::HDC dc) {
  // A null image is passed when there are no pages. The returned rectangle bounds the columns
  // tested for marks below.
  const RECT c = kelda::DrawZoomedPage(*this, dc, doc_.GetPageCount() > 0 ? GetCurrentDib() : nullptr, ClipBox());
  // The marked columns while they are being picked.
  if (!dialog_ || dialog_->m_nPromptStep != 1) return;
  for (int x = c.left; x < c.right; ++x)
    if (marks_.Test(x)) DrawColumnMarker(dc, x, 0);
}

void CAdjustView::DrawColumnMarker(plat::HDC dc, int x, int) {
  kelda::DrawColumnLine(*this, dc, x, ClientSize(), RGB(0, 0, 255));
}

// The display keeps 32-bit colour: a page's palette is shown as it stands and no system entry is
// ever remapped, so realising it changes none and nothing needs repainting.
int CAdjustView::DoRealizePalette(BOOL) { return 0; }

// Moves the cross to an image point and puts the point in the title. The pen is XOR, so drawing
// the same lines twice restores the pixels: going from 40,30 to 41,30 first redraws 40,30 to erase
// it. marker_ must therefore name the cross now on screen, and is -1,-1 when there is none.
void CAdjustView::TrackImagePoint(int x, int y) {
  plat::HDC dc = WindowDC();
  const SIZE client = ClientSize();
  auto crosshair = [&](POINT image) {
    const POINT c = ImageToClient(image);
    kelda::XorPen pen(dc, 1, RGB(255, 0, 0));
    if (!pen.Ok()) return;
    pen.Line(0, c.y, client.cx, c.y);
    pen.Line(c.x, 0, c.x, client.cy);
  };
  if (marker_.x >= 0 && marker_.y >= 0) crosshair(marker_);
  marker_ = POINT{-1, -1};
  const SIZE size = GetImageSize();
  // A point outside the image, or no image at all, leaves the cross erased and marker_ at -1,-1.
  if (doc_.HasCurrentDib() && x >= 0 && y >= 0 && x < size.cx && y < size.cy) {
    marker_ = POINT{x, y};
    crosshair(marker_);
  }
  if (doc_.GetPageCount() <= 0) {
    SetTitle(kDocTitle);
    return;
  }
  std::optional<std::pair<int, int>> point;
  // Testing x is enough, because both coordinates are set together or are both -1. Without a
  // point, TrackedTitle gets an empty optional.
  if (marker_.x >= 0) point = std::make_pair(static_cast<int>(marker_.x), static_cast<int>(marker_.y));
  SetTitle(TrackedTitle(kDocTitle, point));
}

void CAdjustView::OnMouseMove(uint32_t flags, POINT pt) {
  kelda::CZoomView::OnMouseMove(flags, pt);
  const POINT image = ClientToImage(pt.x, pt.y);
  // The cross follows the pointer only while a dialog is open; last_, which feeds the position
  // indicator, is updated without one too.
  if (DialogOpen()) {
    if (Widget() && Widget()->window()->isMinimized()) return;
    TrackImagePoint(image.x, image.y);
  }
  last_ = image;
}

void CAdjustView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  if (!DialogOpen()) {
    kelda::CZoomView::OnKeyDown(key, repeat, flags);
    return;
  }
  // The open dialog takes Enter and Esc; the arrows move the pointer by an image pixel, ten
  // with Shift, within the view.
  constexpr uint32_t kReturn = 0x0D, kEscape = 0x1B, kShift = 0x10;
  constexpr uint32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
  const POINT cursor = ui::CursorPos();
  switch (key) {
    case kReturn:
      if (dialog_) {
        // Enter picks the point under the pointer, which is converted from screen to client to
        // image coordinates.
        const POINT client = ScreenToClient(cursor);
        const POINT image = ClientToImage(client.x, client.y);
        dialog_->OnPickPoint(image.x, image.y);
      }
      return;
    case kEscape:
      if (dialog_) dialog_->OnViewKeyDown(kEscape);
      return;
    case kLeft:
    case kUp:
    case kRight:
    case kDown: {
      // The high bit of the key state means that the key is down.
      const int pixels = (ui::KeyState(kShift) & 0x8000) ? 10 : 1;
      // Image pixels are scaled to screen pixels: ten at zoom 2.0 move the pointer by 20. One at
      // 0.25 would truncate to 0, so the step is raised to 1 and the pointer still moves.
      const int step = std::max(1, static_cast<int>(pixels * GetZoom()));
      POINT p = cursor;
      if (key == kLeft) p.x -= step;
      if (key == kRight) p.x += step;
      if (key == kUp) p.y -= step;
      if (key == kDown) p.y += step;
      const SIZE client = ClientSize();
      const POINT topLeft = ClientToScreen(POINT{0, 0});
      // The limits are in screen coordinates: a client area 800 wide starting at 100 allows 100 to
      // 899. The max with 0 keeps the bounds in order when the area is empty.
      p.x = std::clamp<LONG>(p.x, topLeft.x, topLeft.x + std::max<LONG>(client.cx - 1, 0));
      p.y = std::clamp<LONG>(p.y, topLeft.y, topLeft.y + std::max<LONG>(client.cy - 1, 0));
      ui::SetCursorPos(p);
      return;
    }
    default:
      // While a dialog is open, other keys are dropped and do not reach the base view.
      return;
  }
}

}  // namespace adjust
