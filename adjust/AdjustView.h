#pragma once
// The calibration program's view: the chart at a zoom, the scanner procedures with their enable
// rules, the crosshair and column markers, and the keys and points it passes to the open
// procedure dialog.

#include <functional>
#include <memory>
#include <string>

#include "adjust/AdjustCommands.h"
#include "app/ZoomView.h"
#include "maintenance/AdjustDialog.h"

namespace adjust {

class CAdjustDoc;

class CAdjustView : public kelda::CZoomView, public maint::IAdjustViewPort {
 public:
  explicit CAdjustView(CAdjustDoc& doc);
  ~CAdjustView() override;

  const ui::CommandMap& Commands() const override;
  CAdjustDoc& Doc() const { return doc_; }

  // What the first update loads: the settings and the firmware images.
  std::function<void(CAdjustDoc&)> loadSettings;
  // The caption follows the document title.
  std::function<void(const std::string&)> titleChanged;
  // Whether a procedure dialog window is open (the procedures come with their own windows).
  std::function<bool()> dialogOpen;
  // Writes the "Scan" values back after the model set-up's OK.
  std::function<void(CAdjustDoc&)> saveSettings;

  void OnInitialUpdate() override;
  void OnDraw(plat::HDC dc) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;

  // The open modeless procedure dialog, which takes the picked points and keys; null for none.
  void SetProcedureDialog(maint::CAdjustDialog* dialog) { dialog_ = dialog; }
  maint::CAdjustDialog* ProcedureDialog() const { return dialog_; }
  bool DialogOpen() const;

  // What the procedure dialogs reach of the view.
  kelda::CQUILLARNDoc* AdjustDocument() override;
  void ClearChart() override;
  bool InZoomDrag() const override { return GetZoomDragState() != 0; }
  POINT ScreenToViewClient(POINT screen) const override { return ScreenToClient(screen); }
  void PostViewMouse(uint32_t message, uint32_t flags, POINT client) override;
  void SendViewCommand(uint32_t) override {}
  void CloseAdjustDialog() override;
  maint::AdjustDataBuffer* DataBuffer() override { return &marks_; }
  void DrawColumnMarker(int x) override;
  void ShowChart() override;
  void RepaintView() override;

  void TrackImagePoint(int x, int y) override;
  void DrawColumnMarker(plat::HDC dc, int x, int y);
  // Realises the current page's palette; -> the number of system entries it changed.
  int DoRealizePalette(BOOL bForce);
  bool DetectionFailed() const { return detectionFailed_; }
  ProcedureState State() const;

 private:
  void OnUpdateSetup(ui::CommandState& s);
  void OnUpdateCalibration(ui::CommandState& s);
  void OnUpdateColorMatch(ui::CommandState& s);
  void OnUpdateFirmware(ui::CommandState& s);
  void OnUpdateEnlarge(ui::CommandState& s);
  void OnUpdateZoom(ui::CommandState& s);
  void OnUpdatePoint(ui::CommandState& s);
  void OnUpdateZoomPane(ui::CommandState& s);
  void OnProcedure(uint32_t id);
  void OnModelSetup();
  // Opens a modeless procedure window (calibration, colour correction) over an emptied view.
  template <class Dialog>
  void OpenProcedure();
  void OnFirmwareUpdate();
  void OnZoomCommand(uint32_t id);
  void OnFileSaveAs();
  void OnUpdateFileSaveAs(ui::CommandState& s);
  void SetTitle(const std::string& title);

  CAdjustDoc& doc_;
  POINT last_{0, 0};
  POINT marker_{-1, -1};
  bool detectionFailed_ = false;
  maint::CAdjustDialog* dialog_ = nullptr;
  // The modeless dialog the view made, and the one that closed itself (deleted at the next one).
  std::unique_ptr<maint::CAdjustDialog> owned_;
  std::unique_ptr<maint::CAdjustDialog> retired_;
  // The columns marked for a partial calibration, one bit each.
  maint::AdjustDataBuffer marks_;
};

}  // namespace adjust
