#pragma once
// The page setup of the main view and the file browser (template 970): the paper (size and
// source of the kept printer's destination), the orientation and the printer's set-up, with the
// program's print options (scale and percentage, direct output with its command language,
// centring) and a preview of where the image lands on the paper. Its print button closes it as
// OK and asks the caller to print at once.

#include <functional>
#include <optional>

#include "platform/print/PrintSystem.h"
#include "platform/ui/Dialog.h"

namespace img {
class CDib;
}

namespace kelda {

// The file browser's cached picture of a file: drawn scaled from a part of the full image's
// pixels into a rectangle of a context.
class CThumbnail {
 public:
  virtual ~CThumbnail() = default;
  virtual SIZE FullImageSize() const = 0;
  virtual void DrawScaled(plat::HDC dc, const RECT& source, const RECT& dest) = 0;
};

class CPrintSetupDialog : public ui::Dialog {
 public:
  enum : uint32_t {
    IDD = 970,
    kSample = 1080, kSampleShadow = 1081, kSampleEdge = 1082,
    kOrientationGroup = 1072, kPaperGroup = 1073, kPortrait = 1056, kLandscape = 1057,
    kPaperSize = 1137, kPaperSource = 1138, kPaperSizeLabel = 1089, kPaperSourceLabel = 1090,
    kPrinterButton = 1026,
    kOptionsGroup = 2160, kScale = 2161, kDirect = 2162, kPercent = 2163, kPercentSpin = 2164, kCommand = 2165,
    kScaleLabel = 2166, kPercentSign = 2167, kCentre = 2423, kPrintNow = 2637,
  };
  static const ui::DialogTemplate& Template();

  CPrintSetupDialog(img::CDib* image, CThumbnail* thumbnail, int resolution, DWORD flags, ui::Window* parent);

  int m_nScaleMode = 0;
  int m_nPercent = 100;
  BOOL m_bDirect = FALSE;
  BOOL m_bCenter = FALSE;
  int m_nCommand = 0;
  BOOL m_bPrintNow = FALSE;
  // The printer in and out.
  plat::DevModeHandle m_hDevMode;
  plat::DevNamesHandle m_hDevNames;
  DWORD m_dwFlags = 0;

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  bool OnHelpInfo(uint32_t controlId) override;
  // The preview into the sample page (erased to white first when asked).
  void DrawPreview(bool erase);
  // The sample's page rectangle of the last preview.
  const RECT& SampleRect() const { return sampleRect_; }

  static constexpr DWORD PSD_MARGINS = 0x00000002;
  static constexpr DWORD PSD_DISABLEMARGINS = 0x00000010;
  static constexpr DWORD PSD_ENABLEPAGESETUPTEMPLATE = 0x00008000;
  static constexpr DWORD PSD_DISABLEPAGEPAINTING = 0x00080000;

 private:
  void FillScale();
  void FillPercent();
  void FillCommand();
  void FillCentre();
  void FillPaper();
  void ReadPrinter();
  void OnScaleChange();
  void OnPercentChange();
  void OnDirect();
  void OnCentre();
  void OnPaperChange();
  void OnOrientation(bool landscape);
  void OnPrinterButton();

  img::CDib* image_;
  CThumbnail* thumbnail_;
  int resolution_;
  int imageWidth_ = 0, imageHeight_ = 0;
  int dpiX_, dpiY_;
  int printableWidth_, printableHeight_;
  RECT sampleRect_{0, 0, 0, 0};
  std::optional<plat::PrintDestination> destination_;
};

// Runs the page setup with the program's print options and kept printer: the printer refreshed
// first, a printer gone since forgotten (and the dialog shown with the default), the options
// copied back on OK, the printer the dialog leaves kept after OK and Cancel. The frame's
// DoPageSetupDialog.
int RunPageSetup(CPrintSetupDialog& dialog);

}  // namespace kelda
