#pragma once
// The common base of the scanner maintenance dialogs: the connection of the scanner to adjust,
// its opening and closing, the chart scan into the maintenance window's document, the step
// prompts in the main frame's status bar and the message boxes with the common caption. A dialog
// runs modeless over the maintenance window's view, which delivers the points the user picks, or
// modal without a view.

#include <cstdint>
#include <functional>
#include <string>

#include "maintenance/AdjustDataBuffer.h"
#include "maintenance/AdjustExports.h"
#include "maintenance/ChartScan.h"
#include "platform/core/Types.h"
#include "platform/ui/Dialog.h"

namespace kelda {
class CQUILLARNDoc;
}

namespace maint {

// The presets of the next scan-condition dialog, as the maintenance document keeps them.
struct AdjustScanPresets {
  int imageType = 0;  // 0 bilevel, 2 grey, 5 colour
  int resolution = 0;
  double width = 0;
  int length = 0;
  int option = 0;
  int pixelMark = 0;
  int levels[3] = {0, 0, 0};
  int switches[4] = {0, 0, 0, 0};
};

// What a dialog needs of the maintenance window's view; the view implements it.
class IAdjustViewPort {
 public:
  static constexpr uint32_t kScanSettingsCommand = 33500;

  virtual ~IAdjustViewPort() = default;
  // The document the chart is scanned into.
  virtual kelda::CQUILLARNDoc* AdjustDocument() = 0;
  // Empties the document, sets the view's image size to 0 x 0 (page steps 100, line steps 10)
  // and repaints the view at once.
  virtual void ClearChart() = 0;
  // True while the view's right-button zoom drag runs.
  virtual bool InZoomDrag() const = 0;
  // A screen point in the view's client coordinates.
  virtual POINT ScreenToViewClient(POINT screen) const = 0;
  // Posts a mouse message (WM_MOUSEMOVE, WM_RBUTTONUP) to the view.
  virtual void PostViewMouse(uint32_t message, uint32_t flags, POINT client) = 0;
  // Shows the point marker at an image point; (-1, -1) hides it.
  virtual void TrackImagePoint(int x, int y) = 0;
  // Sends a command to the view (kScanSettingsCommand: its scan-condition dialog).
  virtual void SendViewCommand(uint32_t id) = 0;
  // The dialog closed: the view deletes it and forgets it. Nothing of the dialog is used after.
  virtual void CloseAdjustDialog() = 0;
  // The document's column bitmap; null when the window keeps none.
  virtual AdjustDataBuffer* DataBuffer() { return nullptr; }
  // Draws (a second time: erases) the column marker at an image column.
  virtual void DrawColumnMarker(int /*x*/) {}
  // The view shows the document's chart at zoom 1.0 from its origin, or with no chart an empty
  // image; then repaints.
  virtual void ShowChart() {}
  // Invalidates the view and repaints it at once.
  virtual void RepaintView() {}
  // The document's scan presets; false when the window keeps none.
  virtual bool GetScanPresets(AdjustScanPresets* /*presets*/) const { return false; }
  virtual void SetScanPresets(const AdjustScanPresets& /*presets*/) {}
};

// What differs between the programs that carry the maintenance dialogs: their texts (caption,
// prompts, messages), the device names they open, the models whose pixels a calibrated scan
// repairs and the progress label of the chart scan.
struct AdjustProgramForm {
  uint32_t captionId;
  std::string (*text)(uint32_t id);
  std::string (*promptText)(int step);
  // The device name of a model for NKOpen; empty for a model the program does not serve.
  std::string (*deviceName)(int model);
  RepairSet repair;
  uint32_t scanningLabelId;
};
// The image sensors of a model: 3 for 18, 19, 37..40 and 50, 5 for the other served models, 0
// otherwise.
int SensorCountOfModel(int model);

// The message of a failed NKOpen: 1103 in use, 1104, 1105, 1106, 1282, else 1101.
UINT OpenFailureMessage(int32_t result);

// Reads integer field nID of a dialog (ReadIntegerText): 1212 when empty (focus only), 1213 for
// what is no number, 1118 outside nMin..nMax unless both are 0; quiet leaves the first two
// unshown. A refusal with a message selects the field's text and focuses it.
BOOL ReadDlgItemInteger(ui::Dialog& dlg, const AdjustProgramForm& form,
                        const std::function<void(const std::string&)>& message, uint32_t nID, int* pValue,
                        BOOL bQuiet, int nMin, int nMax);

// kelda's: caption 1002, device names 503 + code (18..36) and 508 + code (37..65).
const AdjustProgramForm& KeldaAdjustForm();
std::string KeldaDeviceName(int model);

class CAdjustDialog : public ui::Dialog {
 public:
  CAdjustDialog(const ui::DialogTemplate& tpl, ui::Window* pParent = nullptr,
                const AdjustExports& exports = LibraryAdjustExports(),
                const AdjustProgramForm& form = KeldaAdjustForm());
  ~CAdjustDialog() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // A point of the image was picked while one is awaited (image pixels).
  virtual void OnPickPoint(int x, int y);
  // A key the calibration program's view passes on (Esc).
  virtual void OnViewKeyDown(UINT nChar);

  // Opens the scanner of the model; every out-parameter may be null. TRUE when it is open.
  virtual BOOL OpenScanner(std::string* pTitle, WORD* pVersion, int* pScsiId);
  void CloseScanner();
  // Scans the chart area into page 0 of the view's document; the scanner must be open.
  BOOL ScanChart(int nImageType, UINT nScanFlags, int nSensorMode);

  void SetPrompt(int nStep);
  BOOL GetDlgItemDouble(uint32_t nID, double* pValue);
  // Reads an integer field; a range of 0..0 is none. Quiet mode keeps the messages of an empty
  // field and a lone minus sign back, not those of a field that is not a number.
  BOOL GetDlgItemInteger(uint32_t nID, int* pValue, BOOL bQuiet, int nMin, int nMax);
  int ShowMessage(UINT nIDText, UINT nType);
  int ShowMessageText(const std::string& text, UINT nType);
  void RequestScanSettings();
  // Scans through the window's scan dialog with the document's presets as `presets` leaves
  // them; the preset switches it turned on are off again afterwards.
  void RequestScanWithPresets(const std::function<void(AdjustScanPresets&)>& presets);
  // The two-point measurement of steps 1 and 2: the first point is kept, the second writes the
  // distance in mm ("%.2f", at the document's resolution preset) into field nID and ends it.
  void PickDistancePoint(int x, int y, uint32_t nID);

  // Shared handlers of the edit controls' EN_SETFOCUS.
  void OnEditFocusClearPrompt();
  void OnEditFocusPickFirst();

  void OnMouseMove(uint32_t flags, POINT pt) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;

  const AdjustExports& Exports() const { return exports_; }
  const AdjustProgramForm& Form() const { return form_; }

  // Filled by the opener before the dialog is made.
  int m_nModelCode = -1;
  int m_nScsiId = -1;
  int m_nInterface = 0;
  std::string m_strShareHost;
  std::string m_strShareName;
  IAdjustViewPort* m_pView = nullptr;
  int m_nPromptStep = 0;
  int m_bImmediateStore = 0;
  int m_nChannelCount = 0;
  int m_nFirstX = 0;
  int m_nFirstY = 0;
  int m_nLastMouseX = -1;
  int m_nLastMouseY = -1;
  int m_nChartResolution = 0;
  int m_nChartTopOffset = 0;
  int m_nChartWidth = 0;
  int m_nChartLength = 0;

 private:
  const AdjustExports& exports_;
  const AdjustProgramForm& form_;
};

// Holds the scanner open for one operation and closes it on every path out.
class ScannerScope {
 public:
  explicit ScannerScope(CAdjustDialog& dlg, std::string* pTitle = nullptr, WORD* pVersion = nullptr,
                        int* pScsiId = nullptr)
      : dlg_(dlg), open_(dlg.OpenScanner(pTitle, pVersion, pScsiId) != FALSE) {}
  ~ScannerScope() {
    if (open_) dlg_.CloseScanner();
  }
  ScannerScope(const ScannerScope&) = delete;
  ScannerScope& operator=(const ScannerScope&) = delete;
  bool IsOpen() const { return open_; }
  // Closes before the scope ends (the result is then shown with the scanner free).
  void Close() {
    if (open_) dlg_.CloseScanner();
    open_ = false;
  }

 private:
  CAdjustDialog& dlg_;
  bool open_;
};

}  // namespace maint
