#pragma once
// The maintenance window's frame and view. The view shows the chart the maintenance dialogs scan
// at a zoom, lets the user pick image points with a crosshair, shows column marks, and its menu
// opens the maintenance dialogs, the scanner information, the firmware check and the firmware
// update. It holds at most one dialog.

#include <functional>
#include <memory>
#include <string>

#include "app/ZoomView.h"
#include "maintenance/AdjustDialog.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"

namespace scan {
class CScanSettings;
}

namespace maint {

class CAdjustDoc;
class CScannerInfoDialog;

// What the window reaches beyond the maintenance dialogs: the device-server link and the
// scanner library's exports. The program installs the link; tests put doubles in.
struct AdjustWindowServices {
  std::function<BOOL(int model, BOOL factory, BOOL keep)> connectNetworkScanner;
  std::function<void(BOOL forced)> disconnectNetworkScanner;
  const AdjustExports* exports = nullptr;  // null: the library's
};
AdjustWindowServices& TheAdjustWindowServices();

// The model rule of a maintenance command (33501..33524): whether the model, with the settings
// the model selection made, offers it. Dialogs that are not part of the window count as offered
// by this rule and stay disabled in the menu.
bool AdjustCommandOffered(uint32_t id, int model, const scan::CScanSettings* settings);
// Whether the window carries the command's dialog.
bool AdjustCommandBuilt(uint32_t id);

// The caption while a point is tracked: the title, then the point and the pixel's value.
struct TrackedPixel {
  int bitCount = 0;  // 24 or 8 (others show no value)
  BYTE bytes[3] = {0, 0, 0};  // as stored: blue, green, red for 24 bits
};
std::string TrackedCaption(const std::string& title, bool hasPage, const POINT* point, const TrackedPixel& pixel);

class CAdjustView : public kelda::CZoomView, public IAdjustViewPort {
 public:
  enum : uint32_t {
    ID_ADJUST_SCAN_SETTINGS = 33500,
    ID_ADJUST_INFO = 33501,
    ID_ADJUST_FIRMWARE_UPDATE = 33502,
    ID_ADJUST_FIRMWARE_CHECK = 33503,
    ID_ADJUST_FIRST = 33510,
    ID_ADJUST_COLOR_INSPECTION = 33515,
    ID_ADJUST_CALIBRATION = 33516,
    ID_ADJUST_COLOR_MATCH = 33517,
    ID_ADJUST_RESOLUTION = 33518,
    ID_ADJUST_WIDTH_SENSOR = 33521,
    ID_ADJUST_SET_ID = 33519,
    ID_ADJUST_SET_SERIAL = 33522,
    ID_ADJUST_RESTORE = 33523,
    ID_ADJUST_BACKUP = 33524,
    ID_ADJUST_LAST = 33524,
    ID_ZOOM_1_16 = 33005,
    ID_ZOOM_1_1 = 33009,
    ID_ZOOM_4 = 33011,
  };

  explicit CAdjustView(CAdjustDoc& doc);
  ~CAdjustView() override;

  const ui::CommandMap& Commands() const override;
  CAdjustDoc& Doc() const { return doc_; }

  // The open check: the device-server scanner connected, then the scanner information run;
  // false (after its message) when the window is not to open.
  bool OpenCheck();
  void OnInitialUpdate() override;
  void OnDraw(plat::HDC dc) override;

  // ---- points and markers ----
  bool IsPickingPoint() const;
  bool IsAreaPickStep() const;
  void TrackImagePoint(int x, int y) override;
  void RefreshPointMarker(BOOL bHide);
  void SuspendPointMarker(BOOL bSuspend);
  void DrawColumnMarker(plat::HDC dc, int x);
  POINT MarkerPoint() const { return marker_; }
  POINT LastImagePoint() const { return last_; }

  // ---- the dialog ----
  CAdjustDialog* Dialog() const { return dialog_.get(); }
  bool DialogWindowOpen() const;

  // ---- IAdjustViewPort ----
  kelda::CQUILLARNDoc* AdjustDocument() override;
  void ClearChart() override;
  bool InZoomDrag() const override { return GetZoomDragState() != 0; }
  POINT ScreenToViewClient(POINT screen) const override { return ScreenToClient(screen); }
  void PostViewMouse(uint32_t message, uint32_t flags, POINT client) override;
  void SendViewCommand(uint32_t id) override;
  void CloseAdjustDialog() override;
  AdjustDataBuffer* DataBuffer() override;
  void DrawColumnMarker(int x) override;
  void ShowChart() override;
  void RepaintView() override;
  bool GetScanPresets(AdjustScanPresets* presets) const override;
  void SetScanPresets(const AdjustScanPresets& presets) override;

  // ---- input ----
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;
  void OnHScroll(uint32_t code, int pos) override;
  void OnVScroll(uint32_t code, int pos) override;
  bool OnMouseWheel(uint32_t flags, int delta, POINT pt) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  bool OnSetCursor(uint32_t hitTest, uint32_t message) override;
  bool OnEraseBkgnd(plat::HDC dc) override;

  // The blank cursor shown over the chart while the crosshair stands for it.
  static constexpr uint32_t kBlankCursor = 30500;

 private:
  void OnCommandRange(uint32_t id);
  void OnUpdateCommandRange(ui::CommandState& state);
  void OnScanSettings();
  void OnZoom(uint32_t id);
  void OnUpdateZoom(ui::CommandState& state);
  void OnUpdateNoDialog(ui::CommandState& state);
  void OnUpdateDisabled(ui::CommandState& state);
  void OnUpdatePointPane(ui::CommandState& state);
  void OnUpdateZoomPane(ui::CommandState& state);
  void OnUpdatePagePane(ui::CommandState& state);
  bool FrameMinimised() const;
  void DiscardDialog();
  void ResetImage();
  void UpdateCaption();
  void DrawCrosshair(POINT image);
  const AdjustExports& Exports() const;
  void PrepareInfo(CScannerInfoDialog& info, int scsiId) const;

  CAdjustDoc& doc_;
  POINT last_{0, 0};
  POINT marker_{-1, -1};
  POINT lastMouse_{-1, -1};
  bool markerShown_ = false;
  bool markerSuspended_ = false;
  std::unique_ptr<CAdjustDialog> dialog_;
  // A dialog that closed itself: deleted once its own handler has returned.
  std::unique_ptr<CAdjustDialog> retired_;
};

class CAdjustFrame : public ui::MdiChild {
 public:
  bool OnCreateClient(ui::Document& doc) override;
  // The caption is the document's title as it stands.
  void OnUpdateFrameTitle() override;
  CAdjustView* View() const { return view_; }

 private:
  CAdjustView* view_ = nullptr;
};

// The maintenance window's document type (menu 108) and the values its new document takes:
// model code, SCSI id and the main frame's scan settings (for the newest document of the type).
std::unique_ptr<ui::DocumentType> MakeAdjustDocumentType();
const ui::MenuTable& AdjustMenu();
void OpenAdjustWindow(ui::DocumentType& type, int model, int scsiId, scan::CScanSettings* settings);

}  // namespace maint
