// The edit tool pane (986): the controls of the drawing tools' parameters, laid out and
// initialised; the main view handles them.

#include <QLineEdit>

#include "app/CommandIds.h"
#include "frame/EditPanes.h"
#include "platform/core/StringTable.h"

namespace kelda {

namespace {

using ui::ControlKind;

// Only the two group frames share this id. The labels have ids of their own here, because they are
// shown and hidden together with their fields.
constexpr uint32_t kStatic = 0xFFFF;
// An auto-buddy spin attaches itself to the control created just before it and writes its position
// there as a number. In the template each spin must therefore follow its edit directly; a control
// put between them would become the buddy.
constexpr uint32_t kSpinStyle = ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT;
// A list without free typing whose rows all have one height and are drawn by the pane, hence
// OnMeasureItem and OnDrawItem below.
constexpr uint32_t kOwnerDrawList = ui::CBS_DROPDOWNLIST | ui::CBS_OWNERDRAWFIXED;

// Several sets overlap on purpose: line width and frame width both have their edit at 34, 159, the
// leader type lies over the shape buttons, and the leader sizes lie over the frame colour. Showing
// one set means hiding the one that shares its place.
const ui::DialogTemplate& ToolTemplate() {
  static const ui::DialogTemplate tpl{
      CEditToolDialogBar::IDD,
      "",
      70,
      312,
      {
          // Transparency and translucency.
          {kStatic, ControlKind::Group, "", {2, 3, 66, 109}},
          {ID_EDIT_TRANSPARENT, ControlKind::Check, "透過", {6, 12, 56, 10}},
          {ID_EDIT_TOLERANCE_LABEL, ControlKind::Static, "許容幅", {6, 28, 28, 8}},
          {ID_EDIT_TOLERANCE, ControlKind::Edit, "", {34, 26, 22, 12}},
          {ID_EDIT_TOLERANCE_SPIN, ControlKind::Spin, "", {56, 26, 9, 12}, kSpinStyle},
          {ID_EDIT_TRANSPARENT_2, ControlKind::Check, "透明", {6, 44, 56, 10}},
          {ID_EDIT_TRANSPARENT_3, ControlKind::Radio, "標準", {12, 57, 50, 10}, ui::WS_GROUP},
          {ID_EDIT_TRANSPARENT_4, ControlKind::Radio, "黒残し", {12, 69, 50, 10}},
          {ID_EDIT_OPACITY_LABEL, ControlKind::Static, "透明度", {6, 88, 28, 8}},
          {ID_EDIT_OPACITY, ControlKind::Edit, "", {34, 86, 22, 12}},
          {ID_EDIT_OPACITY_SPIN, ControlKind::Spin, "", {56, 86, 9, 12}, kSpinStyle},
          // The rest; some sets share a place and replace each other.
          {kStatic, ControlKind::Group, "", {2, 114, 66, 195}},
          {ID_EDIT_SHAPE_LABEL, ControlKind::Static, "形状", {6, 120, 40, 8}},
          {ID_EDIT_SHAPE_RECT, ControlKind::Push, "RECT", {6, 131, 14, 14}},
          {ID_EDIT_SHAPE_3, ControlKind::Push, "CIRCLE", {20, 131, 14, 14}},
          {ID_EDIT_SHAPE_4, ControlKind::Push, "ELLIPSE", {34, 131, 14, 14}},
          {ID_EDIT_SHAPE_2, ControlKind::Push, "POLYGON", {48, 131, 14, 14}},
          {ID_EDIT_LEADER_TYPE_LABEL, ControlKind::Static, "種類", {6, 118, 40, 8}},
          {ID_EDIT_LEADER_TYPE, ControlKind::Combo, "", {6, 129, 58, 120}, kOwnerDrawList},
          {ID_EDIT_LINE_WIDTH_LABEL, ControlKind::Static, "線幅", {6, 161, 28, 8}},
          {ID_EDIT_LINE_WIDTH, ControlKind::Edit, "", {34, 159, 22, 12}},
          {ID_EDIT_LINE_WIDTH_SPIN, ControlKind::Spin, "", {56, 159, 9, 12}, kSpinStyle},
          {ID_EDIT_FRAME_WIDTH_LABEL, ControlKind::Static, "枠幅", {6, 161, 28, 8}},
          {ID_EDIT_FRAME_WIDTH, ControlKind::Edit, "", {34, 159, 22, 12}},
          {ID_EDIT_FRAME_WIDTH_SPIN, ControlKind::Spin, "", {56, 159, 9, 12}, kSpinStyle},
          {ID_EDIT_LEADER_HEIGHT_LABEL, ControlKind::Static, "高さ(mm)", {6, 189, 50, 8}},
          {ID_EDIT_LEADER_HEIGHT, ControlKind::Edit, "", {34, 199, 22, 12}},
          {ID_EDIT_LEADER_HEIGHT_SPIN, ControlKind::Spin, "", {56, 199, 9, 12}, kSpinStyle},
          {ID_EDIT_LEADER_WIDTH_LABEL, ControlKind::Static, "幅(mm)", {6, 215, 50, 8}},
          {ID_EDIT_LEADER_WIDTH, ControlKind::Edit, "", {34, 225, 22, 12}},
          {ID_EDIT_LEADER_WIDTH_SPIN, ControlKind::Spin, "", {56, 225, 9, 12}, kSpinStyle},
          {ID_EDIT_FRAME_COLOR_LABEL, ControlKind::Static, "枠の色", {6, 189, 30, 8}},
          {ID_EDIT_FRAME_COLOR, ControlKind::Push, "", {38, 185, 24, 14}, ui::WS_DISABLED},
          {ID_EDIT_FRAME_R_LABEL, ControlKind::Static, "R", {6, 203, 8, 8}},
          {ID_EDIT_FRAME_R, ControlKind::Static, "255", {14, 203, 16, 8}},
          {ID_EDIT_FRAME_G_LABEL, ControlKind::Static, "G", {34, 203, 8, 8}},
          {ID_EDIT_FRAME_G, ControlKind::Static, "255", {42, 203, 16, 8}},
          {ID_EDIT_FRAME_B_LABEL, ControlKind::Static, "B", {6, 213, 8, 8}},
          {ID_EDIT_FRAME_B, ControlKind::Static, "255", {14, 213, 16, 8}},
          {ID_EDIT_GRADIENT, ControlKind::Check, "ぼかし", {6, 229, 56, 10}},
          {ID_EDIT_GRADIENT_LABEL, ControlKind::Static, "ぼかし幅", {6, 245, 32, 8}},
          {ID_EDIT_GRADIENT_WIDTH, ControlKind::Edit, "", {42, 243, 14, 12}},
          {ID_EDIT_GRADIENT_SPIN, ControlKind::Spin, "", {56, 243, 9, 12}, kSpinStyle},
          {ID_EDIT_FLAT_WIDTH_LABEL, ControlKind::Static, "濃度一定幅", {4, 261, 38, 8}},
          {ID_EDIT_FLAT_WIDTH, ControlKind::Edit, "", {42, 259, 14, 12}},
          {ID_EDIT_FLAT_WIDTH_SPIN, ControlKind::Spin, "", {56, 259, 9, 12}, kSpinStyle},
          {ID_EDIT_REVERSE_GRADIENT, ControlKind::Check, "濃度反転", {6, 277, 56, 10}},
      },
      "MS Shell Dlg",
      9};
  return tpl;
}

// Ties an edit to its spin, with the spin's inclusive limits and the number of characters the edit
// accepts. maxChars is the digit count of upper: 2 for 50, 3 for 512.
struct SpinRow {
  uint32_t edit;
  uint32_t spin;
  int lower;
  int upper;
  int maxChars;
};

// The order of the rows does not matter, since they are searched by spin id. A new spin needs a
// row here, both to get its range and to have its steps reported as changes of its edit.
constexpr SpinRow kSpinRows[] = {
    {ID_EDIT_TOLERANCE, ID_EDIT_TOLERANCE_SPIN, 0, 255, 3},
    {ID_EDIT_OPACITY, ID_EDIT_OPACITY_SPIN, 0, 100, 3},
    {ID_EDIT_LINE_WIDTH, ID_EDIT_LINE_WIDTH_SPIN, 1, 512, 3},
    {ID_EDIT_FRAME_WIDTH, ID_EDIT_FRAME_WIDTH_SPIN, 0, 512, 3},
    {ID_EDIT_LEADER_HEIGHT, ID_EDIT_LEADER_HEIGHT_SPIN, 1, 50, 2},
    {ID_EDIT_LEADER_WIDTH, ID_EDIT_LEADER_WIDTH_SPIN, 1, 50, 2},
    {ID_EDIT_GRADIENT_WIDTH, ID_EDIT_GRADIENT_SPIN, 0, 255, 3},
    {ID_EDIT_FLAT_WIDTH, ID_EDIT_FLAT_WIDTH_SPIN, 0, 255, 3},
};

// The controls that only the leader tool needs, labels and spins included, so that nothing of the
// set stays behind when it is hidden. The line width is not among them and is left as it is.
constexpr uint32_t kLeaderControls[] = {
    ID_EDIT_LEADER_TYPE_LABEL,   ID_EDIT_LEADER_TYPE,  ID_EDIT_LEADER_HEIGHT_LABEL, ID_EDIT_LEADER_HEIGHT,
    ID_EDIT_LEADER_HEIGHT_SPIN, ID_EDIT_LEADER_WIDTH_LABEL, ID_EDIT_LEADER_WIDTH,  ID_EDIT_LEADER_WIDTH_SPIN,
};

// Null for an id that is no spin of the table. The pointer leads into a constant table and stays
// valid.
const SpinRow* RowOfSpin(uint32_t spin) {
  for (const SpinRow& r : kSpinRows)
    if (r.spin == spin) return &r;
  return nullptr;
}

}  // namespace

// Text id, picture id and value of each row. The value equals the row, while the pictures follow
// another order: row 1 has 3008, which is 3002 + 6 and so the seventh head registered, the filled
// square; row 8 has 3003, the plain line without a head.
const std::array<ImageComboEntry, 9>& LeaderTypeTable() {
  static const std::array<ImageComboEntry, 9> table{{
      {828, 3002, 0},
      {829, 3008, 1},
      {830, 3009, 2},
      {831, 3010, 3},
      {832, 3004, 4},
      {833, 3005, 5},
      {834, 3006, 6},
      {835, 3007, 7},
      {836, 3003, 8},
  }};
  return table;
}

CEditToolDialogBar::CEditToolDialogBar() : CMainDialogBar(ToolTemplate(), IDD, Dock::Right) {}

CEditToolDialogBar::~CEditToolDialogBar() = default;

void CEditToolDialogBar::DoDataExchange(ui::DataExchange& dx) {
  CMainDialogBar::DoDataExchange(dx);
  Bind(ID_EDIT_TRANSPARENT, m_btnTransparent);
  Bind(ID_EDIT_TRANSPARENT_2, m_btnTranslucent);
  Bind(ID_EDIT_TRANSPARENT_3, m_btnStandard);
  Bind(ID_EDIT_TRANSPARENT_4, m_btnKeepDark);
  Bind(ID_EDIT_GRADIENT, m_btnGradient);
  Bind(ID_EDIT_REVERSE_GRADIENT, m_btnGradientReverse);
  // The index is the figure number, not the order of the ids: the polygon, figure 3, sits on
  // ID_EDIT_SHAPE_2. OnInitDialog relies on this same order.
  Bind(ID_EDIT_SHAPE_RECT, m_btnShapes[0]);
  Bind(ID_EDIT_SHAPE_3, m_btnShapes[1]);
  Bind(ID_EDIT_SHAPE_4, m_btnShapes[2]);
  Bind(ID_EDIT_SHAPE_2, m_btnShapes[3]);
  Bind(ID_EDIT_FRAME_COLOR, m_btnFrameColor);
  Bind(ID_EDIT_LEADER_TYPE, m_cmbLeaderType);
}

bool CEditToolDialogBar::OnInitDialog() {
  CMainDialogBar::OnInitDialog();
  // Before the combo gets its entries, so that the picture ids they name have makers.
  RegisterEditPanePictures();
  for (CDialogBarButton* b : {&m_btnTransparent, &m_btnTranslucent, &m_btnStandard, &m_btnKeepDark, &m_btnGradient,
                              &m_btnGradientReverse})
    b->ApplyVisualStyle();
  for (const SpinRow& r : kSpinRows) {
    SetItemRange(r.spin, r.lower, r.upper);
    LimitItemText(r.edit, r.maxChars);
    // The alignment is skipped when the item is not a line edit.
    if (auto* e = ItemAs<QLineEdit>(r.edit)) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Must match the bindings in DoDataExchange: in the loop below, i picks the member, the id and
  // the figure at once. For i = 1 these are m_btnShapes[1], ID_EDIT_SHAPE_3 and the circle.
  static constexpr uint32_t kShapeIds[] = {ID_EDIT_SHAPE_RECT, ID_EDIT_SHAPE_3, ID_EDIT_SHAPE_4, ID_EDIT_SHAPE_2};
  for (int i = 0; i < 4; ++i) {
    m_btnShapes[static_cast<size_t>(i)].ClearTextAndShow();
    // The button shows its figure only: the template's name goes.
    SetItemText(kShapeIds[i], "");
    m_btnShapes[static_cast<size_t>(i)].SetShape(i);
  }
  // Emptied first, so that the rows added below count from 0 and SetItemData reaches the row just
  // added.
  ResetItemContent(ID_EDIT_LEADER_TYPE);
  // The combo gets a pointer to the static table, which outlives the pane. m_nLeaderTypeCount also
  // bounds the loop below and must not exceed the table's 9 entries.
  m_cmbLeaderType.SetEntries(LeaderTypeTable().data(), m_nLeaderTypeCount);
  for (int row = 0; row < m_nLeaderTypeCount; ++row) {
    const ImageComboEntry& entry = LeaderTypeTable()[static_cast<size_t>(row)];
    AddItemString(ID_EDIT_LEADER_TYPE, plat::LoadText(entry.nameId));
    SetItemData(ID_EDIT_LEADER_TYPE, row, entry.value);
  }
  SetItemSel(ID_EDIT_LEADER_TYPE, 0);
  // The pane opens without the leader set; hidden alone would not be enough to mark it as out of
  // use, so it is disabled as well.
  for (uint32_t id : kLeaderControls) {
    EnableItem(id, false);
    ShowItem(id, false);
  }
  // The two ids bound the radio group; the last one names the button to set, here the standard
  // mode.
  CheckRadio(ID_EDIT_TRANSPARENT_3, ID_EDIT_TRANSPARENT_4, ID_EDIT_TRANSPARENT_3);
  return true;
}

// Turns a spin step into a command of its edit. When the tolerance spin moves, the handlers get
// EN_CHANGE for ID_EDIT_TOLERANCE, just as if the user had typed. A scroll from an id outside
// kSpinRows ends with the base call.
void CEditToolDialogBar::OnVScrollItem(uint32_t id, uint32_t code, int pos) {
  CMainDialogBar::OnVScrollItem(id, code, pos);
  // The spin wrote its position into its edit: the view hears it as the edit's change.
  if (const SpinRow* r = RowOfSpin(id)) OnCommand(r->edit, ui::EN_CHANGE);
}

// Draws the rows of the leader combo and leaves other items to the base. The combo is given the
// row's item data, the table value stored in OnInitDialog, and not the index.
void CEditToolDialogBar::OnDrawItem(uint32_t id, int index, plat::HDC dc, const RECT& rect, bool selected) {
  if (id != ID_EDIT_LEADER_TYPE) return CMainDialogBar::OnDrawItem(id, index, dc, rect, selected);
  const intptr_t data = GetItemData(id, index);
  m_cmbLeaderType.DrawItem(dc, rect, static_cast<uintptr_t>(data), ODA_DRAWENTIRE, selected ? ODS_SELECTED : 0);
}

// The combo's own row height applies to the leader list only; other ids get the base's answer.
int CEditToolDialogBar::OnMeasureItem(uint32_t id) {
  if (id != ID_EDIT_LEADER_TYPE) return CMainDialogBar::OnMeasureItem(id);
  return m_cmbLeaderType.MeasureItem(ODT_COMBOBOX, CImageComboBox::kItemHeight);
}

}  // namespace kelda
