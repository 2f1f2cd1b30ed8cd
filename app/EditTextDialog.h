#pragma once
// The two text settings dialogs, both titled "文字の設定": the text operation's (template 973:
// the text, a face among the display's outline faces, the size in millimetres, the styles and the
// base fill) and the text along a line's (template 982: besides, automatic fitting, alignment,
// the side of the line, the writing direction and a preview). The calling operation fills the
// public members before the dialog runs and reads them afterwards.

#include <functional>
#include <string>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Dialog.h"

namespace kelda {

class CEditTextDialog : public ui::Dialog {
 public:
  enum : uint32_t {
    IDD = 973,
    IDC_TEXT = 2199,
    IDC_ITALIC = 2200,
    IDC_BOLD = 2201,
    IDC_UNDERLINE = 2202,
    IDC_STRIKEOUT = 2203,
    IDC_SIZE = 2204,
    IDC_FACE = 2205,
    IDC_BASEFILL = 2478,
  };
  static constexpr int kMaxText = 256;
  static constexpr int kMinSize = 1, kMaxSize = 52;

  explicit CEditTextDialog(ui::Window* parent = nullptr);

  std::string m_strText;
  std::string m_strSize;
  BOOL m_bBold = FALSE;
  BOOL m_bItalic = FALSE;
  BOOL m_bStrikeOut = FALSE;
  BOOL m_bUnderLine = FALSE;
  BOOL m_bBaseFill = FALSE;
  std::string m_strFaceName;
  int m_nSize = 8;
  BYTE m_nCharSet = 0;
  float m_fWidthRatio = 1.0f;
  POINT m_ptPosition{-1, -1};

  // The steps the text along a line's dialog changes.
  virtual BOOL FiltersFacesByDirection() const { return FALSE; }
  virtual BOOL IsVertical() const { return FALSE; }
  virtual void FillSizeList();
  virtual void FillFaceList();

  // The character set and width ratio of the face member among the display's outline faces
  // (0 and 1.0 when it is not one of them).
  void LookUpFace();

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnOK() override;
  bool OnHelpInfo(uint32_t controlId) override;
  bool OnClose() override;
  void OnCancel() override;
  const ui::CommandMap& Commands() const override;

  // The control help behind F1 (the application's); none in tests of the views alone.
  using ControlHelp = std::function<BOOL(ui::Window* control, DWORD contextId)>;
  static void SetControlHelp(ControlHelp help);

 protected:
  CEditTextDialog(const ui::DialogTemplate& tpl, ui::Window* parent);
  // The position members take the window's top-left corner (each at least 0).
  void KeepPosition();
  // The help context of a control (the text along a line's dialog has one of its own).
  virtual DWORD HelpContextOf(uint32_t controlId) const;
  void OnChangeText();
  BOOL positionKept_ = FALSE;
};

class CEditTextDialogEx : public CEditTextDialog {
 public:
  enum : uint32_t {
    IDD = 982,
    IDC_AUTOSIZE = 2672,
    IDC_LEFT = 2673,
    IDC_RIGHT = 2674,
    IDC_EVEN = 2675,
    IDC_CENTER = 2676,
    IDC_ABOVE = 2677,
    IDC_BELOW = 2678,
    IDC_SIDE_LEFT = 2679,
    IDC_SIDE_RIGHT = 2680,
    IDC_VERTICAL = 2681,
    IDC_HORIZONTAL = 2682,
    IDC_PREVIEW = 2683,
  };
  explicit CEditTextDialogEx(ui::Window* parent = nullptr);

  BOOL m_bAutoSize = FALSE;
  int m_nArrange = -1;
  int m_nPlace = -1;
  int m_nDir = -1;

  BOOL FiltersFacesByDirection() const override { return TRUE; }
  BOOL IsVertical() const override { return m_nDir == 0; }
  void FillSizeList() override;

  bool OnInitDialog() override;
  const ui::CommandMap& Commands() const override;

  // The preview as last drawn (its size is the preview rectangle's).
  plat::HDC PreviewDC() const { return previewDC_.get(); }
  const plat::CBitmap* PreviewBitmap() const { return previewBitmap_.get(); }
  RECT PreviewRect() const { return previewRect_; }
  // Where the three samples were drawn, and their extent.
  const POINT* SampleOrigins() const { return samples_; }
  SIZE SampleExtent() const { return sampleExtent_; }
  int SampleHeight() const { return sampleHeight_; }
  void DrawPreview();

 protected:
  DWORD HelpContextOf(uint32_t controlId) const override;

 private:
  void UpdateControls();
  void OnFace();
  void OnAutoSize();
  void OnToggle(BOOL* member);
  void OnBaseFill();
  void OnStyle(uint32_t id);
  void OnArrangeId(uint32_t id);
  void OnPlaceId(uint32_t id);
  void OnDirectionId(uint32_t id);
  void OnArrange(int value);
  void OnPlace(int value);
  void OnDirection(int dir);

  plat::UniqueDC previewDC_;
  plat::UniqueBitmap previewBitmap_;
  RECT previewRect_{0, 0, 0, 0};
  POINT samples_[3]{};
  SIZE sampleExtent_{0, 0};
  int sampleHeight_ = 0;
};

// The operations' settings dialog hook filled with these dialogs; `help` serves F1.
void InstallTextDialogs(CEditTextDialog::ControlHelp help);

}  // namespace kelda
