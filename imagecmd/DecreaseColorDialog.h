#pragma once
// The base of the image-command dialogs that show a page image before and after a change: colour
// reduction to 8-bit colour and to bilevel, brightness and contrast, edge sharpening. It owns the
// two preview panes, the five bitmap buttons (update, whole image, 1:1, zoom in, zoom out) with
// their tool tips, panning with the left button and zooming to a band with the right one, the
// resizable layout, the window placement kept in the profile, and the protocol by which a derived
// dialog makes the after image: ValidateInput, CreateResultImage and GetFailureMessageId, called by
// the update button and by OK.
//
// The creator sets m_pSourceDib (and, for CDecreaseColorDialogEx, m_pArea) and the options, runs
// DoModal and after IDOK takes m_pResultDib. The dialogs never change a document.
//
// CDecreaseColorDialogEx limits the work to a selected area of the page: its panes know the area,
// the area's image is cut out at opening, the after image starts as a copy of the page, and both
// panes are zoomed to the area.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "frame/ImageControls.h"
#include "imagecmd/ImagePreView.h"
#include "platform/ui/Dialog.h"

namespace img {
class CDib;
}

namespace kelda {

class CVEdit;

// The ids every before/after template shares.
namespace beforeafter {
inline constexpr uint32_t kBeforeLabel = 6601;
inline constexpr uint32_t kBeforePane = 6602;
inline constexpr uint32_t kAfterLabel = 6603;
inline constexpr uint32_t kAfterPane = 6604;
inline constexpr uint32_t kFit = 6605;
inline constexpr uint32_t kNormal = 6606;
inline constexpr uint32_t kZoomIn = 6607;
inline constexpr uint32_t kZoomOut = 6608;
inline constexpr uint32_t kPreviewLabel = 6609;
inline constexpr uint32_t kPreview = 6610;
inline constexpr uint32_t kPanCursor = 4002;
// The common controls of a template cx x cy dialog units: labels, pane frames, the five buttons and
// OK and Cancel at the given places.
ui::DialogTemplate CommonTemplate(uint32_t id, const char* caption, int cx, int cy, RECT ok, RECT cancel);
}  // namespace beforeafter

class CDecreaseColorDialog : public ui::Dialog {
 public:
  CDecreaseColorDialog(const ui::DialogTemplate& tpl, ui::Window* parent = nullptr);
  ~CDecreaseColorDialog() override;

  img::CDib* m_pSourceDib = nullptr;           // not owned
  std::unique_ptr<img::CDib> m_pResultDib;     // the after image; the creator takes it after IDOK

  CImagePreView* BeforeView() const { return m_pBeforeView.get(); }
  CImagePreView* AfterView() const { return m_pAfterView.get(); }
  BOOL IsFitMode() const { return m_bFitMode; }

  // Reads the integer of edit `id`: FALSE with message 1119 when it is no integer (a lone minus
  // is FALSE without a message when allowed), with 1118 naming min and max when it is outside
  // them (min = max = 0: any int). Numbers beyond the int range are outside every range.
  BOOL ParseIntegerField(uint32_t id, int& value, BOOL loneMinus, int min, int max);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnGetMinMaxInfo(ui::MinMaxInfo& info) override;
  void OnLButtonDown(uint32_t flags, POINT pt) override;
  void OnLButtonUp(uint32_t flags, POINT pt) override;
  void OnRButtonDown(uint32_t flags, POINT pt) override;
  void OnRButtonUp(uint32_t flags, POINT pt) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  bool OnSetCursor(uint32_t hitTest, uint32_t message) override;
  bool OnHelpInfo(uint32_t controlId) override;

  void OnViewFit();
  void OnViewNormal();
  void OnViewZoomIn();
  void OnViewZoomOut();
  void OnPreview();

 protected:
  // Makes the after image into m_pResultDib; may keep the previous one when nothing that matters
  // changed.
  virtual BOOL CreateResultImage() = 0;
  virtual uint32_t GetFailureMessageId();
  virtual BOOL ValidateInput();
  virtual void InitPreview();
  // Lays the controls out for a new client size.
  virtual void RepositionControls(uint32_t type, int cx, int cy);
  // The help contexts of OK (Cancel is OK + 100); other controls answer their id.
  virtual uint32_t OkHelpContext() const { return 0; }
  virtual uint32_t HelpContextOf(uint32_t controlId) const;
  virtual std::unique_ptr<CImagePreView> MakePane();

  // The base layout rules; `keepX` says which other controls stay at their horizontal place and
  // move down only.
  void LayOut(int cx, int cy, bool (*keepX)(uint32_t id));
  // Before a result the pane shows is deleted, the after pane goes back to the page.
  void ShowPageInAfterPane();
  void UpdateZoomButtons();
  void DrawRubberBand();
  bool LoadFramePlacement();
  void SaveFramePlacement();
  void DetachPanes();
  bool OverPane(const CImagePreView* pane, POINT client) const;

  RECT m_rcInitClient{0, 0, 0, 0};
  RECT m_rcLastClient{0, 0, 0, 0};
  std::unique_ptr<CImagePreView> m_pBeforeView;
  std::unique_ptr<CImagePreView> m_pAfterView;
  POINT m_ptPanStart{0, 0};
  RECT m_rcBand{0, 0, 0, 0};
  BOOL m_bPanning = FALSE;
  BOOL m_bBandInBefore = FALSE;
  BOOL m_bBandInAfter = FALSE;
  BOOL m_bFitMode = FALSE;
  std::string m_strFrameSection;
  std::array<CImageButton, 5> m_imageButtons;
  PreviewPen m_penDot{0x000000, 1, PreviewPen::kDot};
  bool m_bFilling = false;  // the dialog itself is changing its controls
};

class CDecreaseColorDialogEx : public CDecreaseColorDialog {
 public:
  using CDecreaseColorDialog::CDecreaseColorDialog;
  ~CDecreaseColorDialogEx() override;

  CVEdit* m_pArea = nullptr;                 // not owned; null: the whole page
  std::unique_ptr<img::CDib> m_pAreaImage;   // the page cut at the area's bounds

  bool OnInitDialog() override;

 protected:
  std::unique_ptr<CImagePreView> MakePane() override;
  // The area's converted image rendered into the after image (the copy of the page made at
  // opening): FALSE when there is no converted image or the area cannot render it.
  BOOL RenderIntoResult(std::unique_ptr<img::CDib> converted);
};

}  // namespace kelda
