/*
 * Builds and runs the page on which the tone, clean-up and colour settings of a scan are edited.
 * CScanSettings holds the values; UpdateControls shows the groups that fit m_nOutput and the
 * m_bHas flags, then DoDataExchange carries values between settings and controls. A slider move
 * goes through OnHScrollItem and typed text through the OnChange handlers, and both sides are kept
 * in step. Filling an edit from code can raise the same notification as typing, so updating_ is
 * set around such writes and the typing handlers return while it is set. Colour entries show one
 * channel at a time through the m_nShown members, while the arrays in the settings hold all three.
 * ValidateSettings makes the final check and returns FALSE at the first entry that must be
 * corrected.
 */
#include "scan/pages/ScanFilterDialog.h"

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "platform/ui/ControlItems.h"
#include "platform/ui/Prompter.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanImageDialog.h"

namespace scan {
namespace {

using ui::ControlKind;
using D = CScanFilterDialog;

constexpr uint32_t kMessageStyle = ui::MB_OK | ui::MB_ICONEXCLAMATION;
// Ids of entries in the string table. The texts of kIdsChannels and kIdsIntegerRange are used as
// printf formats: the first must take three ints, the second two. Changing their placeholders
// without changing the snprintf calls would break the output.
constexpr uint32_t kIdsChannels = 944;
constexpr uint32_t kIdsEnterInteger = 1119;
constexpr uint32_t kIdsIntegerRange = 1118;
constexpr uint32_t kIdsBlackBelowWhite = 1234;
// Inclusive limits of the speck size in pixels. TypedSpeckSize uses them to decide what is stored,
// and CheckSpeckSize uses them for the final check and for the numbers in its message.
constexpr int kSpeckMin = 1;
constexpr int kSpeckMax = 30;

// Returns its own string, so a c_str() taken from the result is valid only until the end of the
// full expression, unless the string is kept in a variable as SetChannelTexts does.
std::string Text(uint32_t id) { return std::string(ScanStrings().Get(id)); }

// One entry row: label, optional channel text, edit and slider, at row `row` of a column.
void AddEntry(ui::DialogTemplate& tpl, int row, uint32_t label, const char* text, uint32_t channels, uint32_t edit,
              uint32_t slider) {
  // Rows are 16 units apart and start at 7, so row 3 lies at y = 55 and row 4 at y = 71. The
  // SELECT buttons are placed by hand at these heights and must be moved along if the formula
  // changes.
  const int y = 7 + row * 16;
  tpl.controls.push_back({label, ControlKind::Static, text, {7, y + 2, 66, 8}});
  // An id of 0 means the row has no channel text. Only the colour rows pass one, for the text that
  // SetChannelTexts fills with the three channel values.
  if (channels) tpl.controls.push_back({channels, ControlKind::Static, "", {74, y + 2, 70, 8}});
  tpl.controls.push_back({edit, ControlKind::Edit, "", {146, y, 28, 12}});
  tpl.controls.push_back({slider, ControlKind::Slider, "", {176, y, 76, 14}});
}

// Lays out the controls of every output type in one template. Many rectangles overlap on purpose,
// because the Step methods later hide the groups that don't apply; a new control therefore also
// has to be put in the right ShowGroup call, or it will show through the others.
ui::DialogTemplate FilterTemplate() {
  ui::DialogTemplate tpl{D::IDD, "", 275, 249, {}};
  tpl.font = "MS Shell Dlg";
  // The groups share their places: only those of the output type are shown.
  AddEntry(tpl, 0, D::IDC_BRIGHTNESS_LABEL, "明るさ(&I):", 0, D::IDC_BRIGHTNESS, D::IDC_BRIGHTNESS_SLIDER);
  AddEntry(tpl, 1, D::IDC_CONTRAST_LABEL, "明るさ補正(&C):", 0, D::IDC_CONTRAST, D::IDC_CONTRAST_SLIDER);
  AddEntry(tpl, 2, D::IDC_THRESHOLD_LABEL, "境界調整(&J):", 0, D::IDC_THRESHOLD, D::IDC_THRESHOLD_SLIDER);
  AddEntry(tpl, 3, D::IDC_WHITE_LABEL, "白レベル(&W):", 0, D::IDC_WHITE, D::IDC_WHITE_SLIDER);
  AddEntry(tpl, 4, D::IDC_BLACK_LABEL, "黒レベル(&L):", 0, D::IDC_BLACK, D::IDC_BLACK_SLIDER);
  tpl.controls.push_back({D::IDC_HALFTONE_LABEL, ControlKind::Static, "ハーフトーン(&H):", {7, 105, 66, 8}});
  tpl.controls.push_back({D::IDC_HALFTONE, ControlKind::Combo, "", {74, 103, 100, 60}, ui::CBS_DROPDOWNLIST});
  AddEntry(tpl, 0, D::IDC_GRAY_GAMMA_LABEL, "ガンマ(&G):", 0, D::IDC_GRAY_GAMMA, D::IDC_GRAY_GAMMA_SLIDER);
  AddEntry(tpl, 1, D::IDC_GRAY_BRIGHTNESS_LABEL, "明るさ(&I):", 0, D::IDC_GRAY_BRIGHTNESS,
           D::IDC_GRAY_BRIGHTNESS_SLIDER);
  AddEntry(tpl, 2, D::IDC_GRAY_CONTRAST_LABEL, "コントラスト(&C):", 0, D::IDC_GRAY_CONTRAST,
           D::IDC_GRAY_CONTRAST_SLIDER);
  AddEntry(tpl, 3, D::IDC_GRAY_WHITE_LABEL, "白レベル(&W):", 0, D::IDC_GRAY_WHITE, D::IDC_GRAY_WHITE_SLIDER);
  // The caption is more than text: OnInitDialog reads it back and hands it to AutoLoad to find the
  // button's images. The same holds for the other three SELECT buttons.
  tpl.controls.push_back({D::IDC_GRAY_WHITE_SELECT, ControlKind::Push, "SELECT", {254, 55, 16, 14}});
  AddEntry(tpl, 4, D::IDC_GRAY_BLACK_LABEL, "黒レベル(&L):", 0, D::IDC_GRAY_BLACK, D::IDC_GRAY_BLACK_SLIDER);
  tpl.controls.push_back({D::IDC_GRAY_BLACK_SELECT, ControlKind::Push, "SELECT", {254, 71, 16, 14}});
  // WS_GROUP on the first radio starts the group. The order RGB, red, green, blue gives the index
  // 0 to 3 that the radio exchange and OnChannel work with, so the four buttons have to stay in
  // this order.
  tpl.controls.push_back({D::IDC_CHANNEL_RGB, ControlKind::Radio, "RGB", {7, 7, 40, 10}, ui::WS_GROUP});
  tpl.controls.push_back({D::IDC_CHANNEL_RED, ControlKind::Radio, "赤", {50, 7, 40, 10}});
  tpl.controls.push_back({D::IDC_CHANNEL_GREEN, ControlKind::Radio, "緑", {93, 7, 40, 10}});
  tpl.controls.push_back({D::IDC_CHANNEL_BLUE, ControlKind::Radio, "青", {136, 7, 40, 10}});
  AddEntry(tpl, 1, D::IDC_GAMMA_LABEL, "ガンマ(&G):", D::IDC_GAMMA_TEXT, D::IDC_GAMMA, D::IDC_GAMMA_SLIDER);
  AddEntry(tpl, 2, D::IDC_COLOR_BRIGHTNESS_LABEL, "明るさ(&I):", D::IDC_COLOR_BRIGHTNESS_TEXT,
           D::IDC_COLOR_BRIGHTNESS, D::IDC_COLOR_BRIGHTNESS_SLIDER);
  AddEntry(tpl, 3, D::IDC_COLOR_CONTRAST_LABEL, "コントラスト(&C):", D::IDC_COLOR_CONTRAST_TEXT,
           D::IDC_COLOR_CONTRAST, D::IDC_COLOR_CONTRAST_SLIDER);
  AddEntry(tpl, 4, D::IDC_WHITE_POINT_LABEL, "白ポイント(&W):", D::IDC_WHITE_POINT_TEXT, D::IDC_WHITE_POINT,
           D::IDC_WHITE_POINT_SLIDER);
  tpl.controls.push_back({D::IDC_WHITE_POINT_SELECT, ControlKind::Push, "SELECT", {254, 71, 16, 14}});
  AddEntry(tpl, 5, D::IDC_BLACK_POINT_LABEL, "黒ポイント(&L):", D::IDC_BLACK_POINT_TEXT, D::IDC_BLACK_POINT,
           D::IDC_BLACK_POINT_SLIDER);
  tpl.controls.push_back({D::IDC_BLACK_POINT_SELECT, ControlKind::Push, "SELECT", {254, 87, 16, 14}});
  // Balance, edge sharpening and the clean-up checks below the entries.
  tpl.controls.push_back({D::IDC_GRAY_BALANCE, ControlKind::Check, "グレーバランス", {7, 122, 100, 10}});
  tpl.controls.push_back({D::IDC_GRAY_GRAY_BALANCE, ControlKind::Check, "グレーバランス", {7, 122, 100, 10}});
  tpl.controls.push_back({D::IDC_GRAY_EDGE, ControlKind::Check, "境界強調(&E)", {110, 122, 100, 10}});
  tpl.controls.push_back({D::IDC_AUTO_DESKEW, ControlKind::Check, "自動傾き補正(&U)", {7, 138, 100, 10}});
  tpl.controls.push_back({D::IDC_GRAY_AUTO_DESKEW, ControlKind::Check, "自動傾き補正(&U)", {7, 138, 100, 10}});
  tpl.controls.push_back({D::IDC_COLOR_AUTO_DESKEW, ControlKind::Check, "自動傾き補正(&U)", {7, 138, 100, 10}});
  // The bilevel, gray and colour outputs each have their own despeckle controls and settings, but
  // all three sets are placed at the same spot, since at most one set is visible at a time.
  const struct {
    uint32_t check, label, edit, unit;
  } specks[] = {{D::IDC_AUTO_DESPECKLE, D::IDC_SPECK_LABEL, D::IDC_SPECK_SIZE, D::IDC_SPECK_UNIT},
                {D::IDC_GRAY_AUTO_DESPECKLE, D::IDC_GRAY_SPECK_LABEL, D::IDC_GRAY_SPECK_SIZE, D::IDC_GRAY_SPECK_UNIT},
                {D::IDC_COLOR_AUTO_DESPECKLE, D::IDC_COLOR_SPECK_LABEL, D::IDC_COLOR_SPECK_SIZE,
                 D::IDC_COLOR_SPECK_UNIT}};
  for (const auto& g : specks) {
    tpl.controls.push_back({g.check, ControlKind::Check, "自動ゴミ取り(&D)", {7, 154, 100, 10}});
    tpl.controls.push_back({g.label, ControlKind::Static, "ゴミのサイズ(&Z):", {110, 155, 66, 8}});
    tpl.controls.push_back({g.edit, ControlKind::Edit, "", {178, 153, 28, 12}});
    tpl.controls.push_back({g.unit, ControlKind::Static, "ピクセル", {210, 155, 40, 8}});
  }
  // The colour options below the colour entries.
  tpl.controls.push_back({D::IDC_METHOD_LABEL, ControlKind::Static, "減色方法(&M):", {7, 107, 50, 8}});
  tpl.controls.push_back({D::IDC_METHOD, ControlKind::Combo, "", {58, 105, 80, 60}, ui::CBS_DROPDOWNLIST});
  tpl.controls.push_back({D::IDC_COLORS_LABEL, ControlKind::Static, "色数(&U):", {145, 107, 40, 8}});
  // The one combo here without CBS_DROPDOWNLIST, since a number can also be typed into it. The
  // command map handles CBN_EDITCHANGE for it, a notification that a plain drop-down list does not
  // send.
  tpl.controls.push_back({D::IDC_COLORS, ControlKind::Combo, "", {186, 105, 50, 80}});
  tpl.controls.push_back({D::IDC_PALETTE_LABEL, ControlKind::Static, "パレット名(&P):", {7, 107, 50, 8}});
  tpl.controls.push_back({D::IDC_PALETTE, ControlKind::Combo, "", {58, 105, 120, 80}, ui::CBS_DROPDOWNLIST});
  tpl.controls.push_back({D::IDC_PALETTE_EDIT, ControlKind::Push, "編集(&D)...", {182, 104, 50, 14}});
  tpl.controls.push_back({D::IDC_PALETTE_SAVE, ControlKind::Check, "スキャン後にパレットを保存(&V)", {7, 122, 130, 10}});
  tpl.controls.push_back({D::IDC_SAVE_NAME_LABEL, ControlKind::Static, "パレット名(&N):", {140, 123, 50, 8}});
  tpl.controls.push_back({D::IDC_SAVE_NAME, ControlKind::Edit, "", {192, 121, 76, 12}});
  tpl.controls.push_back({D::IDC_COLOR_MODIFY, ControlKind::Check, "スキャン後に色を変更する(&Y)", {7, 170, 130, 10}});
  tpl.controls.push_back({D::IDC_SPECIFY_MODIFY, ControlKind::Check, "色の変更をファイルで指定する(&S)", {14, 184, 140, 10}});
  tpl.controls.push_back({D::IDC_MODIFY_FILE_LABEL, ControlKind::Static, "ファイル名(&A):", {156, 185, 44, 8}});
  tpl.controls.push_back({D::IDC_MODIFY_FILE, ControlKind::Combo, "", {200, 183, 68, 80}, ui::CBS_DROPDOWNLIST});
  tpl.controls.push_back({D::IDC_EXPRESS, ControlKind::Check, "エクスプレス(&X)", {7, 138, 80, 10}});
  tpl.controls.push_back({D::IDC_COLOR_EDGE, ControlKind::Check, "境界強調(&E)", {110, 138, 80, 10}});
  tpl.controls.push_back({D::IDC_MOIRE, ControlKind::Check, "モアレ軽減(&O)", {7, 198, 80, 10}});
  // Each filter is placed from its x: the edit lies 62 units to the right and the slider 84. For
  // the fold strength at x = 140 this gives an edit at 202 and a slider from 224 to 268, just
  // inside the dialog width of 275.
  const struct {
    uint32_t label;
    const char* text;
    uint32_t edit, slider;
    int x, y;
  } filters[] = {{D::IDC_MOIRE_RADIUS_LABEL, "モアレ除去の半径:", D::IDC_MOIRE_RADIUS, D::IDC_MOIRE_RADIUS_SLIDER, 90, 198},
                 {D::IDC_MOIRE_STRENGTH_LABEL, "モアレ除去の強さ:", D::IDC_MOIRE_STRENGTH, D::IDC_MOIRE_STRENGTH_SLIDER,
                  90, 212},
                 {D::IDC_FOLD_THRESHOLD_LABEL, "折り目軽減のしきい値:", D::IDC_FOLD_THRESHOLD,
                  D::IDC_FOLD_THRESHOLD_SLIDER, 7, 226},
                 {D::IDC_FOLD_STRENGTH_LABEL, "折り目軽減の強さ:", D::IDC_FOLD_STRENGTH, D::IDC_FOLD_STRENGTH_SLIDER,
                  140, 226}};
  for (const auto& f : filters) {
    tpl.controls.push_back({f.label, ControlKind::Static, f.text, {f.x, f.y + 1, 60, 8}});
    tpl.controls.push_back({f.edit, ControlKind::Edit, "", {f.x + 62, f.y, 20, 12}});
    tpl.controls.push_back({f.slider, ControlKind::Slider, "", {f.x + 84, f.y, 44, 12}});
  }
  tpl.controls.push_back({D::IDC_COLOR_SPACE_LABEL, ControlKind::Static, "色空間", {200, 139, 30, 8}});
  tpl.controls.push_back({D::IDC_COLOR_SPACE, ControlKind::Combo, "", {230, 137, 40, 40}, ui::CBS_DROPDOWNLIST});
  // Starts disabled. EnableRockerMode makes it usable, and EnableControls(TRUE) takes that back.
  tpl.controls.push_back(
      {D::IDC_ROCKER, ControlKind::Check, "ロッカーモード(&R)", {7, 230, 120, 10}, ui::WS_DISABLED});
  return tpl;
}

// Both ends belong to the range.
bool Within(int v, const ValueRange& r) { return v >= r.m_nMin && v <= r.m_nMax; }

// The tone groups that stay usable while a prescan runs.
bool IsLiveToneControl(uint32_t id) {
  // Both ends of each pair are included. The ids are written as numbers, so renumbering controls
  // in the header means going through this table too. The single ids 5661, 5665 and 5686 fall
  // between neighbouring ranges and are therefore not live.
  const std::pair<uint32_t, uint32_t> ranges[] = {{5640, 5648}, {5715, 5720}, {5649, 5660},
                                                  {5662, 5664}, {5666, 5685}, {5687, 5690}};
  for (const auto& r : ranges)
    if (id >= r.first && id <= r.second) return true;
  return false;
}

// The models whose bilevel output has no automatic deskew.
bool LacksBilevelDeskew(int model) { return (model >= 41 && model <= 45) || model == 47 ||
                                             (model >= 58 && model <= 60); }

}  // namespace

CScanFilterDialog::CScanFilterDialog() : CScanPage(FilterTemplate()) {}

// Signs, blanks and separators fail, so "-5" is rejected while "012" passes. Empty text passes as
// well, because the loop never runs, so callers have to test for it before they convert. The cast
// to unsigned char is needed because isdigit is undefined for negative char values, which bytes of
// Japanese text can have.
bool CScanFilterDialog::AllDigits(const std::string& text) {
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Extends the map of the base page with this page's handlers. The map is a function-local static,
// built on the first call and shared by all instances, so it may hold member pointers but nothing
// that belongs to one dialog. OnNotifyRange is also used for single ids, because its handlers
// receive the id and can serve several controls. A range that spans two checks can cover other ids
// too; OnToggle ignores those it doesn't know.
const ui::CommandMap& CScanFilterDialog::Commands() const {
  static const ui::CommandMap map(
      CScanPage::Commands(),
      {
          ui::OnNotify(IDC_HALFTONE, ui::CBN_SELCHANGE, &D::OnSelChangeHalftone),
          ui::OnNotifyRange(IDC_CHANNEL_RGB, IDC_CHANNEL_BLUE, ui::BN_CLICKED, &D::OnChannel),
          ui::OnNotifyRange(IDC_BRIGHTNESS, IDC_BRIGHTNESS, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_CONTRAST, IDC_CONTRAST, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_THRESHOLD, IDC_THRESHOLD, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_WHITE, IDC_WHITE, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_BLACK, IDC_BLACK, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_GRAY_BRIGHTNESS, IDC_GRAY_BRIGHTNESS, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_GRAY_CONTRAST, IDC_GRAY_CONTRAST, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_GRAY_WHITE, IDC_GRAY_WHITE, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_GRAY_BLACK, IDC_GRAY_BLACK, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotify(IDC_GRAY_GAMMA, ui::EN_CHANGE, &D::OnChangeGrayGamma),
          ui::OnNotifyRange(IDC_GAMMA, IDC_GAMMA, ui::EN_CHANGE, &D::OnChangeColor),
          ui::OnNotifyRange(IDC_COLOR_BRIGHTNESS, IDC_COLOR_BRIGHTNESS, ui::EN_CHANGE, &D::OnChangeColor),
          ui::OnNotifyRange(IDC_COLOR_CONTRAST, IDC_COLOR_CONTRAST, ui::EN_CHANGE, &D::OnChangeColor),
          ui::OnNotifyRange(IDC_WHITE_POINT, IDC_WHITE_POINT, ui::EN_CHANGE, &D::OnChangeColor),
          ui::OnNotifyRange(IDC_BLACK_POINT, IDC_BLACK_POINT, ui::EN_CHANGE, &D::OnChangeColor),
          ui::OnNotifyRange(IDC_GRAY_WHITE_SELECT, IDC_GRAY_WHITE_SELECT, ui::BN_CLICKED, &D::OnPick),
          ui::OnNotifyRange(IDC_GRAY_BLACK_SELECT, IDC_GRAY_BLACK_SELECT, ui::BN_CLICKED, &D::OnPick),
          ui::OnNotifyRange(IDC_WHITE_POINT_SELECT, IDC_WHITE_POINT_SELECT, ui::BN_CLICKED, &D::OnPick),
          ui::OnNotifyRange(IDC_BLACK_POINT_SELECT, IDC_BLACK_POINT_SELECT, ui::BN_CLICKED, &D::OnPick),
          ui::OnNotify(IDC_ROCKER, ui::BN_CLICKED, &D::OnRocker),
          ui::OnNotifyRange(IDC_GRAY_BALANCE, IDC_GRAY_GRAY_BALANCE, ui::BN_CLICKED, &D::OnToggle),
          ui::OnNotifyRange(IDC_GRAY_EDGE, IDC_GRAY_EDGE, ui::BN_CLICKED, &D::OnToggle),
          ui::OnNotifyRange(IDC_AUTO_DESKEW, IDC_AUTO_DESKEW, ui::BN_CLICKED, &D::OnToggle),
          ui::OnNotifyRange(IDC_GRAY_AUTO_DESKEW, IDC_COLOR_AUTO_DESKEW, ui::BN_CLICKED, &D::OnToggle),
          ui::OnNotifyRange(IDC_AUTO_DESPECKLE, IDC_AUTO_DESPECKLE, ui::BN_CLICKED, &D::OnDespeckle),
          ui::OnNotifyRange(IDC_GRAY_AUTO_DESPECKLE, IDC_GRAY_AUTO_DESPECKLE, ui::BN_CLICKED, &D::OnDespeckle),
          ui::OnNotifyRange(IDC_COLOR_AUTO_DESPECKLE, IDC_COLOR_AUTO_DESPECKLE, ui::BN_CLICKED, &D::OnDespeckle),
          ui::OnNotifyRange(IDC_SPECK_SIZE, IDC_SPECK_SIZE, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_GRAY_SPECK_SIZE, IDC_GRAY_SPECK_SIZE, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotifyRange(IDC_COLOR_SPECK_SIZE, IDC_COLOR_SPECK_SIZE, ui::EN_CHANGE, &D::OnChangeTyped),
          ui::OnNotify(IDC_METHOD, ui::CBN_SELCHANGE, &D::OnSelChangeMethod),
          ui::OnNotify(IDC_COLORS, ui::CBN_SELCHANGE, &D::OnSelChangeColors),
          ui::OnNotify(IDC_COLORS, ui::CBN_EDITCHANGE, &D::OnEditChangeColors),
          ui::OnNotify(IDC_PALETTE, ui::CBN_SELCHANGE, &D::OnSelChangePalette),
          ui::OnNotify(IDC_PALETTE_EDIT, ui::BN_CLICKED, &D::OnEditPalette),
          ui::OnNotify(IDC_PALETTE_SAVE, ui::BN_CLICKED, &D::OnPaletteSave),
          ui::OnNotify(IDC_SAVE_NAME, ui::EN_CHANGE, &D::OnChangeSaveName),
          ui::OnNotify(IDC_COLOR_MODIFY, ui::BN_CLICKED, &D::OnColorModify),
          ui::OnNotify(IDC_SPECIFY_MODIFY, ui::BN_CLICKED, &D::OnSpecifyModify),
          ui::OnNotify(IDC_MODIFY_FILE, ui::CBN_SELCHANGE, &D::OnSelChangeModifyFile),
          ui::OnNotify(IDC_MOIRE, ui::BN_CLICKED, &D::OnMoire),
          ui::OnNotifyRange(IDC_MOIRE_RADIUS, IDC_MOIRE_RADIUS, ui::EN_CHANGE, &D::OnChangeFilterValue),
          ui::OnNotifyRange(IDC_MOIRE_STRENGTH, IDC_MOIRE_STRENGTH, ui::EN_CHANGE, &D::OnChangeFilterValue),
          ui::OnNotifyRange(IDC_FOLD_THRESHOLD, IDC_FOLD_THRESHOLD, ui::EN_CHANGE, &D::OnChangeFilterValue),
          ui::OnNotifyRange(IDC_FOLD_STRENGTH, IDC_FOLD_STRENGTH, ui::EN_CHANGE, &D::OnChangeFilterValue),
          ui::OnNotify(IDC_COLOR_SPACE, ui::CBN_SELCHANGE, &D::OnSelChangeColorSpace),
          ui::OnNotifyRange(IDC_EXPRESS, IDC_EXPRESS, ui::BN_CLICKED, &D::OnColorToggle),
          ui::OnNotifyRange(IDC_COLOR_EDGE, IDC_COLOR_EDGE, ui::BN_CLICKED, &D::OnColorToggle),
      });
  return map;
}

// Needs m_pSettings to be set, as it is dereferenced without a test. The ranges of the sliders are
// set before UpdateControls runs, because that call positions the sliders within them.
bool CScanFilterDialog::OnInitDialog() {
  CScanSettings& s = *m_pSettings;
  // Starts on the RGB choice and fills the m_nShown members first, since an exchange towards the
  // controls copies them into the colour edits.
  if (s.m_bHasColorAdjust) {
    m_nColorChannel = 0;
    LoadShownValues();
  }
  // The typing handlers must stay quiet while the base class sets up the controls; otherwise first
  // fills could be taken for user input and set m_bAdjustChanged.
  updating_ = true;
  Dialog::OnInitDialog();
  updating_ = false;
  // Without rocker mode the check is hidden as well as disabled, so it can't be reached by
  // keyboard either.
  if (!s.m_bHasRockerMode) {
    EnableItem(IDC_ROCKER, false);
    ShowItem(IDC_ROCKER, false);
  }
  struct SliderRow {
    BOOL has;
    uint32_t id;
    const ValueRange& range;
  };
  const SliderRow sliders[] = {
      {s.m_bHasBrightness2, IDC_BRIGHTNESS_SLIDER, s.m_rangeBrightness},
      {s.m_bHasBrightnessCorrection, IDC_CONTRAST_SLIDER, s.m_rangeContrast},
      {s.m_bHasBoundaryAdjust, IDC_THRESHOLD_SLIDER, s.m_rangeThreshold},
      {s.m_bHasLevels, IDC_WHITE_SLIDER, s.m_rangeWhiteLevel},
      {s.m_bHasLevels, IDC_BLACK_SLIDER, s.m_rangeBlackLevel},
      {s.m_bHasGrayAdjust, IDC_GRAY_GAMMA_SLIDER, s.m_rangeGrayGamma},
      {s.m_bHasGrayAdjust, IDC_GRAY_BRIGHTNESS_SLIDER, s.m_rangeGrayBrightness},
      {s.m_bHasGrayAdjust, IDC_GRAY_CONTRAST_SLIDER, s.m_rangeGrayContrast},
      {s.m_bHasGrayAdjust, IDC_GRAY_WHITE_SLIDER, s.m_rangeGrayWhiteLevel},
      {s.m_bHasGrayAdjust, IDC_GRAY_BLACK_SLIDER, s.m_rangeGrayBlackLevel},
      {s.m_bHasColorAdjust, IDC_GAMMA_SLIDER, s.m_rangeColorGamma},
      {s.m_bHasColorAdjust, IDC_COLOR_BRIGHTNESS_SLIDER, s.m_rangeColorBrightness},
      {s.m_bHasColorAdjust, IDC_COLOR_CONTRAST_SLIDER, s.m_rangeColorContrast},
      {s.m_bHasColorAdjust, IDC_WHITE_POINT_SLIDER, s.m_rangeWhitePoint},
      {s.m_bHasColorAdjust, IDC_BLACK_POINT_SLIDER, s.m_rangeBlackPoint},
  };
  for (const SliderRow& r : sliders) {
    // A range is applied only where the matching capability flag is set. Both level sliders hang
    // on m_bHasLevels, and the five gray and five colour sliders on one flag each.
    if (!r.has) continue;
    SetItemRange(r.id, r.range.m_nMin, r.range.m_nMax);
    ui::SetSliderSteps(*this, r.id, 1, 1, 1);
  }
  Bind(IDC_GRAY_WHITE_SELECT, m_btnGrayWhite);
  Bind(IDC_GRAY_BLACK_SELECT, m_btnGrayBlack);
  Bind(IDC_WHITE_POINT_SELECT, m_btnWhitePoint);
  Bind(IDC_BLACK_POINT_SELECT, m_btnBlackPoint);
  const std::pair<uint32_t, kelda::CImageButton*> pickButtons[] = {{IDC_GRAY_WHITE_SELECT, &m_btnGrayWhite},
                                                                    {IDC_GRAY_BLACK_SELECT, &m_btnGrayBlack},
                                                                    {IDC_WHITE_POINT_SELECT, &m_btnWhitePoint},
                                                                    {IDC_BLACK_POINT_SELECT, &m_btnBlackPoint}};
  // The caption is passed as the name to load by, so the loop depends on the SELECT texts given in
  // FilterTemplate.
  for (const auto& [id, button] : pickButtons) button->AutoLoad(GetItemText(id));
  UpdateControls();
  return true;
}

// Runs in both directions: UpdateData(false) fills the controls and UpdateData(true) reads them.
// Entries without their capability flag are left out, so their stored values are neither shown nor
// held against a range.
void CScanFilterDialog::DoDataExchange(ui::DataExchange& dx) {
  CScanSettings& s = *m_pSettings;
  // The range check has to follow the transfer, because when reading it judges the value that has
  // just arrived from the edit.
  auto entry = [&](uint32_t id, int& value, const ValueRange& r) {
    dx.Text(id, value);
    dx.Range(id, value, r.m_nMin, r.m_nMax);
  };
  if (s.m_bHasBrightness2) entry(IDC_BRIGHTNESS, s.m_nBrightness, s.m_rangeBrightness);
  if (s.m_bHasBrightnessCorrection) entry(IDC_CONTRAST, s.m_nContrast, s.m_rangeContrast);
  if (s.m_bHasBoundaryAdjust) entry(IDC_THRESHOLD, s.m_nThreshold, s.m_rangeThreshold);
  if (s.m_bHasLevels) {
    entry(IDC_WHITE, s.m_nWhiteLevel, s.m_rangeWhiteLevel);
    entry(IDC_BLACK, s.m_nBlackLevel, s.m_rangeBlackLevel);
  }
  if (s.m_bHasGrayBalance) dx.Check(IDC_GRAY_BALANCE, s.m_bGrayBalance);
  if (s.m_bHasGrayAdjust) {
    entry(IDC_GRAY_GAMMA, s.m_nGrayGamma, s.m_rangeGrayGamma);
    entry(IDC_GRAY_BRIGHTNESS, s.m_nGrayBrightness, s.m_rangeGrayBrightness);
    entry(IDC_GRAY_CONTRAST, s.m_nGrayContrast, s.m_rangeGrayContrast);
    entry(IDC_GRAY_WHITE, s.m_nGrayWhiteLevel, s.m_rangeGrayWhiteLevel);
    entry(IDC_GRAY_BLACK, s.m_nGrayBlackLevel, s.m_rangeGrayBlackLevel);
    if (s.m_bHasGrayGrayBalance) dx.Check(IDC_GRAY_GRAY_BALANCE, s.m_bGrayGrayBalance);
  }
  if (s.m_bHasColorAdjust) {
    dx.Radio(IDC_CHANNEL_RGB, m_nColorChannel);
    // The colour edits exchange with the m_nShown members and not with the channel arrays. Reading
    // the page therefore doesn't write the arrays; OnChangeColor, OnHScrollItem and SetPickedLevel
    // do that, since a value may belong to one channel or to all three.
    entry(IDC_GAMMA, m_nShownGamma, s.m_rangeColorGamma);
    entry(IDC_COLOR_BRIGHTNESS, m_nShownBrightness, s.m_rangeColorBrightness);
    entry(IDC_COLOR_CONTRAST, m_nShownContrast, s.m_rangeColorContrast);
    entry(IDC_WHITE_POINT, m_nShownWhitePoint, s.m_rangeWhitePoint);
    entry(IDC_BLACK_POINT, m_nShownBlackPoint, s.m_rangeBlackPoint);
  }
  // The clean-up checks; the speck sizes are read by their own handlers.
  dx.Check(IDC_AUTO_DESKEW, s.m_bAutoDeskew);
  dx.Check(IDC_AUTO_DESPECKLE, s.m_bAutoDespeckle);
  if (s.m_bHasGrayAdjust) {
    dx.Check(IDC_GRAY_EDGE, s.m_bGrayEdgeSharpening);
    dx.Check(IDC_GRAY_AUTO_DESKEW, s.m_bGrayAutoDeskew);
    dx.Check(IDC_GRAY_AUTO_DESPECKLE, s.m_bGrayAutoDespeckle);
  }
  if (s.m_bHasColorAdjust) {
    dx.Check(IDC_PALETTE_SAVE, s.m_bPaletteSave);
    dx.Text(IDC_SAVE_NAME, m_strPaletteName);
    dx.Check(IDC_COLOR_MODIFY, s.m_bColorModify);
    dx.Check(IDC_SPECIFY_MODIFY, s.m_bSpecifyModifyFile);
    dx.Check(IDC_EXPRESS, s.m_bExpress);
    dx.Check(IDC_COLOR_EDGE, s.m_bColorEdgeSharpening);
    entry(IDC_MOIRE_RADIUS, s.m_nColorMoireRadius, s.m_rangeMoireRadius);
    entry(IDC_MOIRE_STRENGTH, s.m_nColorMoireThreshold, s.m_rangeMoireThreshold);
    dx.Check(IDC_MOIRE, s.m_bColorMoireReduction);
    entry(IDC_FOLD_THRESHOLD, s.m_nColorFoldReduceThreshold, s.m_rangeFoldThreshold);
    entry(IDC_FOLD_STRENGTH, s.m_nColorFoldReduceStrength, s.m_rangeFoldStrength);
    dx.Check(IDC_COLOR_AUTO_DESKEW, s.m_bColorAutoDeskew);
    dx.Check(IDC_COLOR_AUTO_DESPECKLE, s.m_bColorAutoDespeckle);
  }
}

// Does nothing before settings and window exist. The order matters: BilevelStep hides the
// brightness row for every output but 0, and HalftoneStep shows it again for output 1. The steps
// may also change values, such as an unknown halftone type or the shown colour values, so
// UpdateData(false) comes last to put the final state into the edits.
void CScanFilterDialog::UpdateControls() {
  if (!m_pSettings || !IsCreated()) return;
  updating_ = true;
  BilevelStep();
  HalftoneStep();
  GrayStep();
  ColorStep();
  UpdateData(false);
  updating_ = false;
}

void CScanFilterDialog::BilevelStep() {
  CScanSettings& s = *m_pSettings;
  const bool bilevel = s.m_nOutput == 0;
  // Outputs 0 and 1 share the white and black levels, the deskew and despeckle checks and the gray
  // balance, while the contrast and threshold rows are for output 0 alone.
  const bool levelsOutput = s.m_nOutput == 0 || s.m_nOutput == 1;
  ShowGroup({IDC_BRIGHTNESS_LABEL, IDC_BRIGHTNESS, IDC_BRIGHTNESS_SLIDER}, bilevel && s.m_bHasBrightness2);
  ShowGroup({IDC_CONTRAST_LABEL, IDC_CONTRAST, IDC_CONTRAST_SLIDER}, bilevel && s.m_bHasBrightnessCorrection);
  ShowGroup({IDC_THRESHOLD_LABEL, IDC_THRESHOLD, IDC_THRESHOLD_SLIDER}, bilevel && s.m_bHasBoundaryAdjust);
  // Positions are set whenever the capability is there, even if the row is hidden. OnHScrollItem
  // reads back all sliders by the same flags, so a hidden slider left at an old position would
  // overwrite its setting on the next move of another one.
  if (s.m_bHasBrightness2) SetItemPos(IDC_BRIGHTNESS_SLIDER, s.m_nBrightness);
  if (s.m_bHasBrightnessCorrection) SetItemPos(IDC_CONTRAST_SLIDER, s.m_nContrast);
  if (s.m_bHasBoundaryAdjust) SetItemPos(IDC_THRESHOLD_SLIDER, s.m_nThreshold);
  ShowGroup({IDC_WHITE_LABEL, IDC_WHITE, IDC_WHITE_SLIDER, IDC_BLACK_LABEL, IDC_BLACK, IDC_BLACK_SLIDER},
        levelsOutput && s.m_bHasLevels);
  if (s.m_bHasLevels) {
    SetItemPos(IDC_WHITE_SLIDER, s.m_nWhiteLevel);
    SetItemPos(IDC_BLACK_SLIDER, s.m_nBlackLevel);
  }
  // Models 41 to 45, 47 and 58 to 60 don't get this check; model 46, for example, still does.
  ShowGroup({IDC_AUTO_DESKEW}, levelsOutput && !LacksBilevelDeskew(m_nModel));
  ShowGroup({IDC_AUTO_DESPECKLE, IDC_SPECK_LABEL, IDC_SPECK_SIZE, IDC_SPECK_UNIT}, levelsOutput);
  if (levelsOutput)
    RefreshSpeckSize(s.m_bAutoDespeckle, s.m_nAutoDespeckleSize, IDC_SPECK_LABEL, IDC_SPECK_SIZE, IDC_SPECK_UNIT);
  ShowGroup({IDC_GRAY_BALANCE}, levelsOutput && s.m_bHasGrayBalance);
}

void CScanFilterDialog::HalftoneStep() {
  CScanSettings& s = *m_pSettings;
  const bool show = s.m_nOutput == 1 && s.m_bHasHalftoneType;
  ShowGroup({IDC_HALFTONE_LABEL, IDC_HALFTONE}, show);
  if (!show) return;
  // The list is rebuilt on each update, so it is emptied first; otherwise the four entries would
  // be added again every time.
  ResetItemContent(IDC_HALFTONE);
  int selected = -1;
  for (int i = 0; i < 4; ++i) {
    // The names are entries 256 to 259 of the string table. Each item carries its halftone type as
    // data, so the handlers read the type from the item and don't depend on its position in the
    // list.
    AddItemString(IDC_HALFTONE, Text(256 + i));
    SetItemData(IDC_HALFTONE, i, kFirstHalftone + i);
    if (s.m_nHalftoneType == kFirstHalftone + i) selected = i;
  }
  // A stored type outside the four known ones is replaced by the first in the settings too, so
  // that the selection and the value used for the scan agree.
  if (selected < 0) {
    s.m_nHalftoneType = kFirstHalftone;
    selected = 0;
  }
  SetItemSel(IDC_HALFTONE, selected);
  // Halftone output also uses the brightness row, which BilevelStep has just hidden because the
  // output is not 0.
  if (s.m_bHasBrightness2) {
    ShowGroup({IDC_BRIGHTNESS_LABEL, IDC_BRIGHTNESS, IDC_BRIGHTNESS_SLIDER}, true);
    SetItemPos(IDC_BRIGHTNESS_SLIDER, s.m_nBrightness);
  }
}

void CScanFilterDialog::GrayStep() {
  CScanSettings& s = *m_pSettings;
  // Both conditions are needed: output 2 without gray adjustment leaves the whole group hidden,
  // and then the slider positions are not touched either.
  const bool gray = s.m_nOutput == 2 && s.m_bHasGrayAdjust;
  ShowGroup({IDC_GRAY_GAMMA_LABEL, IDC_GRAY_GAMMA, IDC_GRAY_GAMMA_SLIDER, IDC_GRAY_BRIGHTNESS_LABEL, IDC_GRAY_BRIGHTNESS,
         IDC_GRAY_BRIGHTNESS_SLIDER, IDC_GRAY_CONTRAST_LABEL, IDC_GRAY_CONTRAST, IDC_GRAY_CONTRAST_SLIDER,
         IDC_GRAY_WHITE_LABEL, IDC_GRAY_WHITE, IDC_GRAY_WHITE_SLIDER, IDC_GRAY_WHITE_SELECT, IDC_GRAY_BLACK_LABEL,
         IDC_GRAY_BLACK, IDC_GRAY_BLACK_SLIDER, IDC_GRAY_BLACK_SELECT, IDC_GRAY_EDGE},
        gray);
  ShowGroup({IDC_GRAY_AUTO_DESKEW}, gray && s.m_bHasGrayAutoDeskew);
  ShowGroup({IDC_GRAY_AUTO_DESPECKLE, IDC_GRAY_SPECK_LABEL, IDC_GRAY_SPECK_SIZE, IDC_GRAY_SPECK_UNIT},
        gray && s.m_bHasGrayAutoDespeckle);
  ShowGroup({IDC_GRAY_GRAY_BALANCE}, gray && s.m_bHasGrayGrayBalance);
  if (!gray) return;
  SetItemPos(IDC_GRAY_GAMMA_SLIDER, s.m_nGrayGamma);
  SetItemPos(IDC_GRAY_BRIGHTNESS_SLIDER, s.m_nGrayBrightness);
  SetItemPos(IDC_GRAY_CONTRAST_SLIDER, s.m_nGrayContrast);
  SetItemPos(IDC_GRAY_WHITE_SLIDER, s.m_nGrayWhiteLevel);
  SetItemPos(IDC_GRAY_BLACK_SLIDER, s.m_nGrayBlackLevel);
  if (s.m_bHasGrayAutoDespeckle)
    RefreshSpeckSize(s.m_bGrayAutoDespeckle, s.m_nGrayAutoDespeckleSize, IDC_GRAY_SPECK_LABEL, IDC_GRAY_SPECK_SIZE,
                     IDC_GRAY_SPECK_UNIT);
}

void CScanFilterDialog::ColorStep() {
  CScanSettings& s = *m_pSettings;
  // Outputs 3 to 6 are the colour types and share one set of controls.
  const bool color = s.m_nOutput >= 3 && s.m_nOutput <= 6 && s.m_bHasColorAdjust;
  // Walks over the ids themselves, so everything from the channel radios to the last SELECT button
  // must be numbered without a break in meaning: a foreign control given an id in between would be
  // shown and hidden along with the colour group.
  for (uint32_t id = IDC_CHANNEL_RGB; id <= IDC_BLACK_POINT_SELECT; ++id) ShowGroup({id}, color);
  ShowGroup({IDC_COLOR_AUTO_DESKEW}, color && s.m_bHasColorAutoDeskew);
  ShowGroup({IDC_COLOR_AUTO_DESPECKLE, IDC_COLOR_SPECK_LABEL, IDC_COLOR_SPECK_SIZE, IDC_COLOR_SPECK_UNIT},
        color && s.m_bHasColorAutoDespeckle);
  if (!color) {
    HideColorOptions();
    return;
  }
  ColorOptionsBefore();
  SetChannelTexts();
  // Must come before the slider positions, which are taken from the m_nShown members. With RGB
  // chosen this loads the first channel.
  LoadShownValues();
  SetItemPos(IDC_GAMMA_SLIDER, m_nShownGamma);
  SetItemPos(IDC_COLOR_BRIGHTNESS_SLIDER, m_nShownBrightness);
  SetItemPos(IDC_COLOR_CONTRAST_SLIDER, m_nShownContrast);
  SetItemPos(IDC_WHITE_POINT_SLIDER, m_nShownWhitePoint);
  SetItemPos(IDC_BLACK_POINT_SLIDER, m_nShownBlackPoint);
  if (s.m_bHasColorAutoDespeckle)
    RefreshSpeckSize(s.m_bColorAutoDespeckle, s.m_nColorAutoDespeckleSize, IDC_COLOR_SPECK_LABEL,
                     IDC_COLOR_SPECK_SIZE, IDC_COLOR_SPECK_UNIT);
  ColorOptionsAfter();
}

void CScanFilterDialog::SetChannelTexts() {
  CScanSettings& s = *m_pSettings;
  const std::pair<uint32_t, const int*> rows[] = {{IDC_GAMMA_TEXT, s.m_anColorGamma},
                                                  {IDC_COLOR_BRIGHTNESS_TEXT, s.m_anColorBrightness},
                                                  {IDC_COLOR_CONTRAST_TEXT, s.m_anColorContrast},
                                                  {IDC_WHITE_POINT_TEXT, s.m_anWhitePoint},
                                                  {IDC_BLACK_POINT_TEXT, s.m_anBlackPoint}};
  // Fetched once and used for all five rows. Each row's array supplies the three numbers, so
  // channels set to 10, 20 and 30 appear side by side even while the edit shows only one of them.
  // A text longer than the buffer is cut off by snprintf.
  const std::string format = Text(kIdsChannels);
  for (const auto& r : rows) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format.c_str(), r.second[0], r.second[1], r.second[2]);
    SetItemText(r.first, buf);
  }
}

void CScanFilterDialog::LoadShownValues() {
  CScanSettings& s = *m_pSettings;
  // Radio 1 to 3 maps to array index 0 to 2. RGB, which is 0, and any value outside the range fall
  // back to index 0, so the red value is shown for all channels.
  const int i = m_nColorChannel >= 1 && m_nColorChannel <= 3 ? m_nColorChannel - 1 : 0;
  m_nShownGamma = s.m_anColorGamma[i];
  m_nShownBrightness = s.m_anColorBrightness[i];
  m_nShownContrast = s.m_anColorContrast[i];
  m_nShownWhitePoint = s.m_anWhitePoint[i];
  m_nShownBlackPoint = s.m_anBlackPoint[i];
}

// Changes the setting as well as the display: size is a reference, and switching the option off
// resets the stored size to 1. A size of 12 is therefore gone after switching off and on again.
void CScanFilterDialog::RefreshSpeckSize(BOOL on, int& size, uint32_t label, uint32_t edit, uint32_t unit) {
  if (!on) size = 1;
  // The old state is restored, not cleared, because UpdateControls calls this with the guard
  // already set and still has edits to fill afterwards. Clearing it here would let the typing
  // handlers run during that fill.
  const bool keep = updating_;
  updating_ = true;
  SetItemText(edit, std::to_string(size));
  updating_ = keep;
  for (uint32_t id : {label, edit, unit}) EnableItem(id, on != 0);
}

// Reads every slider and not just the one that moved; id matters only for deciding which of two
// crossing levels gives way. The edits are then refilled from the settings under the guard, and
// the base class gets the event last, when the settings are already up to date.
void CScanFilterDialog::OnHScrollItem(uint32_t id, uint32_t code, int pos) {
  CScanSettings& s = *m_pSettings;
  if (s.m_bHasBrightness2) s.m_nBrightness = GetItemPos(IDC_BRIGHTNESS_SLIDER);
  if (s.m_bHasBrightnessCorrection) s.m_nContrast = GetItemPos(IDC_CONTRAST_SLIDER);
  if (s.m_bHasBoundaryAdjust) s.m_nThreshold = GetItemPos(IDC_THRESHOLD_SLIDER);
  // A white level at or below the black level is pushed above it by the slider that moved.
  auto ordered = [&](uint32_t whiteSlider, uint32_t blackSlider, int& w, int& b) {
    w = GetItemPos(whiteSlider);
    b = GetItemPos(blackSlider);
    if (id == whiteSlider && b >= w) SetItemPos(whiteSlider, w = b + 1);
    if (id == blackSlider && b >= w) SetItemPos(blackSlider, b = w - 1);
  };
  // Since all sliders are read on each move, a value is compared first, so that m_bAdjustChanged
  // is set only when a gray value really differs.
  auto store = [&](int& field, int value) {
    if (field == value) return;
    field = value;
    s.m_bAdjustChanged = 1;
  };
  if (s.m_bHasLevels) {
    int w = 0, b = 0;
    ordered(IDC_WHITE_SLIDER, IDC_BLACK_SLIDER, w, b);
    s.m_nWhiteLevel = w;
    s.m_nBlackLevel = b;
  }
  if (s.m_bHasGrayAdjust) {
    store(s.m_nGrayBrightness, GetItemPos(IDC_GRAY_BRIGHTNESS_SLIDER));
    store(s.m_nGrayContrast, GetItemPos(IDC_GRAY_CONTRAST_SLIDER));
    store(s.m_nGrayGamma, GetItemPos(IDC_GRAY_GAMMA_SLIDER));
    int w = 0, b = 0;
    ordered(IDC_GRAY_WHITE_SLIDER, IDC_GRAY_BLACK_SLIDER, w, b);
    store(s.m_nGrayWhiteLevel, w);
    store(s.m_nGrayBlackLevel, b);
  }
  if (s.m_bHasColorAdjust) {
    const struct {
      uint32_t slider;
      int& shown;
      int* values;
    } rows[] = {{IDC_GAMMA_SLIDER, m_nShownGamma, s.m_anColorGamma},
                {IDC_COLOR_BRIGHTNESS_SLIDER, m_nShownBrightness, s.m_anColorBrightness},
                {IDC_COLOR_CONTRAST_SLIDER, m_nShownContrast, s.m_anColorContrast},
                {IDC_WHITE_POINT_SLIDER, m_nShownWhitePoint, s.m_anWhitePoint},
                {IDC_BLACK_POINT_SLIDER, m_nShownBlackPoint, s.m_anBlackPoint}};
    for (const auto& r : rows) {
      const int v = GetItemPos(r.slider);
      // Unchanged rows must be skipped, and not only to save work. With RGB chosen and channels of
      // 10, 20 and 30, the slider stands at 10; writing it back when some other slider moves would
      // flatten all three to 10. Only a move of this slider, say to 15, sets all three to 15.
      if (v == r.shown) continue;
      r.shown = v;
      // With one channel chosen only its element changes; with RGB the value goes into all three.
      if (m_nColorChannel >= 1 && m_nColorChannel <= 3) {
        r.values[m_nColorChannel - 1] = v;
      } else {
        r.values[0] = r.values[1] = r.values[2] = v;
      }
      s.m_bAdjustChanged = 1;
    }
    SetChannelTexts();
    if (s.m_bHasMoireReduction) {
      s.m_nColorMoireRadius = GetItemPos(IDC_MOIRE_RADIUS_SLIDER);
      s.m_nColorMoireThreshold = GetItemPos(IDC_MOIRE_STRENGTH_SLIDER);
    }
    if (s.m_bHasFoldReduce) {
      s.m_nColorFoldReduceThreshold = GetItemPos(IDC_FOLD_THRESHOLD_SLIDER);
      s.m_nColorFoldReduceStrength = GetItemPos(IDC_FOLD_STRENGTH_SLIDER);
    }
  }
  updating_ = true;
  UpdateData(false);
  updating_ = false;
  CScanPage::OnHScrollItem(id, code, pos);
}

void CScanFilterDialog::OnSelChangeHalftone() {
  const int sel = GetItemSel(IDC_HALFTONE);
  // A selection of -1 means nothing is chosen, and then the stored type is kept.
  if (sel >= 0) m_pSettings->m_nHalftoneType = static_cast<int>(GetItemData(IDC_HALFTONE, sel));
}

void CScanFilterDialog::OnChannel(uint32_t radio) {
  // The ids of the four radios must be consecutive, so that the difference gives 0 for RGB and 1
  // to 3 for red, green and blue.
  m_nColorChannel = static_cast<int>(radio - IDC_CHANNEL_RGB);
  // "RGB" keeps what the sliders show; the next move writes it into all three channels.
  if (m_nColorChannel == 0) return;
  LoadShownValues();
  SetItemPos(IDC_GAMMA_SLIDER, m_nShownGamma);
  SetItemPos(IDC_COLOR_BRIGHTNESS_SLIDER, m_nShownBrightness);
  SetItemPos(IDC_COLOR_CONTRAST_SLIDER, m_nShownContrast);
  SetItemPos(IDC_WHITE_POINT_SLIDER, m_nShownWhitePoint);
  SetItemPos(IDC_BLACK_POINT_SLIDER, m_nShownBlackPoint);
  // The sliders are already in place; this brings the edits to the same channel. Without the
  // guard, OnChangeColor would take the new texts for typing and set m_bAdjustChanged although
  // only the view has changed.
  updating_ = true;
  UpdateData(false);
  updating_ = false;
}

void CScanFilterDialog::OnChangeTyped(uint32_t edit) {
  if (updating_) return;
  CScanSettings& s = *m_pSettings;
  // Speck sizes are not part of DoDataExchange, so they are handled before UpdateData and never
  // reach the slider lookup below, as they have no slider.
  if (edit == IDC_SPECK_SIZE) return TypedSpeckSize(edit, s.m_nAutoDespeckleSize);
  if (edit == IDC_GRAY_SPECK_SIZE) return TypedSpeckSize(edit, s.m_nGrayAutoDespeckleSize);
  if (edit == IDC_COLOR_SPECK_SIZE) return TypedSpeckSize(edit, s.m_nColorAutoDespeckleSize);
  // Reads the whole page, not just this edit. If the exchange fails, the slider and the changed
  // mark stay as they are.
  if (!UpdateData(true)) return;
  const std::pair<uint32_t, int> sliders[] = {
      {IDC_BRIGHTNESS_SLIDER, s.m_nBrightness},         {IDC_CONTRAST_SLIDER, s.m_nContrast},
      {IDC_THRESHOLD_SLIDER, s.m_nThreshold},           {IDC_WHITE_SLIDER, s.m_nWhiteLevel},
      {IDC_BLACK_SLIDER, s.m_nBlackLevel},              {IDC_GRAY_BRIGHTNESS_SLIDER, s.m_nGrayBrightness},
      {IDC_GRAY_CONTRAST_SLIDER, s.m_nGrayContrast},    {IDC_GRAY_WHITE_SLIDER, s.m_nGrayWhiteLevel},
      {IDC_GRAY_BLACK_SLIDER, s.m_nGrayBlackLevel},
  };
  // The slider sits right after its edit.
  for (const auto& r : sliders)
    if (r.first == edit + 1) SetItemPos(r.first, r.second);
  // Brightness, contrast and threshold don't count as an adjustment here; the level edits and the
  // gray edits do.
  if (edit != IDC_BRIGHTNESS && edit != IDC_CONTRAST && edit != IDC_THRESHOLD) s.m_bAdjustChanged = 1;
}

void CScanFilterDialog::OnChangeGrayGamma() {
  if (updating_) return;
  CScanSettings& s = *m_pSettings;
  const std::string text = GetItemText(IDC_GRAY_GAMMA);
  if (!AllDigits(text)) {
    ui::MessageBox(Text(kIdsEnterInteger), kMessageStyle);
    FocusItem(IDC_GRAY_GAMMA);
    return;
  }
  // Empty text is let through without a message, since a field is often empty for a moment while a
  // new number is typed. Nine digits is the longest text accepted: 999999999 still fits an int,
  // while stoi throws on a value that doesn't.
  if (text.empty() || text.size() > 9) return;
  const int v = std::stoi(text);
  // A value outside the range is left in the edit but not stored. This happens without a message,
  // because it may be the first digits of a longer number.
  if (!Within(v, s.m_rangeGrayGamma)) return;
  s.m_nGrayGamma = v;
  SetItemPos(IDC_GRAY_GAMMA_SLIDER, v);
  s.m_bAdjustChanged = 1;
}

// Text that is empty, too long or not all digits is ignored without a message, unlike in the gray
// gamma field. A valid value is written to the shown member, to the chosen channel or all three,
// to the slider and to the channel text, so all four views agree without a full UpdateData.
void CScanFilterDialog::OnChangeColor(uint32_t edit) {
  if (updating_) return;
  CScanSettings& s = *m_pSettings;
  const std::string text = GetItemText(edit);
  if (text.empty() || text.size() > 9 || !AllDigits(text)) return;
  const int v = std::stoi(text);
  const struct {
    uint32_t edit;
    int& shown;
    int* values;
    const ValueRange& range;
  } rows[] = {{IDC_GAMMA, m_nShownGamma, s.m_anColorGamma, s.m_rangeColorGamma},
              {IDC_COLOR_BRIGHTNESS, m_nShownBrightness, s.m_anColorBrightness, s.m_rangeColorBrightness},
              {IDC_COLOR_CONTRAST, m_nShownContrast, s.m_anColorContrast, s.m_rangeColorContrast},
              {IDC_WHITE_POINT, m_nShownWhitePoint, s.m_anWhitePoint, s.m_rangeWhitePoint},
              {IDC_BLACK_POINT, m_nShownBlackPoint, s.m_anBlackPoint, s.m_rangeBlackPoint}};
  for (const auto& r : rows) {
    if (r.edit != edit) continue;
    if (!Within(v, r.range)) return;
    r.shown = v;
    if (m_nColorChannel >= 1 && m_nColorChannel <= 3) {
      r.values[m_nColorChannel - 1] = v;
    } else {
      r.values[0] = r.values[1] = r.values[2] = v;
    }
    // Relies on each slider's id being one higher than the id of its edit, as OnChangeTyped does.
    SetItemPos(edit + 1, v);
    SetChannelTexts();
    s.m_bAdjustChanged = 1;
  }
}

void CScanFilterDialog::RefreshPickButtons() {
  m_btnGrayWhite.SetPressed(m_bPickGrayWhite != 0);
  m_btnGrayBlack.SetPressed(m_bPickGrayBlack != 0);
  m_btnWhitePoint.SetPressed(m_bPickWhitePoint != 0);
  m_btnBlackPoint.SetPressed(m_bPickBlackPoint != 0);
}

void CScanFilterDialog::OnPick(uint32_t button) {
  // Clicking a button that is already pressed ends the pick. Choosing one side of a pair releases
  // the other, so the next picked colour can't be meant for both white and black.
  auto pair = [](BOOL& mine, BOOL& other) {
    mine = !mine;
    other = 0;
  };
  if (button == IDC_GRAY_WHITE_SELECT) pair(m_bPickGrayWhite, m_bPickGrayBlack);
  if (button == IDC_GRAY_BLACK_SELECT) pair(m_bPickGrayBlack, m_bPickGrayWhite);
  if (button == IDC_WHITE_POINT_SELECT) pair(m_bPickWhitePoint, m_bPickBlackPoint);
  if (button == IDC_BLACK_POINT_SELECT) pair(m_bPickBlackPoint, m_bPickWhitePoint);
  RefreshPickButtons();
}

// Takes the colour for the pick that is pending and ends that pick, so each click on a SELECT
// button is good for one colour. With no pick pending, nothing is changed or marked.
void CScanFilterDialog::SetPickedLevel(COLORREF colour) {
  CScanSettings& s = *m_pSettings;
  // COLORREF keeps red in the lowest byte, then green, then blue. The value 0x00C8B4A0 gives red
  // 160, green 180 and blue 200.
  const int rgb[3] = {static_cast<int>(colour & 0xff), static_cast<int>((colour >> 8) & 0xff),
                      static_cast<int>((colour >> 16) & 0xff)};
  const int channel = m_nColorChannel >= 1 && m_nColorChannel <= 3 ? m_nColorChannel - 1 : 0;
  if (m_bPickGrayWhite) {
    // The gray levels take the lowest byte alone, which is enough when the picked pixel is gray
    // and its three components are equal.
    s.m_nGrayWhiteLevel = rgb[0];
    SetItemPos(IDC_GRAY_WHITE_SLIDER, rgb[0]);
    m_bPickGrayWhite = 0;
  } else if (m_bPickGrayBlack) {
    s.m_nGrayBlackLevel = rgb[0];
    SetItemPos(IDC_GRAY_BLACK_SLIDER, rgb[0]);
    m_bPickGrayBlack = 0;
  } else if (m_bPickWhitePoint) {
    // A pick sets all three channels, whichever radio is chosen; the choice only decides which
    // component the slider and the edit show.
    for (int i = 0; i < 3; ++i) s.m_anWhitePoint[i] = rgb[i];
    m_nShownWhitePoint = rgb[channel];
    SetItemPos(IDC_WHITE_POINT_SLIDER, m_nShownWhitePoint);
    SetChannelTexts();
    m_bPickWhitePoint = 0;
  } else if (m_bPickBlackPoint) {
    for (int i = 0; i < 3; ++i) s.m_anBlackPoint[i] = rgb[i];
    m_nShownBlackPoint = rgb[channel];
    SetItemPos(IDC_BLACK_POINT_SLIDER, m_nShownBlackPoint);
    SetChannelTexts();
    m_bPickBlackPoint = 0;
  } else {
    return;
  }
  s.m_bAdjustChanged = 1;
  RefreshPickButtons();
  updating_ = true;
  UpdateData(false);
  updating_ = false;
}

void CScanFilterDialog::OnRocker() {
  CScanSettings& s = *m_pSettings;
  const bool prescan = m_pScanDialog && m_pScanDialog->m_engine.m_bPrescan;
  // While a prescan runs with the rocker locked, a click ends with the mode off, whatever it was
  // before. Otherwise the click flips the mode.
  if (prescan && s.m_bRockerLocked) {
    s.m_bRockerMode = 0;
  } else {
    s.m_bRockerMode = !s.m_bRockerMode;
  }
  // The box is set from the setting, because after a refused click its own state could differ from
  // the mode.
  SyncRockerCheck();
}

void CScanFilterDialog::SyncRockerCheck() { CheckItem(IDC_ROCKER, m_pSettings->m_bRockerMode ? 1 : 0); }

// Acts once and then returns early until EnableControls(TRUE) clears m_bRockerEnabled.
void CScanFilterDialog::EnableRockerMode() {
  if (m_bRockerEnabled) return;
  EnableItem(IDC_ROCKER, true);
  m_bRockerEnabled = 1;
}

void CScanFilterDialog::EnableControls(BOOL enable) {
  if (!IsCreated()) return;
  if (enable) {
    // Everything is enabled first, the rocker check is then taken back with its mode switched off,
    // and UpdateControls comes last. That call disables the speck fields again where despeckling
    // is off, so running it before the loop would leave them enabled.
    for (uint32_t id : ItemIds()) EnableItem(id, true);
    m_pSettings->m_bRockerMode = 0;
    CheckItem(IDC_ROCKER, 0);
    EnableItem(IDC_ROCKER, false);
    m_bRockerEnabled = 0;
    UpdateControls();
    return;
  }
  const bool prescan = m_pScanDialog && m_pScanDialog->m_engine.m_bPrescan;
  // Without a prescan every control is disabled. During one, a control stays usable only if it
  // belongs to the live tone groups and is visible for the current output.
  for (uint32_t id : ItemIds()) EnableItem(id, prescan && IsLiveToneControl(id) && IsItemVisible(id));
}

// Flips the stored flag and doesn't read the box. The two agree because UpdateControls has copied
// the flags into the boxes. An id without a case is ignored, which the id ranges in the command
// map rely on.
void CScanFilterDialog::OnToggle(uint32_t check) {
  CScanSettings& s = *m_pSettings;
  BOOL* flag = nullptr;
  switch (check) {
    case IDC_AUTO_DESKEW: flag = &s.m_bAutoDeskew; break;
    case IDC_GRAY_AUTO_DESKEW: flag = &s.m_bGrayAutoDeskew; break;
    case IDC_COLOR_AUTO_DESKEW: flag = &s.m_bColorAutoDeskew; break;
    case IDC_GRAY_EDGE: flag = &s.m_bGrayEdgeSharpening; break;
    case IDC_GRAY_BALANCE: flag = &s.m_bGrayBalance; break;
    case IDC_GRAY_GRAY_BALANCE: flag = &s.m_bGrayGrayBalance; break;
    default: return;
  }
  *flag = !*flag;
}

// Flips the flag before refreshing, because RefreshSpeckSize uses the new state to enable the
// fields or to reset the size to 1.
void CScanFilterDialog::OnDespeckle(uint32_t check) {
  CScanSettings& s = *m_pSettings;
  if (check == IDC_AUTO_DESPECKLE) {
    s.m_bAutoDespeckle = !s.m_bAutoDespeckle;
    RefreshSpeckSize(s.m_bAutoDespeckle, s.m_nAutoDespeckleSize, IDC_SPECK_LABEL, IDC_SPECK_SIZE, IDC_SPECK_UNIT);
  } else if (check == IDC_GRAY_AUTO_DESPECKLE) {
    s.m_bGrayAutoDespeckle = !s.m_bGrayAutoDespeckle;
    RefreshSpeckSize(s.m_bGrayAutoDespeckle, s.m_nGrayAutoDespeckleSize, IDC_GRAY_SPECK_LABEL,
                     IDC_GRAY_SPECK_SIZE, IDC_GRAY_SPECK_UNIT);
  } else if (check == IDC_COLOR_AUTO_DESPECKLE) {
    s.m_bColorAutoDespeckle = !s.m_bColorAutoDespeckle;
    RefreshSpeckSize(s.m_bColorAutoDespeckle, s.m_nColorAutoDespeckleSize, IDC_COLOR_SPECK_LABEL,
                     IDC_COLOR_SPECK_SIZE, IDC_COLOR_SPECK_UNIT);
  }
}

// Stores a size only while the text is valid. Typing 45 stores 4 after the first digit and then
// ignores 45, so the setting keeps 4 while the edit shows 45; CheckSpeckSize later reads the edit
// itself and reports the mismatch.
void CScanFilterDialog::TypedSpeckSize(uint32_t edit, int& size) {
  const std::string text = GetItemText(edit);
  if (!AllDigits(text)) {
    ui::MessageBox(Text(kIdsEnterInteger), kMessageStyle);
    FocusItem(edit);
    return;
  }
  if (text.empty() || text.size() > 9) return;
  const int v = std::stoi(text);
  if (v >= kSpeckMin && v <= kSpeckMax) size = v;
}

// Checks what the edit shows and not the stored size, which may still hold an earlier valid
// number. Each failure gives its message first, then selects the page and puts the focus in the
// edit.
bool CScanFilterDialog::CheckSpeckSize(uint32_t edit) {
  const std::string text = GetItemText(edit);
  bool ok = false;
  if (text.empty()) {
    ui::MessageBox(Text(kIdsEnterInteger), kMessageStyle);
  } else if (!AllDigits(text)) {
    ui::MessageBox(Text(kIdsEnterInteger), kMessageStyle);
    SelectItemText(edit);
  } else {
    // Texts of more than nine digits are treated as 31, one past the maximum, so they get the
    // range message without a conversion that could overflow. Leading zeros count as digits here.
    const int v = text.size() > 9 ? kSpeckMax + 1 : std::stoi(text);
    ok = v >= kSpeckMin && v <= kSpeckMax;
    if (!ok) {
      char buf[128];
      std::snprintf(buf, sizeof buf, Text(kIdsIntegerRange).c_str(), kSpeckMin, kSpeckMax);
      ui::MessageBox(buf, kMessageStyle);
      SelectItemText(edit);
    }
  }
  if (ok) return true;
  SelectSelf();
  FocusItem(edit);
  return false;
}

// The page is read first, so the checks below judge what is typed now. They then run in turn and
// stop at the first failure, so the user sees one message at a time. Speck sizes and the colour
// number are checked only for the output that uses them.
BOOL CScanFilterDialog::ValidateSettings() {
  CScanSettings& s = *m_pSettings;
  if (!UpdateData(true)) {
    SelectSelf();
    return FALSE;
  }
  const bool levelsOutput = s.m_nOutput == 0 || s.m_nOutput == 1;
  if (levelsOutput && s.m_bAutoDespeckle && !CheckSpeckSize(IDC_SPECK_SIZE)) return FALSE;
  // Levels in the wrong order stop the scan where they are shown and go back to their defaults
  // where they are not.
  auto levels = [&](bool shown, int& white, int& black, const ValueRange& wr, const ValueRange& br,
                    uint32_t blackEdit, uint32_t whiteSlider, uint32_t blackSlider) {
    // Equal levels count as wrong, so black 128 with white 128 fails while 127 with 128 passes.
    if (black < white) return true;
    if (shown) {
      ui::MessageBox(Text(kIdsBlackBelowWhite), kMessageStyle);
      SelectSelf();
      SelectItemText(blackEdit);
      FocusItem(blackEdit);
      return false;
    }
    // The user can't see these fields for the current output, so asking for a correction there
    // would make no sense. Both levels are replaced, and the sliders and edits follow, so that the
    // page is consistent when the output type changes.
    white = wr.m_nDefault;
    black = br.m_nDefault;
    SetItemPos(whiteSlider, white);
    SetItemPos(blackSlider, black);
    updating_ = true;
    UpdateData(false);
    updating_ = false;
    return true;
  };
  // The levels are checked for every output if the capability is there; levelsOutput only decides
  // between stopping and falling back to the defaults.
  if (s.m_bHasLevels && !levels(levelsOutput, s.m_nWhiteLevel, s.m_nBlackLevel, s.m_rangeWhiteLevel,
                                s.m_rangeBlackLevel, IDC_BLACK, IDC_WHITE_SLIDER, IDC_BLACK_SLIDER))
    return FALSE;
  if (s.m_nOutput == 2 && s.m_bGrayAutoDespeckle && !CheckSpeckSize(IDC_GRAY_SPECK_SIZE)) return FALSE;
  if (s.m_nOutput >= 3 && s.m_nOutput <= 6 && s.m_bColorAutoDespeckle && !CheckSpeckSize(IDC_COLOR_SPECK_SIZE))
    return FALSE;
  if (s.m_bHasHalftoneType && s.m_nOutput == 1) {
    const int sel = GetItemSel(IDC_HALFTONE);
    if (sel >= 0) s.m_nHalftoneType = static_cast<int>(GetItemData(IDC_HALFTONE, sel));
  }
  // The gray pair follows the same rule, with output 2 as the one that shows it.
  if (s.m_bHasGrayAdjust &&
      !levels(s.m_nOutput == 2, s.m_nGrayWhiteLevel, s.m_nGrayBlackLevel, s.m_rangeGrayWhiteLevel,
              s.m_rangeGrayBlackLevel, IDC_GRAY_BLACK, IDC_GRAY_WHITE_SLIDER, IDC_GRAY_BLACK_SLIDER))
    return FALSE;
  // Of the colour outputs, only 4 has its number of colours checked.
  if (s.m_nOutput == 4 && s.m_bHasColorAdjust && !CheckColorNumber()) return FALSE;
  return TRUE;
}

}  // namespace scan
