// The colour pane (900): the page's foreground and background colours, their swap and the
// colour under the mouse; the main view fills and handles them.

#include "app/CommandIds.h"
#include "frame/EditPanes.h"

namespace kelda {

namespace {

using ui::ControlKind;

// Shared id of the controls no code addresses: the two group frames and the letters R, G and B.
constexpr uint32_t kStatic = 0xFFFF;

enum : uint32_t {
  IDC_CURRENT_RED = 32917,
  IDC_CURRENT_GREEN = 32918,
  IDC_CURRENT_BLUE = 32919,
  IDC_FORE_RED = 32920,
  IDC_FORE_GREEN = 32921,
  IDC_FORE_BLUE = 32922,
  IDC_BACK_RED = 32923,
  IDC_BACK_GREEN = 32924,
  IDC_BACK_BLUE = 32925,
  IDC_FORE_COLOR = 32926,
  IDC_BACK_COLOR = 32927,
  IDC_CURRENT_COLOR = 32928,
  IDC_CURRENT_INDEX = 32930,
  IDC_CURRENT_INDEX_LABEL = 32931,
  IDC_FORE_MARK = 35014,
  IDC_BACK_MARK = 35015,
};

// Built on the first call and kept for the whole run, so the returned reference stays valid. A
// rectangle is left, top, width, height: the upper group spans 2 to 80 and the lower one 82 to 120
// of the pane's height of 122. The value labels read 255 until other text is written to them.
const ui::DialogTemplate& ColorTemplate() {
  static const ui::DialogTemplate tpl{
      CEditColorDialogBar::IDD,
      "",
      51,
      122,
      {
          {kStatic, ControlKind::Group, "", {2, 2, 46, 78}},
          // The marks first, so that the buttons lie above them.
          {IDC_FORE_MARK, ControlKind::Frame, "", {2, 4, 23, 51}},
          {IDC_BACK_MARK, ControlKind::Frame, "", {25, 26, 21, 51}},
          {IDC_FORE_COLOR, ControlKind::Push, "", {5, 4, 19, 19}},
          {ID_EDIT_SWAP_COLORS, ControlKind::Push, "", {25, 6, 19, 19}},
          {IDC_BACK_COLOR, ControlKind::Push, "", {26, 26, 19, 19}},
          {kStatic, ControlKind::Static, "R", {5, 26, 6, 8}},
          {IDC_FORE_RED, ControlKind::Static, "255", {11, 26, 13, 8}},
          {kStatic, ControlKind::Static, "G", {5, 35, 6, 8}},
          {IDC_FORE_GREEN, ControlKind::Static, "255", {11, 35, 13, 8}},
          {kStatic, ControlKind::Static, "B", {5, 44, 6, 8}},
          {IDC_FORE_BLUE, ControlKind::Static, "255", {11, 44, 13, 8}},
          {kStatic, ControlKind::Static, "R", {27, 48, 6, 8}},
          {IDC_BACK_RED, ControlKind::Static, "255", {33, 48, 13, 8}},
          {kStatic, ControlKind::Static, "G", {27, 57, 6, 8}},
          {IDC_BACK_GREEN, ControlKind::Static, "255", {33, 57, 13, 8}},
          {kStatic, ControlKind::Static, "B", {27, 66, 6, 8}},
          {IDC_BACK_BLUE, ControlKind::Static, "255", {33, 66, 13, 8}},
          {kStatic, ControlKind::Group, "", {2, 82, 46, 38}},
          {IDC_CURRENT_COLOR, ControlKind::Push, "", {4, 86, 19, 19}, ui::WS_DISABLED},
          {kStatic, ControlKind::Static, "R", {25, 86, 6, 8}},
          {IDC_CURRENT_RED, ControlKind::Static, "255", {31, 86, 14, 8}},
          {kStatic, ControlKind::Static, "G", {25, 95, 6, 8}},
          {IDC_CURRENT_GREEN, ControlKind::Static, "255", {31, 95, 14, 8}},
          {kStatic, ControlKind::Static, "B", {25, 104, 6, 8}},
          {IDC_CURRENT_BLUE, ControlKind::Static, "255", {31, 104, 14, 8}},
          {IDC_CURRENT_INDEX_LABEL, ControlKind::Static, "ｲﾝﾃﾞｯｸｽ", {4, 110, 27, 8}},
          {IDC_CURRENT_INDEX, ControlKind::Static, "255", {31, 110, 14, 8}},
      },
      "MS Shell Dlg",
      9};
  return tpl;
}

}  // namespace

CEditColorDialogBar::CEditColorDialogBar() : CMainDialogBar(ColorTemplate(), IDD, Dock::Right) {}

CEditColorDialogBar::~CEditColorDialogBar() = default;

// Ties the four buttons to their members. The value labels and the two marks get no member here,
// so they are reached by id.
void CEditColorDialogBar::DoDataExchange(ui::DataExchange& dx) {
  CMainDialogBar::DoDataExchange(dx);
  Bind(IDC_FORE_COLOR, m_btnForeColor);
  Bind(IDC_BACK_COLOR, m_btnBackColor);
  Bind(ID_EDIT_SWAP_COLORS, m_btnSwap);
  Bind(IDC_CURRENT_COLOR, m_btnCurrentColor);
}

bool CEditColorDialogBar::OnInitDialog() {
  CMainDialogBar::OnInitDialog();
  // The maker of IDB_SWAP has to be registered by the time the swap button asks for its picture.
  // The edit tool pane makes the same call; a static inside the function lets the registration run
  // once only, whichever pane opens first.
  RegisterEditPanePictures();
  m_btnSwap.ApplyVisualStyle();
  // The template gives this button an empty text, so the picture is its only face.
  m_btnSwap.SetImage(IDB_SWAP);
  return true;
}

}  // namespace kelda
