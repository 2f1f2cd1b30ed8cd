/*
 * Shows the file settings of a scan and writes each change back into the shared settings record.
 * The type list is rebuilt from the image filter whenever an option that affects it changes, and a
 * stored type that is no longer offered is replaced or left for the user to choose. Refreshing
 * runs from the record to the controls, while the handlers run the other way, so the record has to
 * be set before the page is used. Before a scan, the name check reads everything back once more
 * and makes type and extension agree.
 */
#include "scan/pages/ScanFileDialog.h"

#include <algorithm>
#include <iterator>

#include "app/ImageFilter.h"
#include "app/PageInfo.h"
#include "app/QUILLARNDoc.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/StandardDialogs.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanOptionTabCtrl.h"

namespace scan {
namespace {

using ui::ControlKind;
using D = CScanFileDialog;

constexpr uint32_t kMessageStyle = ui::MB_OK | ui::MB_ICONEXCLAMATION;
constexpr int kIdsEnterFileName = 1100;
constexpr int kIdsBrowse = 1001;

ui::DialogTemplate FileTemplate() {
  ui::DialogTemplate tpl{
      D::IDD,
      "",
      275,
      249,
      {
          {D::IDC_NAME_LABEL, ControlKind::Static, "ファイル名(&F):", {7, 9, 70, 8}},
          {D::IDC_FILE_NAME, ControlKind::Edit, "", {80, 7, 130, 12}},
          {D::IDC_BROWSE, ControlKind::Push, "参照(&B)...", {214, 6, 54, 14}},
          {D::IDC_TYPE_LABEL, ControlKind::Static, "ファイルの種類(&T):", {7, 29, 70, 8}},
          {D::IDC_FILE_TYPE, ControlKind::Combo, "", {80, 27, 188, 14}, ui::CBS_DROPDOWNLIST},
          {D::IDC_AUTO_NAME, ControlKind::Check, "ファイル名を自動生成(&A)", {14, 50, 200, 10}},
          {D::IDC_DIRECT_SAVE, ControlKind::Check, "直接ファイルに保存(&I)", {14, 66, 200, 10}},
          {D::IDC_FULL_COLOR, ControlKind::Check, "24ビットカラーで保存(&2)", {14, 82, 200, 10}},
      }};
  tpl.font = "MS Shell Dlg";
  return tpl;
}

// The two lists are parallel: each LSB type is the MSB type at the same place plus one, as 3 and 4
// or 37 and 38. A type in neither list is never offered for a target document.
constexpr int kMsbTypes[] = {3, 5, 10, 12, 14, 16, 18, 20, 22, 24, 35, 37};
constexpr int kLsbTypes[] = {4, 6, 11, 13, 15, 17, 19, 21, 23, 25, 36, 38};

std::string Text(int id) { return std::string(ScanStrings().Get(static_cast<uint32_t>(id))); }

// The name without its extension (a name that is only an extension has none).
std::string NamePart(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  // Only the last dot counts: "a.b.tif" gives "a.b", while ".tif" gives an empty name, which
  // CheckFileName refuses.
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

CScanFileDialog::CScanFileDialog() : CScanPage(FileTemplate()) {}

bool CScanFileDialog::IsMsbGroupType(int type) {
  return std::find(std::begin(kMsbTypes), std::end(kMsbTypes), type) != std::end(kMsbTypes);
}

bool CScanFileDialog::IsLsbGroupType(int type) {
  return std::find(std::begin(kLsbTypes), std::end(kLsbTypes), type) != std::end(kLsbTypes);
}

const ui::CommandMap& CScanFileDialog::Commands() const {
  // Built once at the first call and shared by every instance; the entries are member pointers and
  // hold no page state.
  static const ui::CommandMap map(CScanPage::Commands(), {
      ui::OnNotify(IDC_FILE_NAME, ui::EN_CHANGE, &D::OnChangeFileName),
      ui::OnNotify(IDC_FILE_TYPE, ui::CBN_SELCHANGE, &D::OnSelChangeFileType),
      ui::OnNotify(IDC_AUTO_NAME, ui::BN_CLICKED, &D::OnAutoFileName),
      ui::OnNotify(IDC_DIRECT_SAVE, ui::BN_CLICKED, &D::OnDirectFileSave),
      ui::OnNotify(IDC_FULL_COLOR, ui::BN_CLICKED, &D::OnSaveFullColor),
      ui::OnNotify(IDC_BROWSE, ui::BN_CLICKED, &D::OnBrowse),
  });
  return map;
}

bool CScanFileDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  UpdateControls();
  return true;
}

// Runs in both directions. The file type is not exchanged here, so whoever needs it reads the
// selected row of the list.
void CScanFileDialog::DoDataExchange(ui::DataExchange& dx) {
  CScanSettings& s = *m_pSettings;
  dx.Text(IDC_FILE_NAME, s.m_strFileName);
  // What a disabled box shows is not the setting (a target document, output 5): reading back
  // keeps the stored value.
  const bool save = dx.Saving();
  if (!save || IsItemEnabled(IDC_AUTO_NAME)) dx.Check(IDC_AUTO_NAME, s.m_bAutoFileName);
  if (!save || IsItemEnabled(IDC_DIRECT_SAVE)) dx.Check(IDC_DIRECT_SAVE, s.m_bDirectFileSave);
  if (!save || IsItemEnabled(IDC_FULL_COLOR)) dx.Check(IDC_FULL_COLOR, s.m_bSaveFullColor);
}

void CScanFileDialog::ChangeExtension(int type) {
  CScanSettings& s = *m_pSettings;
  kelda::CImageFilter filter;
  int count = 0;
  // The returned entries and the count are not used; the call only prepares the filter for the
  // image kind the settings produce. The fourth argument is FALSE even with a target document.
  filter.BuildList(0, &count, s.GetOutputImageKind(), FALSE, FALSE);
  filter.ChangeExtension(s.m_strFileName, type);
}

// Rebuilds the type list and settles which row is selected. It can change the stored type and the
// name's extension, so it is more than a redraw.
void CScanFileDialog::FillFileTypeList() {
  if (!m_pSettings || !IsCreated()) return;
  CScanSettings& s = *m_pSettings;
  // An adjusting scan is treated as having no target document, so the byte order filter does not
  // apply to it.
  const bool toDocument = m_pTargetDoc && !s.m_bAdjustScan;
  kelda::CImageFilter filter;
  int count = 0;
  const kelda::ImageFilterEntry* entries =
      filter.BuildList(0, &count, s.GetOutputImageKind(), toDocument ? TRUE : FALSE, FALSE);
  ResetItemContent(IDC_FILE_TYPE);
  // The document's byte order: its first page's, MSB for anything but an LSB TIFF.
  const bool lsbDocument =
      toDocument && m_pTargetDoc->GetPageCount() > 0 && IsLsbGroupType(m_pTargetDoc->GetPage(0).m_nFileType);
  // Holds the types in row order, so an index in it is also a row of the list; rowOf depends on
  // both being filled together.
  std::vector<int> added;
  int selected = -1;
  for (int i = 0; entries && i < count; ++i) {
    const int type = entries[i].type;
    if (toDocument && !(lsbDocument ? IsLsbGroupType(type) : IsMsbGroupType(type))) continue;
    const int row = GetItemCount(IDC_FILE_TYPE);
    AddItemString(IDC_FILE_TYPE, entries[i].description);
    SetItemData(IDC_FILE_TYPE, row, type);
    added.push_back(type);
    if (selected < 0 && type == s.m_nFileType) selected = row;
  }
  auto rowOf = [&](int type) {
    const auto at = std::find(added.begin(), added.end(), type);
    return at == added.end() ? -1 : static_cast<int>(at - added.begin());
  };
  // The stored type is not offered. The type the name's extension stands for is tried first, then
  // the default, then the first row. With an empty list the selection stays -1 and the record is
  // left alone.
  if (selected < 0 && !added.empty()) {
    const int fromName = filter.GetTypeFromPath(s.m_strFileName);
    const bool colour = s.m_bSaveFullColor || (s.m_nOutput >= 2 && s.m_nOutput <= 6);
    // Both defaults, 15 and 6, are LSB types. A target document of MSB order therefore offers
    // neither and ends in the last branch unless the name decides.
    const int fallback = colour ? kDefaultColorType : kDefaultBilevelType;
    if (fromName >= 0 && rowOf(fromName) >= 0) {
      selected = rowOf(fromName);
      s.m_nFileType = fromName;
    } else if (rowOf(fallback) >= 0) {
      selected = rowOf(fallback);
      s.m_nFileType = fallback;
      filter.ChangeExtension(s.m_strFileName, fallback);
    } else {
      // The first type offered names the file; the type itself waits for the user or the check.
      selected = 0;
      filter.ChangeExtension(s.m_strFileName, added[0]);
    }
  }
  // Writes the stored values into all the boxes, so the clearing for output 5 has to come after
  // it.
  UpdateData(false);
  SetItemSel(IDC_FILE_TYPE, selected);
  if (s.m_nOutput == 5) {
    CheckItem(IDC_FULL_COLOR, 0);
    EnableItem(IDC_FULL_COLOR, false);
  } else {
    EnableItem(IDC_FULL_COLOR, true);
  }
}

void CScanFileDialog::UpdateControls() {
  if (!m_pSettings || !IsCreated()) return;
  const CScanSettings& s = *m_pSettings;
  // Has to run first: it ends up writing the stored check values into the boxes, which would undo
  // the clearing done below for a target document.
  FillFileTypeList();
  if (m_pTargetDoc) {
    for (uint32_t id : {IDC_AUTO_NAME, IDC_DIRECT_SAVE}) {
      CheckItem(id, 0);
      EnableItem(id, false);
    }
    EnableItem(IDC_FILE_NAME, false);
    EnableItem(IDC_BROWSE, false);
  } else {
    CheckItem(IDC_AUTO_NAME, s.m_bAutoFileName ? 1 : 0);
    CheckItem(IDC_DIRECT_SAVE, s.m_bDirectFileSave ? 1 : 0);
  }
  CheckItem(IDC_FULL_COLOR, s.m_nOutput != 5 && s.m_bSaveFullColor ? 1 : 0);
  // Comes after the refill, so the list still shows the chosen type although it cannot be changed.
  if (s.m_bAdjustScan) EnableItem(IDC_FILE_TYPE, false);
}

// Stores every edit as typed, even an empty name; CheckFileName is where a name is refused.
void CScanFileDialog::OnChangeFileName() { m_pSettings->m_strFileName = GetItemText(IDC_FILE_NAME); }

void CScanFileDialog::OnSelChangeFileType() {
  CScanSettings& s = *m_pSettings;
  const std::string name = GetItemText(IDC_FILE_NAME);
  // Without a name the new type is not stored here, but the row stays selected and CheckFileName
  // reads it again.
  if (name.empty()) {
    ui::MessageBox(Text(kIdsEnterFileName), kMessageStyle);
    FocusItem(IDC_FILE_NAME);
    return;
  }
  const int row = GetItemSel(IDC_FILE_TYPE);
  if (row < 0) return;
  // The name goes into the record before ChangeExtension, which rewrites it there; UpdateData then
  // shows the result.
  s.m_strFileName = name;
  s.m_nFileType = static_cast<int>(GetItemData(IDC_FILE_TYPE, row));
  ChangeExtension(s.m_nFileType);
  UpdateData(false);
}

// Flips the record instead of reading the box, so both must agree beforehand; UpdateControls
// brings them into line.
void CScanFileDialog::OnAutoFileName() { m_pSettings->m_bAutoFileName = !m_pSettings->m_bAutoFileName; }

void CScanFileDialog::OnDirectFileSave() {
  m_pSettings->m_bDirectFileSave = !m_pSettings->m_bDirectFileSave;
  FillFileTypeList();
}

void CScanFileDialog::OnSaveFullColor() {
  m_pSettings->m_bSaveFullColor = !m_pSettings->m_bSaveFullColor;
  // The flag takes part in choosing the default type, so the list and its selection are worked out
  // again.
  FillFileTypeList();
}

void CScanFileDialog::OnBrowse() {
  CScanSettings& s = *m_pSettings;
  // Stays set while the file dialog is open and is cleared after a cancel as well as after a
  // choice.
  s.m_bBusy = 1;
  s.m_strFileName = GetItemText(IDC_FILE_NAME);
  ui::FileRequest request;
  request.save = true;
  request.title = Text(kIdsBrowse);
  request.filters = {ui::FileFilter{"*.*", "*.*"}};
  request.folder = s.m_strDirectoryName;
  request.fileName = s.m_strFileName.empty() ? std::string("*.*") : s.m_strFileName;
  request.overwritePrompt = true;
  request.fileMustExist = false;
  if (ui::CurrentStandardDialogs().ChooseFile(request) && !request.paths.empty()) {
    const std::string& path = request.paths.front();
    // The folder keeps its closing separator, whatever its length: the scan start refuses a path
    // its file record cannot hold.
    const size_t slash = path.find_last_of('/');
    // "/scans/a.tif" becomes the name "a.tif" and the folder "/scans/". The type is not changed
    // here; CheckFileName later gives the name the extension of the selected type.
    s.m_strFileName = slash == std::string::npos ? path : path.substr(slash + 1);
    s.m_strDirectoryName = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    UpdateData(false);
  }
  s.m_bBusy = 0;
}

// Returns TRUE only when the name has a part before its extension; the record then holds the
// selected type and a name with its extension. Each refusal brings this page to the front, if it
// sits in a tab control.
BOOL CScanFileDialog::CheckFileName() {
  CScanSettings& s = *m_pSettings;
  const int page = m_pTabCtrl ? m_pTabCtrl->FindPage(this) : -1;
  auto toFront = [&] {
    if (m_pTabCtrl && page >= 0) m_pTabCtrl->SelectPage(page);
  };
  // An empty name cannot be read back.
  if (GetItemText(IDC_FILE_NAME).empty()) {
    ui::MessageBox(Text(kIdsEnterFileName), kMessageStyle);
    FocusItem(IDC_FILE_NAME);
    toFront();
    return FALSE;
  }
  if (!UpdateData(true)) {
    toFront();
    return FALSE;
  }
  const int row = GetItemSel(IDC_FILE_TYPE);
  // Also stores a type that FillFileTypeList selected without storing, as with the first row. With
  // no selection the stored type stays.
  if (row >= 0) s.m_nFileType = static_cast<int>(GetItemData(IDC_FILE_TYPE, row));
  if (!NamePart(s.m_strFileName).empty()) {
    ChangeExtension(s.m_nFileType);
    UpdateData(false);
    return TRUE;
  }
  ui::MessageBox(Text(kIdsEnterFileName), kMessageStyle);
  toFront();
  SelectItemText(IDC_FILE_NAME);
  FocusItem(IDC_FILE_NAME);
  return FALSE;
}

}  // namespace scan
