// The template of the colour change dialog and the faces of its image buttons.
#include "imagecmd/ColorModifyDialog.h"

namespace kelda::colormodify {

using ui::ControlKind;

// Builds the layout afresh on each call and returns it by value, so a caller may change its copy.
// The numbers in each RECT are left, top, width and height, not two corners: the before pane
// starts at 7 and is 190 wide, so it ends at 197, and the after pane follows at 203 and ends at
// 393, leaving 7 units to the dialog's width of 400.
ui::DialogTemplate Template() {
  // Both colour lists are owner-drawn with rows of one fixed height, so the list paints no entry
  // itself and the owner has to draw each row. The before list adds extended selection, so several
  // rows can be marked at once; the after list takes one row at a time.
  constexpr uint32_t kList = ui::LBS_OWNERDRAWFIXED;
  ui::DialogTemplate t{kChange, "色の変更", 400, 270, {}};
  // The order of the entries matters, not just their positions. A label with an access key stands
  // directly before the control it names, as with the range label and its edit, because Windows
  // dialogs hand the key on to the next control. The access letters B, A, W, R, C, F, N, L and S
  // are all different; a new one must not repeat them.
  t.controls = {
      {kBeforeLabel, ControlKind::Static, "変更前のイメージ", RECT{7, 4, 100, 8}},
      {kBeforePane, ControlKind::Frame, "", RECT{7, 14, 190, 136}},
      {kAfterLabel, ControlKind::Static, "変更後のイメージ", RECT{203, 4, 100, 8}},
      {kAfterPane, ControlKind::Frame, "", RECT{203, 14, 190, 136}},
      {kFit, ControlKind::Push, "VIEWFIT", RECT{303, 2, 14, 11}},
      {kNormal, ControlKind::Push, "VIEWNORMAL", RECT{318, 2, 14, 11}},
      {kZoomIn, ControlKind::Push, "VIEWZOOMIN", RECT{333, 2, 14, 11}},
      {kZoomOut, ControlKind::Push, "VIEWZOOMOUT", RECT{348, 2, 14, 11}},
      {kRect, ControlKind::Push, "RECT", RECT{364, 2, 14, 11}},
      {kPolygon, ControlKind::Push, "POLYGON", RECT{379, 2, 14, 11}},
      {kPreviewLabel, ControlKind::Static, "イメージの更新", RECT{203, 156, 60, 8}},
      {kPreview, ControlKind::Push, "PREVIEW", RECT{265, 154, 20, 14}},
      {kAddLabel, ControlKind::Static, "追加", RECT{7, 156, 30, 8}},
      {kAddMode, ControlKind::Push, "SELECT", RECT{7, 166, 20, 14}},
      {kAddPalette, ControlKind::Push, "PALETTE", RECT{29, 166, 20, 14}},
      {kBeforeListLabel, ControlKind::Static, "変更前の色(&B):", RECT{55, 156, 80, 8}},
      {kBeforeList, ControlKind::ListBox, "", RECT{55, 166, 120, 60}, kList | ui::LBS_EXTENDEDSEL},
      {kDeleteBefore, ControlKind::Push, "DELETE", RECT{177, 166, 20, 14}},
      {kNewLabel, ControlKind::Static, "新しい色", RECT{7, 186, 40, 8}},
      {kNewMode, ControlKind::Push, "SELECT", RECT{7, 196, 20, 14}},
      {kNewPalette, ControlKind::Push, "PALETTE", RECT{29, 196, 20, 14}},
      {kAfterListLabel, ControlKind::Static, "変更後の色(&A):", RECT{203, 172, 80, 8}},
      {kAfterList, ControlKind::ListBox, "", RECT{203, 182, 120, 44}, kList},
      {kDeleteAfter, ControlKind::Push, "DELETE", RECT{325, 182, 20, 14}},
      {kRangeLabel, ControlKind::Static, "許容幅(&W):", RECT{7, 232, 40, 8}},
      {kRangeEdit, ControlKind::Edit, "0", RECT{49, 230, 24, 12}, ui::ES_NUMBER},
      {kRangeSlider, ControlKind::Slider, "", RECT{75, 230, 122, 12}},
      {kRangeAll, ControlKind::Check, "全ての色に適用(&R)", RECT{7, 246, 90, 10}},
      {kOtherColor, ControlKind::Check, "その他の色を変更する(&C)", RECT{203, 230, 100, 10}},
      {kOtherSwatch, ControlKind::Push, "", RECT{305, 229, 20, 12}},
      {kOutOfArea, ControlKind::Check, "範囲外を背景色で塗り潰す(&F)", RECT{203, 243, 120, 10}},
      {kNewWindow, ControlKind::Check, "新しいウィンドウで表示(&N)", RECT{203, 253, 120, 10}},
      {kLoad, ControlKind::Push, "読み込み(&L)...", RECT{347, 182, 46, 14}},
      {kSave, ControlKind::Push, "保存(&S)...", RECT{347, 198, 46, 14}},
      {kCurrentSwatch, ControlKind::Push, "", RECT{290, 154, 16, 14}},
      {kRedLabel, ControlKind::Static, "R", RECT{310, 157, 6, 8}},
      {kRedValue, ControlKind::Static, "255", RECT{317, 157, 14, 8}},
      {kGreenLabel, ControlKind::Static, "G", RECT{332, 157, 6, 8}},
      {kGreenValue, ControlKind::Static, "255", RECT{339, 157, 14, 8}},
      {kBlueLabel, ControlKind::Static, "B", RECT{354, 157, 6, 8}},
      {kBlueValue, ControlKind::Static, "255", RECT{361, 157, 14, 8}},
      {kIndexLabel, ControlKind::Static, "I", RECT{376, 157, 4, 8}},
      {kIndexValue, ControlKind::Static, "255", RECT{381, 157, 14, 8}},
      {ui::IDOK, ControlKind::DefPush, "OK", RECT{347, 216, 46, 14}},
      {ui::IDCANCEL, ControlKind::Push, "キャンセル", RECT{347, 232, 46, 14}},
  };
  return t;
}

}  // namespace kelda::colormodify
