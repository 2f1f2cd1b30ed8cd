// The filter page's colour options: colour reduction (method, number of colours, a fixed palette
// or one saved after the scan), colour change by a file, express, edge sharpening, moire and
// crease reduction and the colour space; and their checks before a scan.

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "imagecmd/ColorChooser.h"
#include "platform/ui/ControlItems.h"
#include "platform/ui/Prompter.h"
#include "scan/ScanSettings.h"
#include "scan/ScanStrings.h"
#include "scan/pages/ScanFilterDialog.h"

namespace scan {
namespace {

constexpr uint32_t kMessageStyle = ui::MB_OK | ui::MB_ICONEXCLAMATION;
// The list, the typed entry and the check before a scan share these bounds, and a row of the list
// is the number minus kMinColors.
constexpr int kMinColors = 3;
constexpr int kMaxColors = 256;
// The stored value of the second method for output 4; output 3 stores 1 for its second method.
constexpr int kMapMethod = 2;

std::string Text(uint32_t id) { return std::string(ScanStrings().Get(id)); }

// Compares byte by byte. The casts are needed because tolower is undefined for negative values,
// which bytes above 127 can be as plain char.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Keeps the closing slash, so folder, title and extension joined give the path again: "/p/a.b.pal"
// splits into "/p/", "a.b" and ".pal".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TitleOf(const std::string& path) {
  const std::string name = path.substr(FolderOf(path).size());
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(const std::string& path) {
  const std::string name = path.substr(FolderOf(path).size());
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string DefaultPalettePath() {
  img::CPaletteFile file;
  std::string path;
  file.GetDefaultPath(path);
  return path;
}

}  // namespace

using D = CScanFilterDialog;

// Showing also enables and hiding also disables. Code that wants a shown item disabled must do so
// after this call.
void CScanFilterDialog::ShowGroup(std::initializer_list<uint32_t> ids, bool show) {
  for (uint32_t id : ids) {
    ShowItem(id, show);
    EnableItem(id, show);
  }
}

void CScanFilterDialog::HideColorOptions() {
  ShowGroup({IDC_METHOD_LABEL, IDC_METHOD, IDC_COLORS_LABEL, IDC_COLORS, IDC_PALETTE_LABEL, IDC_PALETTE,
             IDC_PALETTE_EDIT, IDC_PALETTE_SAVE, IDC_SAVE_NAME_LABEL, IDC_SAVE_NAME, IDC_COLOR_MODIFY,
             IDC_SPECIFY_MODIFY, IDC_MODIFY_FILE_LABEL, IDC_MODIFY_FILE, IDC_COLOR_EDGE, IDC_MOIRE_RADIUS_LABEL,
             IDC_MOIRE_RADIUS, IDC_MOIRE_RADIUS_SLIDER, IDC_MOIRE_STRENGTH_LABEL, IDC_MOIRE_STRENGTH,
             IDC_MOIRE_STRENGTH_SLIDER, IDC_MOIRE, IDC_FOLD_THRESHOLD_LABEL, IDC_FOLD_THRESHOLD,
             IDC_FOLD_THRESHOLD_SLIDER, IDC_FOLD_STRENGTH_LABEL, IDC_FOLD_STRENGTH, IDC_FOLD_STRENGTH_SLIDER,
             IDC_COLOR_SPACE_LABEL, IDC_COLOR_SPACE},
            false);
  CScanSettings& s = *m_pSettings;
  // Express stays only for greyscale in factory mode.
  const bool express = s.m_nOutput == 2 && s.m_bFactoryMode && s.m_bHasGrayExpress;
  // Clears only the box; the stored express setting is not touched here.
  if (!express) CheckItem(IDC_EXPRESS, 0);
  ShowGroup({IDC_EXPRESS}, express);
}

// Searches the palette folder, or passes null when none is set, and keeps the result in
// m_paletteList, whose order is the row order OnSelChangePalette relies on.
void CScanFilterDialog::FillPaletteList() {
  CScanSettings& s = *m_pSettings;
  img::CPaletteFile file;
  int count = 0;
  m_paletteList = file.FindFiles(count, s.m_strPaletteFolder.empty() ? nullptr : s.m_strPaletteFolder.c_str());
  ResetItemContent(IDC_PALETTE);
  ShowGroup({IDC_PALETTE_LABEL, IDC_PALETTE, IDC_PALETTE_EDIT}, true);
  // With no palettes the controls stay visible but disabled, and the stored path is kept.
  if (m_paletteList.empty()) {
    for (uint32_t id : {IDC_PALETTE_LABEL, IDC_PALETTE, IDC_PALETTE_EDIT}) EnableItem(id, false);
    return;
  }
  int selected = -1;
  for (size_t i = 0; i < m_paletteList.size(); ++i) {
    AddItemString(IDC_PALETTE, m_paletteList[i].title);
    if (selected < 0 && EqualNoCase(m_paletteList[i].path, s.m_strColorPaletteFile)) selected = static_cast<int>(i);
  }
  // A stored path that is not in the list is replaced by the first file, so the record names the
  // palette the list shows.
  if (selected < 0) {
    s.m_strColorPaletteFile = m_paletteList[0].path;
    selected = 0;
  }
  SetItemSel(IDC_PALETTE, selected);
}

// Has to follow the ShowGroup call that enables both items, since it only narrows that down.
void CScanFilterDialog::RefreshPaletteSave() {
  const bool on = m_pSettings->m_bPaletteSave != 0;
  EnableItem(IDC_SAVE_NAME_LABEL, on);
  EnableItem(IDC_SAVE_NAME, on);
}

// Three steps depend on each other: the colour change must be on and files must exist before a
// file can be specified, and only then is the file list usable. The record's flags are read, not
// changed.
void CScanFilterDialog::RefreshColorModify() {
  CScanSettings& s = *m_pSettings;
  ShowGroup({IDC_COLOR_MODIFY, IDC_SPECIFY_MODIFY, IDC_MODIFY_FILE_LABEL, IDC_MODIFY_FILE}, true);
  m_pColorModifyFiles = s.GetColorModifyFileList(&m_nColorModifyFileCount);
  const bool offered = s.m_bColorModify && m_pColorModifyFiles && m_nColorModifyFileCount > 0;
  EnableItem(IDC_SPECIFY_MODIFY, offered);
  const bool files = offered && s.m_bSpecifyModifyFile;
  EnableItem(IDC_MODIFY_FILE_LABEL, files);
  EnableItem(IDC_MODIFY_FILE, files);
  // Leaves the stored file as it is while no file is being specified; only a usable list may
  // replace it.
  if (!files) return;
  ResetItemContent(IDC_MODIFY_FILE);
  int selected = -1;
  for (int i = 0; i < m_nColorModifyFileCount; ++i) {
    AddItemString(IDC_MODIFY_FILE, m_pColorModifyFiles[i].title);
    if (selected < 0 && EqualNoCase(m_pColorModifyFiles[i].path, s.m_strColorModifyFile)) selected = i;
  }
  if (selected < 0) {
    s.m_strColorModifyFile = m_pColorModifyFiles[0].path;
    selected = 0;
  }
  SetItemSel(IDC_MODIFY_FILE, selected);
}

// Refreshes the first groups and also corrects stored values that do not fit the output. It
// belongs before ColorOptionsAfter, which depends on the reduction method settled here.
void CScanFilterDialog::ColorOptionsBefore() {
  CScanSettings& s = *m_pSettings;
  const int out = s.m_nOutput;
  // 1. The reduction method.
  if (out == 3 || out == 4) {
    // Pairs of text id and stored method: output 3 offers 0 and 1, output 4 offers 0 and 2.
    const std::pair<uint32_t, int> methods[] = {{825, 0}, {out == 3 ? 826u : 827u, out == 3 ? 1 : kMapMethod}};
    ResetItemContent(IDC_METHOD);
    int selected = -1;
    for (int i = 0; i < 2; ++i) {
      AddItemString(IDC_METHOD, Text(methods[i].first));
      SetItemData(IDC_METHOD, i, methods[i].second);
      if (s.m_nReductionMethod == methods[i].second) selected = i;
    }
    // The stored method may belong to the other output: method 2 has no row under output 3 and
    // falls back to 0.
    if (selected < 0) {
      s.m_nReductionMethod = 0;
      selected = 0;
    }
    SetItemSel(IDC_METHOD, selected);
    ShowGroup({IDC_METHOD_LABEL, IDC_METHOD}, true);
  } else {
    if (out == 6) s.m_nReductionMethod = 0;
    ShowGroup({IDC_METHOD_LABEL, IDC_METHOD}, false);
  }
  // 2. The fixed palette.
  if (out == 6) {
    FillPaletteList();
  } else {
    ShowGroup({IDC_PALETTE_LABEL, IDC_PALETTE, IDC_PALETTE_EDIT}, false);
  }
  // 3. The number of colours.
  if (out == 4) {
    ResetItemContent(IDC_COLORS);
    // Gives 254 rows. 16 colours stand in row 13 and 256 in row 253.
    for (int n = kMinColors; n <= kMaxColors; ++n) {
      AddItemString(IDC_COLORS, std::to_string(n));
      SetItemData(IDC_COLORS, n - kMinColors, n);
    }
    // Any number out of range becomes 3, not the nearer bound, and keeps the row below valid.
    if (s.m_nColorNumber < kMinColors || s.m_nColorNumber > kMaxColors) s.m_nColorNumber = kMinColors;
    SetItemSel(IDC_COLORS, s.m_nColorNumber - kMinColors);
    ShowGroup({IDC_COLORS_LABEL, IDC_COLORS}, true);
  } else {
    ShowGroup({IDC_COLORS_LABEL, IDC_COLORS}, false);
  }
  // 4. The palette saved after the scan.
  ShowGroup({IDC_PALETTE_SAVE, IDC_SAVE_NAME_LABEL, IDC_SAVE_NAME}, out == 4);
  if (out == 4) {
    // Only the title is shown and edited; OnChangeSaveName puts folder and extension back.
    m_strPaletteName = TitleOf(s.m_strSavePaletteFile);
    RefreshPaletteSave();
  }
  // 5. The colour change.
  RefreshColorModify();
}

void CScanFilterDialog::ColorOptionsAfter() {
  CScanSettings& s = *m_pSettings;
  // Output 3 with method 0 takes away express, edge sharpening, moire and crease reduction; the
  // colour space does not depend on it.
  const bool nearest3 = s.m_nOutput == 3 && s.m_nReductionMethod == 0;
  // 7. Express.
  const bool express = !nearest3 && (s.m_bHasExpress || (s.m_bFactoryMode && s.m_bHasGrayExpress));
  if (!express) {
    // Cleared in the record too, so that a hidden option cannot stay on.
    s.m_bExpress = 0;
    CheckItem(IDC_EXPRESS, 0);
  }
  ShowGroup({IDC_EXPRESS}, express);
  // 8. Edge sharpening.
  ShowGroup({IDC_COLOR_EDGE}, !nearest3);
  // 9. Moire reduction, which high resolutions and rapid scan exclude.
  const bool moire = s.m_bHasMoireReduction && !nearest3;
  ShowGroup({IDC_MOIRE_RADIUS_LABEL, IDC_MOIRE_RADIUS, IDC_MOIRE_RADIUS_SLIDER, IDC_MOIRE_STRENGTH_LABEL,
             IDC_MOIRE_STRENGTH, IDC_MOIRE_STRENGTH_SLIDER, IDC_MOIRE},
            moire);
  if (moire) {
    // Ranges go before positions, because a position is meaningful only within the limits of its
    // slider.
    SetItemRange(IDC_MOIRE_RADIUS_SLIDER, s.m_rangeMoireRadius.m_nMin, s.m_rangeMoireRadius.m_nMax);
    SetItemRange(IDC_MOIRE_STRENGTH_SLIDER, s.m_rangeMoireThreshold.m_nMin, s.m_rangeMoireThreshold.m_nMax);
    SetItemPos(IDC_MOIRE_RADIUS_SLIDER, s.m_nColorMoireRadius);
    SetItemPos(IDC_MOIRE_STRENGTH_SLIDER, s.m_nColorMoireThreshold);
    // At 599 moire reduction stays available, at 600 it is switched off and its box disabled. This
    // must follow ShowGroup, which has just enabled the box.
    if (s.m_nResolution > 599 || s.m_bRapidScanMode) {
      s.m_bColorMoireReduction = 0;
      EnableItem(IDC_MOIRE, false);
    }
  }
  // 10. Crease reduction.
  const bool fold = s.m_bHasFoldReduce && !nearest3;
  ShowGroup({IDC_FOLD_THRESHOLD_LABEL, IDC_FOLD_THRESHOLD, IDC_FOLD_THRESHOLD_SLIDER, IDC_FOLD_STRENGTH_LABEL,
             IDC_FOLD_STRENGTH, IDC_FOLD_STRENGTH_SLIDER},
            fold);
  if (fold) {
    SetItemRange(IDC_FOLD_THRESHOLD_SLIDER, s.m_rangeFoldThreshold.m_nMin, s.m_rangeFoldThreshold.m_nMax);
    SetItemRange(IDC_FOLD_STRENGTH_SLIDER, s.m_rangeFoldStrength.m_nMin, s.m_rangeFoldStrength.m_nMax);
    SetItemPos(IDC_FOLD_THRESHOLD_SLIDER, s.m_nColorFoldReduceThreshold);
    SetItemPos(IDC_FOLD_STRENGTH_SLIDER, s.m_nColorFoldReduceStrength);
  }
  // 11. The colour space (the value stays as stored).
  ShowGroup({IDC_COLOR_SPACE_LABEL, IDC_COLOR_SPACE}, s.m_bHasColorSpace != 0);
  if (s.m_bHasColorSpace) {
    ResetItemContent(IDC_COLOR_SPACE);
    AddItemString(IDC_COLOR_SPACE, Text(330));
    SetItemData(IDC_COLOR_SPACE, 0, 0);
    AddItemString(IDC_COLOR_SPACE, Text(331));
    SetItemData(IDC_COLOR_SPACE, 1, 1);
    // Any stored value other than 1 is shown as the first entry without being rewritten.
    SetItemSel(IDC_COLOR_SPACE, s.m_nColorSpace == 1 ? 1 : 0);
  }
}

void CScanFilterDialog::OnSelChangeMethod() {
  CScanSettings& s = *m_pSettings;
  const int sel = GetItemSel(IDC_METHOD);
  if (sel < 0) return;
  s.m_nReductionMethod = static_cast<int>(GetItemData(IDC_METHOD, sel));
  // Caps the number for the map method at 256; ColorOptionsBefore deals with numbers that are too
  // small.
  if (s.m_nReductionMethod == kMapMethod && s.m_nColorNumber >= kMaxColors) s.m_nColorNumber = kMaxColors;
  // The method decides which groups ColorOptionsAfter shows, so a change of method needs the whole
  // page refreshed.
  UpdateControls();
  if (m_pDocumentPage && m_pDocumentPage->IsCreated()) m_pDocumentPage->UpdateControls();
}

void CScanFilterDialog::OnSelChangeColors() {
  const int sel = GetItemSel(IDC_COLORS);
  if (sel >= 0) m_pSettings->m_nColorNumber = static_cast<int>(GetItemData(IDC_COLORS, sel));
}

void CScanFilterDialog::OnEditChangeColors() {
  const std::string text = GetItemText(IDC_COLORS);
  if (text.empty() || !AllDigits(text)) {
    ui::MessageBox(Text(1119), kMessageStyle);
    return;
  }
  // Nine digits always fit an int, ten may not, and std::stoi would then throw.
  if (text.size() > 9) return;
  const int n = std::stoi(text);
  // Numbers out of range are passed over silently, since they may be half typed: for "16" the "1"
  // is ignored and 16 is stored. For "300" the record stops at 30, and CheckColorNumber refuses
  // the text before a scan.
  if (n >= kMinColors && n <= kMaxColors) m_pSettings->m_nColorNumber = n;
}

void CScanFilterDialog::OnSelChangePalette() {
  const int sel = GetItemSel(IDC_PALETTE);
  // The upper bound guards the lookup, because the row is used directly as an index into
  // m_paletteList.
  if (sel >= 0 && sel < static_cast<int>(m_paletteList.size()))
    m_pSettings->m_strColorPaletteFile = m_paletteList[static_cast<size_t>(sel)].path;
}

void CScanFilterDialog::OnEditPalette() {
  CScanSettings& s = *m_pSettings;
  s.m_bBusy = 1;
  kelda::CSavePaletteDialog editor(this);
  editor.m_strPath = s.m_strColorPaletteFile;
  editor.m_nColors = kMaxColors;
  editor.m_bEdit = TRUE;
  if (editor.DoModal() == ui::IDOK) {
    if (!editor.m_strPath.empty()) s.m_strColorPaletteFile = editor.m_strPath;
    // Reads the folder again after the path is stored, so the edited palette is selected if it is
    // found there; otherwise the first one is taken.
    FillPaletteList();
  }
  s.m_bBusy = 0;
}

void CScanFilterDialog::OnPaletteSave() {
  // The box has to be read into the record first, because RefreshPaletteSave looks only at the
  // record.
  UpdateData(true);
  RefreshPaletteSave();
}

void CScanFilterDialog::OnChangeSaveName() {
  // Changes made while the page fills its own controls are not user input and must not be read
  // back.
  if (updating_) return;
  UpdateData(true);
  const std::string def = DefaultPalettePath();
  // Only the title comes from the user. If the default path were "/p/def.pal", the title "shop"
  // would give "/p/shop.pal".
  m_pSettings->m_strSavePaletteFile = FolderOf(def) + m_strPaletteName + ExtensionOf(def);
}

void CScanFilterDialog::OnColorModify() {
  CScanSettings& s = *m_pSettings;
  s.m_bColorModify = !s.m_bColorModify;
  // Specifying a file makes no sense without the colour change, so it is switched off with it.
  // RefreshColorModify only enables or disables that box, which is why its check is set separately
  // afterwards.
  if (!s.m_bColorModify) s.m_bSpecifyModifyFile = 0;
  RefreshColorModify();
  CheckItem(IDC_SPECIFY_MODIFY, s.m_bSpecifyModifyFile ? 1 : 0);
}

void CScanFilterDialog::OnSpecifyModify() {
  CScanSettings& s = *m_pSettings;
  s.m_bSpecifyModifyFile = !s.m_bSpecifyModifyFile;
  RefreshColorModify();
}

void CScanFilterDialog::OnSelChangeModifyFile() {
  const int sel = GetItemSel(IDC_MODIFY_FILE);
  if (sel >= 0 && m_pColorModifyFiles && sel < m_nColorModifyFileCount)
    m_pSettings->m_strColorModifyFile = m_pColorModifyFiles[sel].path;
}

void CScanFilterDialog::OnMoire() {
  CScanSettings& s = *m_pSettings;
  s.m_bColorMoireReduction = !s.m_bColorMoireReduction;
  // Moire reduction and rapid scan exclude each other. Without clearing rapid scan, the next
  // ColorOptionsAfter would switch moire reduction off again.
  if (s.m_bColorMoireReduction) {
    s.m_bScanDraft = 0;
    s.m_bRapidScanMode = 0;
  }
  if (m_pDocumentPage && m_pDocumentPage->IsCreated()) m_pDocumentPage->UpdateControls();
  if (m_pOptionPage && m_pOptionPage->IsCreated()) m_pOptionPage->UpdateControls();
  // Gives the focus back to the box after the other pages have been refreshed.
  FocusItem(IDC_MOIRE);
}

// Carries a typed value over to its slider. A value that cannot be read back leaves the slider
// where it was, and an id not named below counts as the crease strength.
void CScanFilterDialog::OnChangeFilterValue(uint32_t edit) {
  if (updating_) return;
  if (!UpdateData(true)) return;
  CScanSettings& s = *m_pSettings;
  const int value = edit == IDC_MOIRE_RADIUS      ? s.m_nColorMoireRadius
                    : edit == IDC_MOIRE_STRENGTH  ? s.m_nColorMoireThreshold
                    : edit == IDC_FOLD_THRESHOLD  ? s.m_nColorFoldReduceThreshold
                                                  : s.m_nColorFoldReduceStrength;
  // Relies on each slider's id being its edit's id plus one; renumbering the controls has to keep
  // that.
  SetItemPos(edit + 1, value);
}

void CScanFilterDialog::OnSelChangeColorSpace() {
  const int sel = GetItemSel(IDC_COLOR_SPACE);
  if (sel >= 0) m_pSettings->m_nColorSpace = static_cast<int>(GetItemData(IDC_COLOR_SPACE, sel));
}

void CScanFilterDialog::OnColorToggle(uint32_t check) {
  CScanSettings& s = *m_pSettings;
  if (check == IDC_EXPRESS) s.m_bExpress = !s.m_bExpress;
  if (check == IDC_COLOR_EDGE) s.m_bColorEdgeSharpening = !s.m_bColorEdgeSharpening;
}

// Checks the typed number first, then the palette name and folder, the latter two only when the
// palette is to be saved. The first failure gives a message, brings the page to the front and
// returns false.
bool CScanFilterDialog::CheckColorNumber() {
  CScanSettings& s = *m_pSettings;
  const std::string text = GetItemText(IDC_COLORS);
  bool ok = false;
  if (text.empty() || !AllDigits(text)) {
    ui::MessageBox(Text(1119), kMessageStyle);
  } else {
    // More than nine digits count as 257, which fails the range check without calling std::stoi on
    // a number it might not hold.
    const int n = text.size() > 9 ? kMaxColors + 1 : std::stoi(text);
    ok = n >= kMinColors && n <= kMaxColors;
    if (!ok) {
      char buf[128];
      // The string is used as a format, so text 1118 must take exactly two integers, the lower
      // bound first. Longer results are cut to 127 characters.
      std::snprintf(buf, sizeof buf, Text(1118).c_str(), kMinColors, kMaxColors);
      ui::MessageBox(buf, kMessageStyle);
    }
  }
  if (!ok) {
    SelectSelf();
    FocusItem(IDC_COLORS);
    return false;
  }
  if (!s.m_bPaletteSave) return true;
  if (m_strPaletteName.empty()) {
    ui::MessageBox(Text(1267), kMessageStyle);
    SelectSelf();
    FocusItem(IDC_SAVE_NAME);
    return false;
  }
  // The palette folder must be a folder; a missing one is made.
  const std::string folder = FolderOf(DefaultPalettePath());
  std::error_code ec;
  const std::filesystem::path dir(folder);
  bool made = std::filesystem::is_directory(dir, ec);
  // Missing parent folders are made as well. If something other than a folder already has that
  // path, nothing is created and the message follows. The error_code overloads report failures
  // without throwing.
  if (!made && !std::filesystem::exists(dir, ec)) made = std::filesystem::create_directories(dir, ec) && !ec;
  if (!made) {
    ui::MessageBox(Text(1263), kMessageStyle);
    SelectSelf();
    return false;
  }
  return true;
}

}  // namespace scan
