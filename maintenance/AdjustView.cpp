/*
 * Runs the scanner adjustment window, a zoomable view of a scanned chart on which adjustment
 * dialogs ask for points. A menu command has to pass two gates, the model and settings test and
 * the list of commands that have a dialog, before OnCommandRange opens anything. Modeless dialogs
 * live in dialog_ and call back into the view to clear, show and repaint the chart. While the
 * dialog's m_nPromptStep is non-zero, the view tracks the mouse with an XOR crosshair, shows the
 * pixel in the title and hands picks to OnPickPoint. Drawing that crosshair twice removes it, so
 * code that scrolls, zooms or repaints must hide it or reset markerShown_ first.
 */
#include "maintenance/AdjustView.h"

#include <algorithm>
#include <cmath>

#include "app/CommandIds.h"
#include "app/ZoomedPage.h"
#include "image/Dib.h"
#include "maintenance/AdjustAutoAdjustmentDialog.h"
#include "maintenance/AdjustBackupDialogs.h"
#include "maintenance/AdjustCalibrationDialog.h"
#include "maintenance/AdjustCheckDialogs.h"
#include "maintenance/AdjustColorDialog.h"
#include "maintenance/AdjustColorMatchDialog.h"
#include "maintenance/AdjustDensity1000Dialog.h"
#include "maintenance/AdjustDistanceDialog.h"
#include "maintenance/AdjustDoc.h"
#include "maintenance/AdjustIdentityDialogs.h"
#include "maintenance/AdjustPositionDialog.h"
#include "maintenance/AdjustStrings.h"
#include "maintenance/ScannerCheckFirmwareDialog.h"
#include "maintenance/ScannerInfoDialog.h"
#include "platform/core/Format.h"
#include "platform/raster/Pens.h"
#include "platform/ui/Activation.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"
#include "scan/ScanDialogLaunch.h"
#include "scan/ScanSettings.h"

namespace maint {
namespace {

// Prompt steps 29 to 129, both included, pick an area rather than a single point, and
// DrawCrosshair adds a box for them.
constexpr int kStepAreaFirst = 29;
constexpr int kStepAreaLast = 129;
// In these two steps OnDraw marks columns from the document's data buffer. Only the defect step
// shifts them by the buffer's offset.
constexpr int kStepMarkColumns = 134;
constexpr int kStepDefectColumns = 135;
// Half the side of the pick box in image pixels, so the box reaches 32 pixels to each side of the
// point and is 64 wide.
constexpr int kAreaHalf = 32;
constexpr uint32_t kHtClient = 1;
constexpr uint32_t kIdsInternalError = 1102;
constexpr uint32_t kIdsNoAdjustment = 1132;

// Both ends belong to the range, which the model tables below rely on.
bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Turns a failed result of the scanner information dialog into a message id. Codes without a case
// of their own share the general "no adjustment" text; 0 means success and is handled by OpenCheck
// before this is called.
uint32_t OpenMessage(int result) {
  switch (result) {
    case 1: return kIdsInternalError;
    case 3: return kIdsScannerInUse;
    case 6: return kIdsScannerNotFound;
    case 7: return kIdsNoScsiAdapter;
    case 8: return kIdsScsiInitFailed;
    case 10: return kIdsNoWorkMemory;
    case 26: return kIdsNoNetworkAdapter;
    default: return kIdsNoAdjustment;
  }
}

// Each view's constructor calls this, and the static flag limits the registration to the first.
// The cursor has no visible pixel, so the crosshair can take the pointer's place in OnSetCursor.
void RegisterBlankCursor() {
  static bool done = false;
  if (done) return;
  static const uint32_t clear[32 * 32] = {};
  ui::RegisterCursor(CAdjustView::kBlankCursor, clear, 32, 32, 0, 0);
  done = true;
}

using kelda::XorPen;

}  // namespace

// One instance shared by all adjustment windows. Its hooks may be unset: the view tests each
// before calling it and falls back to the library's exports when none are given.
AdjustWindowServices& TheAdjustWindowServices() {
  static AdjustWindowServices services;
  return services;
}

// First gate for a command: does this model, or this scanner's settings, support it? With null
// settings the answers that depend on a settings flag are false, while those based on the model
// still hold.
bool AdjustCommandOffered(uint32_t id, int model, const scan::CScanSettings* s) {
  const bool served = In(model, 18, 65);
  switch (id) {
    case 33510: case 33511: case 33514: case 33516: case 33518: case 33519: case 33502: return served;
    case 33515:
      // The gaps between the ranges matter. Model 46 lies in 44 to 50 and gets this command, but
      // is refused 33517 below, which accepts only 44, 45 and 48 to 50 in that region.
      return In(model, 18, 31) || model == 35 || In(model, 37, 40) || model == 42 || In(model, 44, 50) ||
             model == 52 || In(model, 54, 65);
    case 33517:
      return In(model, 18, 31) || model == 35 || In(model, 37, 40) || model == 42 || model == 44 || model == 45 ||
             In(model, 48, 50) || model == 52 || In(model, 54, 56);
    case 33520: return In(model, 24, 65);
    // Either condition is enough: models 41 to 44 get the width sensor check even without
    // settings, other models only through the flag.
    case 33521: return In(model, 41, 44) || (s && s->m_bHasWidthSensorCheck);
    case 33522: return s && s->m_bHasSerialNumber;
    case 33523: case 33524: return s && s->m_bHasAdjustmentData;
    case 33501: return true;
    case 33503: return s && s->m_bHasFirmwareCheck;
    default: return false;  // 33512, 33513 and the ids between have no command
  }
}

// Second gate: the commands OnCommandRange has a dialog or action for. An id added here also needs
// its own branch there, because whatever reaches the end of that function opens the calibration
// dialog.
bool AdjustCommandBuilt(uint32_t id) {
  if (id == CAdjustDistanceDialog::kCommand) return true;
  if (id == CAdjustDensity1000Dialog::kCommand) return true;
  if (id == CAdjustPositionDialog::kCommand || id == CAdjustAutoAdjustmentDialog::kCommand) return true;
  return id == CAdjustView::ID_ADJUST_INFO || id == CAdjustView::ID_ADJUST_FIRMWARE_UPDATE ||
         id == CAdjustView::ID_ADJUST_FIRMWARE_CHECK || id == CAdjustView::ID_ADJUST_CALIBRATION ||
         id == CAdjustView::ID_ADJUST_COLOR_MATCH || id == CAdjustView::ID_ADJUST_COLOR_INSPECTION ||
         id == CAdjustView::ID_ADJUST_RESOLUTION || id == CAdjustView::ID_ADJUST_WIDTH_SENSOR ||
         id == CAdjustView::ID_ADJUST_SET_ID || id == CAdjustView::ID_ADJUST_SET_SERIAL ||
         id == CAdjustView::ID_ADJUST_RESTORE || id == CAdjustView::ID_ADJUST_BACKUP;
}

// Builds the window title in stages: the bare title without a page, asterisks when there is a page
// but no tracked point, otherwise the coordinates and, for 24-bit and 8-bit pixels, the values.
std::string TrackedCaption(const std::string& title, bool hasPage, const POINT* point, const TrackedPixel& pixel) {
  if (!hasPage) return title;
  if (!point) return title + " - ( ***** , ***** )";
  std::string text = title + plat::Format(" - ( %5d , %5d )", static_cast<int>(point->x), static_cast<int>(point->y));
  // 24-bit DIB pixels are stored blue first, so bytes 10, 20, 30 read as R = 30, G = 20, B = 10.
  if (pixel.bitCount == 24)
    text += plat::Format(", ( R = %3d, G = %3d, B = %3d )", pixel.bytes[2], pixel.bytes[1], pixel.bytes[0]);
  else if (pixel.bitCount == 8)
    text += plat::Format(", ( I = %3d )", pixel.bytes[0]);
  return text;
}

// ---- the view -------------------------------------------------------------------------------------

CAdjustView::CAdjustView(CAdjustDoc& doc) : doc_(doc) {
  SetImageDocument(&doc);
  RegisterBlankCursor();
}

CAdjustView::~CAdjustView() {
  // The device-server scanner goes even when it was kept connected.
  if (const auto& disconnect = TheAdjustWindowServices().disconnectNetworkScanner) disconnect(TRUE);
  // The window has to be destroyed while its object still exists. retired_ may hold a second
  // dialog, one that closed itself earlier.
  if (dialog_ && dialog_->IsCreated()) dialog_->DestroyWindow();
  dialog_.reset();
  retired_.reset();
}

// An installed export table takes precedence over the library's own, and each dialog the view
// creates receives the one chosen here.
const AdjustExports& CAdjustView::Exports() const {
  const AdjustExports* e = TheAdjustWindowServices().exports;
  return e ? *e : LibraryAdjustExports();
}

const ui::CommandMap& CAdjustView::Commands() const {
  using V = CAdjustView;
  // Built on the first call and extended from the zoom view's map. The scanner commands and the
  // adjustment commands are two separate id ranges that share one pair of handlers.
  static const ui::CommandMap map(kelda::CZoomView::Commands(), {
      ui::OnRange<V>(ID_ADJUST_INFO, ID_ADJUST_FIRMWARE_CHECK, &V::OnCommandRange),
      ui::OnUpdateRange<V>(ID_ADJUST_INFO, ID_ADJUST_FIRMWARE_CHECK, &V::OnUpdateCommandRange),
      ui::OnRange<V>(ID_ADJUST_FIRST, ID_ADJUST_LAST, &V::OnCommandRange),
      ui::OnUpdateRange<V>(ID_ADJUST_FIRST, ID_ADJUST_LAST, &V::OnUpdateCommandRange),
      ui::On<V>(ID_ADJUST_SCAN_SETTINGS, &V::OnScanSettings),
      ui::OnRange<V>(kelda::ID_VIEW_FIT, kelda::ID_VIEW_ZOOM_OUT, &V::OnZoom),
      ui::OnUpdateRange<V>(kelda::ID_VIEW_FIT, kelda::ID_VIEW_ZOOM_OUT, &V::OnUpdateZoom),
      ui::OnRange<V>(ID_ZOOM_1_16, ID_ZOOM_4, &V::OnZoom),
      ui::OnUpdateRange<V>(ID_ZOOM_1_16, ID_ZOOM_4, &V::OnUpdateZoom),
      ui::OnUpdate<V>(kelda::ID_FILE_OPEN, &V::OnUpdateNoDialog),
      ui::OnUpdate<V>(kelda::ID_FILE_CLOSE, &V::OnUpdateNoDialog),
      ui::OnUpdate<V>(kelda::ID_SCAN, &V::OnUpdateNoDialog),
      ui::OnUpdate<V>(kelda::ID_VIEW_DETAIL, &V::OnUpdateDisabled),
      ui::OnUpdate<V>(kelda::ID_INDICATOR_POSITION, &V::OnUpdatePointPane),
      ui::OnUpdate<V>(kelda::ID_INDICATOR_ZOOM, &V::OnUpdateZoomPane),
      ui::OnUpdate<V>(kelda::ID_INDICATOR_PAGE, &V::OnUpdatePagePane),
  });
  return map;
}

// The caller chooses the SCSI id: OpenCheck passes the document's, the information command passes
// -1. Without settings the dialog keeps its own defaults for the connection fields.
void CAdjustView::PrepareInfo(CScannerInfoDialog& info, int scsiId) const {
  info.m_nModelCode = doc_.m_nModelCode;
  info.m_nScsiId = scsiId;
  if (const scan::CScanSettings* s = doc_.m_pSettings) {
    info.m_nInterface = s->m_nInterface;
    info.m_strShareHost = s->m_strIpAddress;
    info.m_strShareName = s->m_strDeviceName;
    info.m_bHistory = s->m_bAdjustHistory;
  }
}

// Decides whether the window may open. The information dialog does the actual check, and on
// success the SCSI id it reports is stored in the document, from where later dialogs and scans
// take it.
bool CAdjustView::OpenCheck() {
  scan::CScanSettings* s = doc_.m_pSettings;
  const AdjustWindowServices& services = TheAdjustWindowServices();
  // The network connection comes before the dialog that queries the scanner. If it is refused, the
  // function returns without showing a message of its own.
  if (services.connectNetworkScanner &&
      !services.connectNetworkScanner(doc_.m_nModelCode, s ? s->m_bFactoryMode : FALSE, TRUE))
    return false;
  CScannerInfoDialog info(this, Exports());
  PrepareInfo(info, doc_.m_nScsiId);
  const int result = info.DoModal();
  if (result == 0) {
    doc_.m_nScsiId = info.m_nScsiId;
    return true;
  }
  ui::CurrentPrompter().MessageBox(AdjustText(OpenMessage(result)), AdjustText(kIdsAdjustCaption),
                                   ui::MB_ICONEXCLAMATION);
  return false;
}

void CAdjustView::OnInitialUpdate() {
  kelda::CZoomView::OnInitialUpdate();
  doc_.SetAdjustTitle(AdjustText(kIdsAdjustCaption));
  if (ui::MdiChild* frame = GetParentFrame()) frame->OnUpdateFrameTitle();
}

// A view without a parent frame counts as not minimised.
bool CAdjustView::FrameMinimised() const {
  const ui::MdiChild* frame = GetParentFrame();
  return frame && frame->IsIconic();
}

// A dialog object can outlast its work, so the window must exist and must not have a result yet.
// The menu handlers use this to disable commands during an adjustment.
bool CAdjustView::DialogWindowOpen() const {
  return dialog_ && dialog_->IsCreated() && !dialog_->Result().has_value();
}

// Non-zero means the dialog is waiting for a point on the chart. Mouse, keyboard, cursor and erase
// handling all branch on this.
bool CAdjustView::IsPickingPoint() const { return dialog_ && dialog_->m_nPromptStep != 0; }
bool CAdjustView::IsAreaPickStep() const {
  return dialog_ && In(dialog_->m_nPromptStep, kStepAreaFirst, kStepAreaLast);
}

// ---- drawing ----

void CAdjustView::OnDraw(plat::HDC dc) {
  const RECT clip = ClipBox();
  kelda::DrawZoomedPage(*this, dc, doc_.GetPageCount() > 0 ? GetCurrentDib() : nullptr, clip);
  if (doc_.GetPageCount() <= 0 || !GetCurrentDib()) return;
  const SIZE size = GetImageSize();
  if (!dialog_) return;
  const int step = dialog_->m_nPromptStep;
  if (step != kStepMarkColumns && step != kStepDefectColumns) return;
  // The buffer is a row of flags, one bit per image column.
  const AdjustDataBuffer& data = doc_.m_data;
  // Stops at the shorter of the buffer and the image: a 1000 pixel wide chart reads at most 125
  // bytes.
  const int bytes = std::min(data.Size(), static_cast<int>(size.cx / 8));
  const int offset = step == kStepDefectColumns ? data.offset : 0;
  for (int i = 0; i < bytes; ++i) {
    if (!data.bytes[static_cast<size_t>(i)]) continue;
    // The highest bit is the leftmost column. Byte 2 holding 0x20 has bit b = 2 set, which is
    // column 8 * 2 + 2 = 18, or 13 with an offset of 5.
    for (int b = 0; b < 8; ++b)
      if (data.bytes[static_cast<size_t>(i)] & (0x80 >> b)) DrawColumnMarker(dc, 8 * i + b - offset);
  }
}

void CAdjustView::DrawColumnMarker(plat::HDC dc, int x) {
  kelda::DrawColumnLine(*this, dc, x, ClientSize(), RGB(0, 0, 255));
}

// Draws a single marker straight to the window, outside OnDraw, so it does nothing before the
// window exists.
void CAdjustView::DrawColumnMarker(int x) {
  if (IsCreated()) DrawColumnMarker(WindowDC(), x);
}

// Draws or erases, since a second XOR at the same place restores the pixels. Erasing works only
// with the zoom, scroll position and prompt step that were in force when it was drawn, so hide the
// crosshair before changing one of them.
void CAdjustView::DrawCrosshair(POINT image) {
  plat::HDC dc = WindowDC();
  if (!dc) return;
  // The lines are as thick as one zoomed image pixel, but at least one device pixel, and run
  // through its middle. Zoom 4 gives width 4 and a shift of 2; zoom 0.25 gives width 1 and no
  // shift.
  const int width = std::max(1, static_cast<int>(GetZoom()));
  const SIZE client = ClientSize();
  const POINT c = ImageToClient(image);
  {
    // The inner block ends this pen before the box pen is made on the same device context.
    XorPen pen(dc, width, RGB(255, 0, 0));
    if (!pen.Ok()) return;
    pen.Line(c.x + width / 2, 0, c.x + width / 2, client.cy);
    pen.Line(0, c.y + width / 2, client.cx, c.y + width / 2);
  }
  if (IsAreaPickStep()) {
    // The corners are converted from image coordinates, so the box grows with the zoom while its
    // outline stays one device pixel thick.
    const POINT a = ImageToClient(POINT{image.x - kAreaHalf, image.y - kAreaHalf});
    const POINT b = ImageToClient(POINT{image.x + kAreaHalf, image.y + kAreaHalf});
    XorPen pen(dc, 1, RGB(255, 0, 0));
    pen.Line(a.x, a.y, b.x, a.y);
    pen.Line(b.x, a.y, b.x, b.y);
    pen.Line(b.x, b.y, a.x, b.y);
    pen.Line(a.x, b.y, a.x, a.y);
  }
}

// The one place that moves the crosshair: erase the old one, forget it, then draw at the new point
// if that lies on the page. (-1, -1) means hide.
void CAdjustView::TrackImagePoint(int x, int y) {
  // Must come before marker_ changes, because the erase needs the old position.
  if (markerShown_ && IsCreated()) DrawCrosshair(marker_);
  markerShown_ = false;
  marker_ = POINT{-1, -1};
  const SIZE size = GetImageSize();
  if ((x != -1 || y != -1) && doc_.HasCurrentDib() && x >= 0 && y >= 0 && x < size.cx && y < size.cy && IsCreated()) {
    marker_ = POINT{x, y};
    DrawCrosshair(marker_);
    markerShown_ = true;
  }
  UpdateCaption();
}

// Reads the pixel under the crosshair through a 1 by 1 rectangle. If the page is neither 24-bit
// nor 8-bit, or the read fails, pixel keeps its defaults.
void CAdjustView::UpdateCaption() {
  TrackedPixel pixel;
  if (markerShown_) {
    if (img::CDib* dib = GetCurrentDib()) {
      BYTE bytes[16] = {};
      const int bits = dib->GetBitCount();
      if ((bits == 24 || bits == 8) &&
          dib->GetRect(RECT{marker_.x, marker_.y, marker_.x + 1, marker_.y + 1}, bytes, nullptr) != 0) {
        pixel.bitCount = bits;
        std::copy_n(bytes, 3, pixel.bytes);
      }
    }
  }
  doc_.SetAdjustTitle(TrackedCaption(AdjustText(kIdsAdjustCaption), doc_.GetPageCount() > 0,
                                     markerShown_ ? &marker_ : nullptr, pixel));
  // The title is stored in the document, and the frame copies it only when told to.
  if (ui::MdiChild* frame = GetParentFrame()) frame->OnUpdateFrameTitle();
}

// Does nothing unless a point is being picked, so callers need not check first.
void CAdjustView::RefreshPointMarker(BOOL bHide) {
  if (!IsPickingPoint()) return;
  if (bHide) {
    TrackImagePoint(-1, -1);
    return;
  }
  // Asks for the cursor's present position instead of using the last mouse message, because a
  // scroll or zoom puts another image point under a cursor that has not moved.
  const POINT client = ScreenToClient(ui::CursorPos());
  const POINT image = ClientToImage(client.x, client.y);
  TrackImagePoint(image.x, image.y);
}

// Brackets a zoom or key scroll. The flag is set first and cleared last, so scroll, wheel and
// right-button handlers reached in between go straight to the base class. It is a plain flag and
// not a counter, so calls must come in pairs and must not be nested.
void CAdjustView::SuspendPointMarker(BOOL bSuspend) {
  if (bSuspend) {
    markerSuspended_ = true;
    ToggleZoomRect(TRUE);
    RefreshPointMarker(TRUE);
    return;
  }
  ToggleZoomRect(FALSE);
  RefreshPointMarker(FALSE);
  markerSuspended_ = false;
}

// ---- the port of the dialogs ----

kelda::CQUILLARNDoc* CAdjustView::AdjustDocument() { return &doc_; }
// Hands out the document's own buffer, the one OnDraw reads, so changes made through the pointer
// appear as column markers at the next repaint. The document keeps ownership.
AdjustDataBuffer* CAdjustView::DataBuffer() { return &doc_.m_data; }

void CAdjustView::ResetImage() {
  SetImageSize(SIZE{0, 0}, SIZE{100, 100}, SIZE{10, 10});
}

// Drops the page and forgets the crosshair without erasing it, since the repaint at the end
// replaces the pixels it was drawn on.
void CAdjustView::ClearChart() {
  doc_.DeleteContents();
  markerShown_ = false;
  marker_ = POINT{-1, -1};
  ResetImage();
  RepaintView();
}

// Shows the current page at 1:1 from its top left corner, or an empty view when there is none.
// Dimensions come from the bitmap, so call this after the page has changed.
void CAdjustView::ShowChart() {
  img::CDib* dib = GetCurrentDib();
  if (doc_.GetPageCount() > 0 && dib) {
    SetImageSize(SIZE{dib->GetWidth(), dib->GetHeight()}, SIZE{100, 100}, SIZE{10, 10});
    const POINT origin{0, 0};
    SetZoom(&origin, 1.0);
    ScrollToZoomedPosition(0, 0);
  } else {
    ResetImage();
  }
  RepaintView();
}

// Copies the presets out for a dialog; SetScanPresets is the reverse. A field added to one must be
// added to the other, or it is lost on the round trip.
bool CAdjustView::GetScanPresets(AdjustScanPresets* p) const {
  p->imageType = doc_.m_nImageTypePreset;
  p->resolution = doc_.m_nResolutionPreset;
  p->width = doc_.m_dWidthPreset;
  p->length = doc_.m_nLengthPreset;
  p->option = doc_.m_nOptionPreset;
  p->pixelMark = doc_.m_nPixelMarkPreset;
  std::copy(std::begin(doc_.m_anLevelPresets), std::end(doc_.m_anLevelPresets), p->levels);
  std::copy(std::begin(doc_.m_anPresetSwitches), std::end(doc_.m_anPresetSwitches), p->switches);
  return true;
}

void CAdjustView::SetScanPresets(const AdjustScanPresets& p) {
  doc_.m_nImageTypePreset = p.imageType;
  doc_.m_nResolutionPreset = p.resolution;
  doc_.m_dWidthPreset = p.width;
  doc_.m_nLengthPreset = p.length;
  doc_.m_nOptionPreset = p.option;
  doc_.m_nPixelMarkPreset = p.pixelMark;
  std::copy(std::begin(p.levels), std::end(p.levels), doc_.m_anLevelPresets);
  std::copy(std::begin(p.switches), std::end(p.switches), doc_.m_anPresetSwitches);
}

void CAdjustView::RepaintView() {
  if (!IsCreated()) return;
  // Cleared before the erase that Invalidate triggers: otherwise OnEraseBkgnd would XOR the
  // crosshair once more. The next tracked move draws it afresh.
  markerShown_ = false;  // the repaint takes the crosshair away
  Invalidate();
  UpdateWindow();
}

// Wraps a mouse event in client coordinates as an input message for this view, so it is handled
// like real mouse input.
void CAdjustView::PostViewMouse(uint32_t message, uint32_t flags, POINT client) {
  ui::Message m;
  m.message = message;
  m.flags = flags;
  m.pt = client;
  ui::PostInput(*this, m);
}

// Only the scan settings command is carried out; other ids are ignored. The call returns after the
// scan dialog has ended.
void CAdjustView::SendViewCommand(uint32_t id) {
  if (id == ID_ADJUST_SCAN_SETTINGS) OnScanSettings();
}

// The move empties dialog_ at once, so point picking stops and the menu commands are available
// again. retired_ keeps the object until the next close, DiscardDialog or the destructor.
void CAdjustView::CloseAdjustDialog() {
  // Called from the dialog's own handler: it is deleted once that has returned.
  retired_ = std::move(dialog_);
  ClearChart();
}

// Frees the dialog immediately, so it must not be called from one of the dialog's own handlers;
// CloseAdjustDialog is for that.
void CAdjustView::DiscardDialog() {
  if (dialog_ && dialog_->IsCreated()) dialog_->DestroyWindow();
  dialog_.reset();
  retired_.reset();
  ClearChart();
}

// ---- commands ----

void CAdjustView::OnUpdateCommandRange(ui::CommandState& state) {
  const bool offered = AdjustCommandOffered(state.id, doc_.m_nModelCode, doc_.m_pSettings);
  // An open adjustment dialog blocks all these commands, whatever the model supports.
  state.Enable(offered && AdjustCommandBuilt(state.id) && !DialogWindowOpen());
}

void CAdjustView::OnCommandRange(uint32_t id) {
  // Tests both gates again, because a command can arrive without its menu state having been
  // updated.
  if (!AdjustCommandBuilt(id) || !AdjustCommandOffered(id, doc_.m_nModelCode, doc_.m_pSettings)) return;
  scan::CScanSettings* s = doc_.m_pSettings;
  // Handled before DiscardDialog, so an open dialog and the chart stay as they are. Without an
  // installed updater nothing happens.
  if (id == ID_ADJUST_FIRMWARE_UPDATE) {
    if (FirmwareUpdater update = InstalledFirmwareUpdater()) update(doc_.m_nModelCode, doc_.m_nScsiId);
    return;
  }
  // Every command below starts without an old dialog and with an empty chart.
  DiscardDialog();
  // Gives a dialog its scanner identity and connection. It must run before Create or DoModal;
  // without settings the connection fields keep the dialog's defaults.
  auto prepare = [&](CAdjustDialog& dlg) {
    dlg.m_nModelCode = doc_.m_nModelCode;
    dlg.m_nScsiId = doc_.m_nScsiId;
    if (s) {
      dlg.m_nInterface = s->m_nInterface;
      dlg.m_strShareHost = s->m_strIpAddress;
      dlg.m_strShareName = s->m_strDeviceName;
      dlg.m_bImmediateStore = s->m_bImmediateStore;
    }
  };
  if (id == ID_ADJUST_INFO) {
    CScannerInfoDialog info(this, Exports());
    // Here the dialog only informs: unlike in OpenCheck, neither its result nor its SCSI id is
    // used.
    PrepareInfo(info, -1);
    info.DoModal();
    return;
  }
  if (id == ID_ADJUST_FIRMWARE_CHECK) {
    CScannerCheckFirmwareDialog check(this, Exports());
    prepare(check);
    check.DoModal();
    return;
  }
  // Pattern of the modeless dialogs: fill in, set m_pView, store in dialog_, then Create. Storing
  // first lets a call back into the view during Create find the dialog, and a failed Create clears
  // dialog_ so that no dead dialog is asked for its prompt step.
  if (id == ID_ADJUST_RESOLUTION || id == ID_ADJUST_WIDTH_SENSOR) {
    std::unique_ptr<CAdjustDialog> check;
    if (id == ID_ADJUST_RESOLUTION) check = std::make_unique<CAdjustResolutionDialog>(this, Exports());
    else check = std::make_unique<CAdjustSensorCheckDialog>(this, Exports());
    prepare(*check);
    check->m_pView = this;
    dialog_ = std::move(check);
    if (!dialog_->Create(this)) dialog_.reset();
    return;
  }
  if (id == ID_ADJUST_COLOR_INSPECTION) {
    auto inspection = std::make_unique<CAdjustColorDialog>(this, Exports());
    prepare(*inspection);
    inspection->m_pView = this;
    dialog_ = std::move(inspection);
    if (!dialog_->Create(this)) dialog_.reset();
    return;
  }
  if (id == ID_ADJUST_COLOR_MATCH) {
    auto match = std::make_unique<CAdjustColorMatchDialog>(this, Exports());
    prepare(*match);
    match->m_pView = this;
    dialog_ = std::move(match);
    if (!dialog_->Create(this)) dialog_.reset();
    return;
  }
  if (id == CAdjustDistanceDialog::kCommand) {
    auto feed = std::make_unique<CAdjustDistanceDialog>(this, Exports());
    prepare(*feed);
    feed->m_pView = this;
    feed->m_nPaperThickness = s ? s->m_nPaperThickness : 0;
    dialog_ = std::move(feed);
    if (!dialog_->Create(this)) dialog_.reset();
    return;
  }
  if (id == CAdjustDensity1000Dialog::kCommand) {
    // The scan settings' channel count: 6 for model 63's sensors, else 3.
    const int channels = s ? s->m_nChannelCount : (doc_.m_nModelCode == 63 ? 6 : 3);
    auto density = std::make_unique<CAdjustDensity1000Dialog>(channels, this, Exports());
    prepare(*density);
    density->m_pView = this;
    dialog_ = std::move(density);
    if (!dialog_->Create(this)) dialog_.reset();
    return;
  }
  if (id == CAdjustPositionDialog::kCommand) {
    auto position = std::make_unique<CAdjustPositionDialog>(this, Exports());
    prepare(*position);
    position->m_pView = this;
    position->m_bHistory = s ? s->m_bAdjustHistory : 0;
    dialog_ = std::move(position);
    if (!dialog_->Create(this)) dialog_.reset();
    return;
  }
  if (id == CAdjustAutoAdjustmentDialog::kCommand) {
    auto automatic = std::make_unique<CAdjustAutoAdjustmentDialog>(this, Exports());
    prepare(*automatic);
    automatic->m_pView = this;
    automatic->m_bHistory = s ? s->m_bAdjustHistory : 0;
    dialog_ = std::move(automatic);
    // A failed adjustment at opening ends the window before it is shown.
    if (!dialog_->Create(this) || dialog_->Result().has_value()) dialog_.reset();
    return;
  }
  if (id == ID_ADJUST_SET_ID) {
    CAdjustSetIDDialog setId(this, Exports());
    prepare(setId);
    // Sets 0 explicitly when there are no settings, a case in which prepare leaves its fields
    // alone.
    setId.m_bImmediateStore = s ? s->m_bImmediateStore : 0;
    setId.DoModal();
    return;
  }
  if (id == ID_ADJUST_SET_SERIAL) {
    CAdjustSetSerialDialog serial(this, Exports());
    prepare(serial);
    serial.m_bImmediateStore = s ? s->m_bImmediateStore : 0;
    serial.DoModal();
    return;
  }
  if (id == ID_ADJUST_RESTORE) {
    CAdjustSetAdjustmentDataDialog restore(this, Exports());
    prepare(restore);
    restore.m_bBackupCapability = s ? s->m_bHasAdjustmentData : 0;
    restore.DoModal();
    return;
  }
  if (id == ID_ADJUST_BACKUP) {
    CAdjustGetAdjustmentDataDialog backup(this, Exports());
    prepare(backup);
    backup.m_bBackupCapability = s ? s->m_bHasAdjustmentData : 0;
    backup.DoModal();
    return;
  }
  // Reached by any built command without a branch above.
  auto calibration = std::make_unique<CAdjustCalibrationDialog>(this, Exports());
  prepare(*calibration);
  calibration->m_pView = this;
  calibration->m_bHistory = s ? s->m_bAdjustHistory : 0;
  dialog_ = std::move(calibration);
  if (!dialog_->Create(this)) dialog_.reset();
}

// Scans a chart into this document using the main program's settings. The dialog works on a copy,
// the outcome is copied back, and the fields saved at the top are then restored so that the main
// program keeps them.
void CAdjustView::OnScanSettings() {
  scan::CScanSettings* s = doc_.m_pSettings;
  if (!s) return;
  // What the maintenance scan must not change for the main program.
  const BOOL autoScsi = s->m_bAutoScsiDetect;
  const int scsiId = s->m_nScsiId;
  const std::string fileName = s->m_strFileName, folder = s->m_strDirectoryName;
  const int fileType = s->m_nFileType;
  const BOOL autoName = s->m_bAutoFileName;
  const int output = s->m_nOutput;
  // The old page goes first, because the scan delivers into this same document.
  ClearChart();

  scan::CScanSettings copy;
  copy.CopyFrom(*s);
  scan::ScanDialogRequest request;
  request.nModel = doc_.m_nModelCode;
  request.pSettings = &copy;
  request.pTargetDoc = &doc_;
  request.strFileName = "ADJUST.BMP";
  request.bAdjustScan = TRUE;
  request.nAdjustScsiId = doc_.m_nScsiId;
  // Of the presets, image type, resolution, option and switches go into the request; the width,
  // length, level and pixel mark presets are not passed.
  request.nAdjustImageType = doc_.m_nImageTypePreset;
  request.nAdjustResolution = doc_.m_nResolutionPreset;
  request.nAdjustOption = doc_.m_nOptionPreset;
  std::copy(std::begin(doc_.m_anPresetSwitches), std::end(doc_.m_anPresetSwitches),
            std::begin(request.anAdjustSwitches));
  scan::ScanDialogResult result;
  scan::RunScanDialog(request, result);

  // The resolution is taken over whatever the dialog's result, so the preset follows the last
  // setting used.
  doc_.m_nResolutionPreset = result.settings.m_nResolution;
  ShowChart();
  // Pages count as acceptance: cancelling after one scanned page still keeps the new settings,
  // cancelling with none leaves *s as it was.
  if (result.nResult == ui::IDOK || result.nPagesScanned > 0) s->CopyFrom(result.settings);
  // Has to follow the copy above, which would otherwise overwrite these fields with the
  // maintenance scan's values.
  s->m_bAutoScsiDetect = autoScsi;
  s->m_nScsiId = scsiId;
  s->m_strFileName = fileName;
  s->m_strDirectoryName = folder;
  s->m_nFileType = fileType;
  s->m_bAutoFileName = autoName;
  s->m_nOutput = output;
  RepaintView();
}

void CAdjustView::OnZoom(uint32_t id) {
  if (doc_.GetPageCount() <= 0 || FrameMinimised()) return;
  ui::WaitCursor wait;
  // The crosshair has to be erased at the old zoom; at the new one the XOR would hit other pixels.
  SuspendPointMarker(TRUE);
  switch (id) {
    case kelda::ID_VIEW_FIT: ZoomToFit(); break;
    case kelda::ID_VIEW_ZOOM_IN:
      if (GetZoom() < kMaxZoom) ZoomIn(nullptr, 2.0);
      break;
    case kelda::ID_VIEW_ZOOM_OUT:
      if (GetZoom() > kMinZoom) ZoomOut(nullptr, 2.0);
      break;
    default:
      // The zoom ids are consecutive powers of two around ID_ZOOM_1_1. The 1/16 entry is four ids
      // below it, and 2 to the power -4 is 0.0625. Renumbering them breaks this and OnUpdateZoom.
      if (id >= ID_ZOOM_1_16 && id <= ID_ZOOM_4)
        SetZoom(nullptr, std::ldexp(1.0, static_cast<int>(id) - static_cast<int>(ID_ZOOM_1_1)));
      break;
  }
  SuspendPointMarker(FALSE);
}

void CAdjustView::OnUpdateZoom(ui::CommandState& state) {
  bool on = doc_.GetPageCount() > 0 && !FrameMinimised();
  const double z = GetZoom();
  if (state.id == kelda::ID_VIEW_ZOOM_IN) on = on && z < kMaxZoom;
  if (state.id == kelda::ID_VIEW_ZOOM_OUT) on = on && z > kMinZoom;
  if (state.id >= ID_ZOOM_1_16 && state.id <= ID_ZOOM_4) {
    const double level = std::ldexp(1.0, static_cast<int>(state.id) - static_cast<int>(ID_ZOOM_1_1));
    // An exact comparison works because powers of two have exact double values. After a fit to,
    // say, 0.37 no level is marked.
    state.SetRadio(z == level);
    // 1:1 is disabled once it is reached; the other fixed levels stay enabled.
    if (state.id == ID_ZOOM_1_1) on = on && z != 1.0;
  }
  state.Enable(on);
}

// Opening, closing and scanning are blocked while a dialog is working with this document.
void CAdjustView::OnUpdateNoDialog(ui::CommandState& state) { state.Enable(!DialogWindowOpen()); }

void CAdjustView::OnUpdateDisabled(ui::CommandState& state) {
  state.Enable(false);
  state.SetCheck(0);
}

void CAdjustView::OnUpdatePointPane(ui::CommandState& state) {
  state.Enable(true);
  // last_ is the image point of the latest mouse move, whether or not a point is being picked.
  state.SetText(doc_.GetPageCount() > 0 ? plat::Format("%d,%d", static_cast<int>(last_.x), static_cast<int>(last_.y))
                                        : std::string());
}

void CAdjustView::OnUpdateZoomPane(ui::CommandState& state) {
  state.Enable(true);
  // Hundredths of a percent as an integer: zoom 0.0625 gives 625, shown as 6.25%, and zoom 1 gives
  // 10000, shown as 100.00%.
  const int z = static_cast<int>(GetZoom() * 10000);
  state.SetText(doc_.GetPageCount() > 0 ? plat::Format("%d.%02d%%", z / 100, z % 100) : std::string());
}

void CAdjustView::OnUpdatePagePane(ui::CommandState& state) {
  state.Enable(true);
  state.SetText(doc_.GetPageCount() > 0 ? "Page 1/1" : "");
}

// ---- input ----

void CAdjustView::OnMouseMove(uint32_t flags, POINT pt) {
  // Windows can send a mouse move although the position is unchanged. Dropping it avoids needless
  // redrawing of the crosshair and repeated activation.
  if (pt.x == lastMouse_.x && pt.y == lastMouse_.y) return;
  lastMouse_ = pt;
  kelda::CZoomView::OnMouseMove(flags, pt);
  const POINT image = ClientToImage(pt.x, pt.y);
  if (IsPickingPoint() && !FrameMinimised()) {
    // Key presses go to the active window, and picking also uses Return and the arrow keys. Moving
    // over the chart therefore activates the main window and this child.
    if (!ui::IsActiveWindow(*this)) {
      if (ui::FrameWindow* main = ui::MainFrame()) ui::SetActiveWindow(*main);
      if (ui::MdiChild* frame = GetParentFrame())
        if (ui::MdiFrame* mdi = frame->GetMdiFrame()) mdi->MDIActivate(*frame);
    }
    TrackImagePoint(image.x, image.y);
  }
  last_ = image;
}

void CAdjustView::OnLButtonDown(uint32_t flags, POINT pt) {
  kelda::CZoomView::OnLButtonDown(flags, pt);
  if (!IsPickingPoint() || FrameMinimised()) return;
  const POINT image = ClientToImage(pt.x, pt.y);
  // The point is passed on in image coordinates and is not limited to the page here.
  dialog_->OnPickPoint(image.x, image.y);
}

// Hides the crosshair, lets the base class act, then shows it again under the cursor. While
// suspended, the outer caller already does this, and a second round would bring the crosshair back
// too early.
void CAdjustView::OnRButtonUp(uint32_t flags, POINT pt) {
  if (markerSuspended_) return kelda::CZoomView::OnRButtonUp(flags, pt);
  RefreshPointMarker(TRUE);
  kelda::CZoomView::OnRButtonUp(flags, pt);
  RefreshPointMarker(FALSE);
}

// The crosshair has to be gone before the scroll moves its pixels, or the later XOR would leave a
// trace.
void CAdjustView::OnHScroll(uint32_t code, int pos) {
  if (markerSuspended_) return kelda::CZoomView::OnHScroll(code, pos);
  RefreshPointMarker(TRUE);
  kelda::CZoomView::OnHScroll(code, pos);
  RefreshPointMarker(FALSE);
}

void CAdjustView::OnVScroll(uint32_t code, int pos) {
  if (markerSuspended_) return kelda::CZoomView::OnVScroll(code, pos);
  RefreshPointMarker(TRUE);
  kelda::CZoomView::OnVScroll(code, pos);
  RefreshPointMarker(FALSE);
}

bool CAdjustView::OnMouseWheel(uint32_t flags, int delta, POINT pt) {
  constexpr uint32_t kShift = 0x0004, kControl = 0x0008;  // MK_SHIFT, MK_CONTROL
  // A wheel turn with Shift or Ctrl is reported as handled but has no effect.
  if (flags & (kShift | kControl)) return true;
  if (markerSuspended_) return kelda::CZoomView::OnMouseWheel(flags, delta, pt);
  RefreshPointMarker(TRUE);
  const bool done = kelda::CZoomView::OnMouseWheel(flags, delta, pt);
  RefreshPointMarker(FALSE);
  return done;
}

void CAdjustView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  kelda::CZoomView::OnKeyDown(key, repeat, flags);
  // The high bit of the key state means the key is down.
  const bool shift = (ui::KeyState(ui::VK_SHIFT) & 0x8000) != 0;
  const bool arrow = key == ui::VK_LEFT || key == ui::VK_RIGHT || key == ui::VK_UP || key == ui::VK_DOWN;
  if (IsPickingPoint()) {
    // Return picks the point under the cursor, as a left click does.
    if (key == ui::VK_RETURN) {
      const POINT client = ScreenToClient(ui::CursorPos());
      const POINT image = ClientToImage(client.x, client.y);
      dialog_->OnPickPoint(image.x, image.y);
      return;
    }
    if (!arrow) return;
    // One image pixel (ten with Shift) in device pixels, rounded down.
    const int step = static_cast<int>(std::floor((shift ? 10 : 1) * GetZoom()));
    POINT p = ui::CursorPos();
    if (key == ui::VK_LEFT) p.x -= step;
    if (key == ui::VK_RIGHT) p.x += step;
    if (key == ui::VK_UP) p.y -= step;
    if (key == ui::VK_DOWN) p.y += step;
    const RECT r = GetWindowRect();
    // Keeps the cursor inside the view. The right and bottom edges of a RECT lie just outside it,
    // hence the - 1.
    p.x = std::clamp<LONG>(p.x, r.left, r.right - 1);
    p.y = std::clamp<LONG>(p.y, r.top, r.bottom - 1);
    ui::SetCursorPos(p);
    return;
  }
  if (!arrow) return;
  // No point is being picked on this path, so no crosshair is touched; the call serves the zoom
  // rectangle and the flag.
  SuspendPointMarker(TRUE);
  if (key == ui::VK_LEFT || key == ui::VK_RIGHT) {
    // Shift turns a line scroll into a page scroll. The horizontal direction uses the same codes,
    // up standing for left and down for right.
    const uint32_t code = key == ui::VK_LEFT ? (shift ? ui::SB_PAGEUP : ui::SB_LINEUP)
                                             : (shift ? ui::SB_PAGEDOWN : ui::SB_LINEDOWN);
    kelda::CZoomView::OnHScroll(code, 0);
  } else {
    const uint32_t code = key == ui::VK_UP ? (shift ? ui::SB_PAGEUP : ui::SB_LINEUP)
                                           : (shift ? ui::SB_PAGEDOWN : ui::SB_LINEDOWN);
    kelda::CZoomView::OnVScroll(code, 0);
  }
  SuspendPointMarker(FALSE);
  if (key != ui::VK_DOWN) UpdateWindow();
}

bool CAdjustView::OnSetCursor(uint32_t hitTest, uint32_t message) {
  // The pointer is hidden only while the crosshair is visible; off the page the normal cursor has
  // to come back, or the operator would see neither.
  if (IsPickingPoint() && hitTest == kHtClient && doc_.GetPageCount() > 0 && markerShown_) {
    ui::SetCursor(*this, kBlankCursor);
    return true;
  }
  return kelda::CZoomView::OnSetCursor(hitTest, message);
}

bool CAdjustView::OnEraseBkgnd(plat::HDC dc) {
  // Takes the crosshair off and clears its state before the background is wiped. If it still
  // counted as shown, the next erase would draw a stray one.
  if (IsPickingPoint()) TrackImagePoint(-1, -1);
  return kelda::CZoomView::OnEraseBkgnd(dc);
}

// ---- the frame and the document type ----

bool CAdjustFrame::OnCreateClient(ui::Document& doc) {
  auto* adjust = dynamic_cast<CAdjustDoc*>(&doc);
  if (!adjust) return false;
  auto view = std::make_unique<CAdjustView>(*adjust);
  // The window is created before ownership moves to the frame, so a failure simply frees the view.
  // The raw pointer taken below stays valid after the move.
  if (!view->Create(this, RECT{0, 0, 0, 0}, ui::WS_VISIBLE, 0xE900)) return false;
  CAdjustView* made = view.get();
  AddView(std::move(view));
  SetClient(*made);
  SetActiveView(made);
  view_ = made;
  // Comes last because the check shows a dialog with this view as its parent. Its result becomes
  // the result of the whole creation.
  return made->OpenCheck();
}

void CAdjustFrame::OnUpdateFrameTitle() {
  const auto* doc = dynamic_cast<const CAdjustDoc*>(GetDocument());
  // Copies the document's title only if it differs, so repeated updates from mouse tracking cost
  // little.
  if (doc && GetFrameTitle() != doc->GetTitle()) SetFrameTitle(doc->GetTitle());
}

// Built once and shared. The numeric ids must match those in AdjustCommandOffered, which turns
// down 33512 and 33513, so those two entries stay disabled.
const ui::MenuTable& AdjustMenu() {
  using ui::MenuItem;
  static const ui::MenuTable menu{
      {0, "ファイル(&F)",
       {{kelda::ID_FILE_OPEN, "開く(&O)...\tCtrl+O", {}},
        {kelda::ID_FILE_CLOSE, "閉じる(&C)", {}},
        {kelda::ID_FILE_SAVE, "上書き保存(&S)\tCtrl+S", {}},
        {kelda::ID_FILE_SAVE_AS, "名前を付けて保存(&A)...", {}},
        {0, "", {}},
        {kelda::ID_APP_EXIT, "アプリケーションの終了(&X)", {}}}},
      {0, "表示(&V)",
       {{kelda::ID_VIEW_FIT, "全体を表示(&F)", {}},
        {CAdjustView::ID_ZOOM_1_1, "1:1表示(&1)", {}},
        {kelda::ID_VIEW_ZOOM_IN, "拡大(&M)", {}},
        {kelda::ID_VIEW_ZOOM_OUT, "縮小(&D)", {}},
        {0, "", {}},
        {33005, "1/16", {}},
        {33006, "1/8", {}},
        {33007, "1/4", {}},
        {33008, "1/2", {}},
        {33010, "2倍", {}},
        {33011, "4倍", {}},
        {0, "", {}},
        {kelda::ID_VIEW_DETAIL, "詳細図(&E)", {}}}},
      {0, "スキャン(&S)", {{kelda::ID_SCAN, "スキャン(&S)...", {}}}},
      {0, "調整(&A)",
       {{33510, "送り量補正(&D)...", {}},
        {33511, "位置補正(&P)...", {}},
        {33512, "ガンマ補正(&G)...", {}},
        {33513, "シェーディング(&S)...", {}},
        {33514, "濃度補正(&N)...", {}},
        {33515, "色の検査(&C)...", {}},
        {33516, "キャリブレーション(&L)...", {}},
        {33517, "色の補正(&R)...", {}},
        {33518, "解像度確認(&E)...", {}},
        {33520, "自動調整(&A)...", {}},
        {33521, "幅センサ確認(&W)...", {}},
        {0, "", {}},
        {33519, "ID設定(&I)...", {}},
        {33522, "シリアル番号設定(&B)...", {}},
        {0, "", {}},
        {33523, "調整データリストア(&T)", {}},
        {33524, "調整データバックアップ(&K)", {}}}},
      {0, "スキャナ(&N)",
       {{33501, "情報(&I)...", {}},
        {33503, "ファームウェアのチェック(&C)...", {}},
        {33502, "ファームウエアの更新(&U)...", {}}}},
      {0, "ウィンドウ(&W)", {{kelda::ID_WINDOW_CASCADE, "重ねて表示(&C)", {}}}},
  };
  return menu;
}

// Ties the document, frame and menu together. There is no factory for the view, because the frame
// creates it in OnCreateClient.
std::unique_ptr<ui::DocumentType> MakeAdjustDocumentType() {
  return std::make_unique<ui::DocumentType>([] { return std::make_unique<CAdjustDoc>(); },
                                            [](ui::Document&) { return std::make_unique<CAdjustFrame>(); },
                                            AdjustMenu());
}

// Sets up the most recent document of the type and does nothing if there is none. The settings
// pointer is kept, not copied, and OnScanSettings writes through it, so the object must outlive
// its use by the window.
void OpenAdjustWindow(ui::DocumentType& type, int model, int scsiId, scan::CScanSettings* settings) {
  if (type.Documents().empty()) return;
  auto* doc = dynamic_cast<CAdjustDoc*>(type.Documents().back().get());
  if (!doc) return;
  doc->m_nModelCode = model;
  doc->m_nScsiId = scsiId;
  doc->m_pSettings = settings;
  doc->DeleteContents();
}

}  // namespace maint
