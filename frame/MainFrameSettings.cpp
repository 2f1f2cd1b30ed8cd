/*
 * Moves the main frame's settings between a profile and one settings object, and keeps window
 * positions on the screen. One table of entries serves both directions: loading and saving walk it
 * in the same order, and the direction follows from whether the input or the output profile is
 * set. Plain values are handled by kind, with defaults taken from a freshly built settings object,
 * while groups with rules of their own run as steps inside the same walk. The scan section goes
 * first and has its own pair of functions, which the setting slots use too. Views share part of
 * the values through the global frame options, which are published from the settings and collected
 * back into them.
 */
#include "frame/MainFrameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/AppProfile.h"
#include "app/FrameOptions.h"
#include "image/ImageSettings.h"
#include "platform/core/Format.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/secrets/SecretStore.h"
#include "platform/ui/Placement.h"
#include "platform/ui/Window.h"
#include "scan/NetworkTarget.h"
#include "scan/ScanSettings.h"

namespace kelda {
namespace {

constexpr uint32_t kIdsScanSlotBase = 749;  // + slot number 1..16
constexpr uint32_t kIdsDefaultTextFace = 810;
constexpr const char* kOption = "Option";
constexpr const char* kView = "View";
// Appended to a section name, so the first tool is stored under "Option\\Item0", counting from 0.
constexpr const char* kItem = "\\Item%d";
constexpr const char* kMailPassword = "Mail Password";

// Gives the fallback when the string table has no text for the id.
std::string TextOf(uint32_t id, const char* fallback) {
  const std::string_view text = plat::LoadText(id);
  return text.empty() ? std::string(fallback) : std::string(text);
}

// Ranges of the option pages: outside them a stored value reads as its default.
bool MagnifierScale(int v) { return v == 1 || v == 2 || v == 4 || v == 8; }
bool LoupeSize(int v) { return v >= 50 && v <= 500; }
bool Resolution(int v) { return v >= 50 && v <= 9600; }
bool Quality(int v) { return v >= 1 && v <= 100; }
bool RecentFiles(int v) { return v >= 1 && v <= 10; }
// Only these three sizes exist: a stored 100 is not rounded to a neighbour but replaced by the
// default.
bool ThumbnailSize(int v) { return v == 80 || v == 120 || v == 160; }
bool PrintPercent(int v) { return v >= 25 && v <= 400; }
// The limits apply when the zoom is read, so 0.0625 and 8 are still accepted.
constexpr double kMinDetailZoom = 1.0 / 16;
constexpr double kMaxDetailZoom = 8.0;

// A kFolder differs from a kString only in its default, which comes from the context instead of
// the default settings. A kStep does its reading and writing itself.
enum class Kind { kInt, kColor, kString, kFolder, kColors, kStep };

// The state of one walk through the table. Exactly one of in and out is set, and loading() decides
// by in alone.
struct Io {
  const plat::Profile* in = nullptr;
  plat::Profile* out = nullptr;
  // When saving, this refers to an object that the caller passed as const, so a step must not
  // write to it unless loading() is true.
  MainFrameSettings& s;
  const MainFrameSettings& defaults;
  const SettingsContext& context;
  bool loading() const { return in != nullptr; }
};

// One line of the settings table. Which of the optional fields count depends on the kind; the
// builder functions below set only the matching ones.
struct Entry {
  const char* section;
  const char* name;
  Kind kind;
  // A function instead of a fixed address, so the same entry can find its member both in the
  // settings and in the defaults.
  void* (*addr)(MainFrameSettings&) = nullptr;
  bool (*valid)(int) = nullptr;  // kInt: the accepted values
  COLORREF fill = 0;             // kColors: fill of a short block
  void (*step)(Io&) = nullptr;   // kStep: reads or writes a group of its own

  // The cast from void* checks nothing: T must be the member's real type. An entry built with the
  // wrong function would read or write foreign memory.
  template <typename T>
  T& Ref(MainFrameSettings& s) const {
    return *static_cast<T*>(addr(s));
  }
  template <typename T>
  const T& Ref(const MainFrameSettings& s) const {
    // The const is removed only to call addr, which takes the address and changes nothing.
    return *static_cast<T*>(addr(const_cast<MainFrameSettings&>(s)));
  }
};

// The name is pasted behind "s.", so nested members such as m_rcDetail.left work as well. The
// lambda captures nothing and therefore converts to the plain function pointer an Entry holds.
#define KELDA_SETTING(member) [](MainFrameSettings& s) -> void* { return &s.member; }

// Without a valid function, any stored number is accepted.
Entry Int(const char* section, const char* name, void* (*addr)(MainFrameSettings&), bool (*valid)(int) = nullptr) {
  return {section, name, Kind::kInt, addr, valid};
}
Entry Color(const char* section, const char* name, void* (*addr)(MainFrameSettings&)) {
  return {section, name, Kind::kColor, addr};
}
Entry String(const char* section, const char* name, void* (*addr)(MainFrameSettings&)) {
  return {section, name, Kind::kString, addr};
}
Entry Folder(const char* section, const char* name, void* (*addr)(MainFrameSettings&)) {
  return {section, name, Kind::kFolder, addr};
}
Entry Colors(const char* section, const char* name, void* (*addr)(MainFrameSettings&), COLORREF fill) {
  return {section, name, Kind::kColors, addr, nullptr, fill};
}
// Section and name stay empty, because a step names its keys itself.
Entry Step(void (*step)(Io&)) { return {"", "", Kind::kStep, nullptr, nullptr, 0, step}; }

// --- Groups with rules of their own ---

void WorkFileMode(Io& io) {
  // Needs the temp-file values already loaded, so its place in the table must stay behind them. It
  // has nothing to write when saving.
  if (io.loading() && io.context.applyWorkFileMode) ApplyWorkFileMode(io.s);
}

// The profile's path is part of the key, so two profiles keep separate passwords. Loading and
// saving must build the same key, or a stored password is not found again.
plat::SecretKey MailPasswordKey(const plat::Profile& profile) {
  return {kProgramName, profile.Path().string(), kMailPassword};
}

plat::SecretStore& Secrets(const SettingsContext& context) {
  // A store given in the context takes the place of the current one, which lets a caller direct
  // the password elsewhere.
  return context.secrets ? *context.secrets : plat::CurrentSecretStore();
}

// The password lives in the secret store; the profile's value stays empty, so that no readable
// form of it is ever written. A value that another program left there is not taken.
void MailPassword(Io& io) {
  if (io.loading()) {
    // A password that is not in the store reads as empty, which is no error.
    io.s.m_strMailPassword = Secrets(io.context).Lookup(MailPasswordKey(*io.in)).value_or("");
    // A core dump would carry the password in the clear.
    if (!io.s.m_strMailPassword.empty()) plat::KeepNoCoreDumps();
    return;
  }
  // Repeated for saving, since the password may have been typed after loading found none.
  if (!io.s.m_strMailPassword.empty()) plat::KeepNoCoreDumps();
  plat::SecretStore& secrets = Secrets(io.context);
  const plat::SecretKey key = MailPasswordKey(*io.out);
  // An empty password deletes the stored one. A failed Store does the same, so that the next start
  // does not come up with an outdated password.
  if (io.s.m_strMailPassword.empty() || !secrets.Store(key, io.s.m_strMailPassword)) secrets.Clear(key);
  // Overwrites whatever the profile held under this name.
  io.out->WriteString(kOption, kMailPassword, "");
}

void UserTools(Io& io) {
  if (io.loading()) {
    int count = io.in->GetInt(kOption, "Tool Settings Count", 0);
    // A count outside the limits is taken as 0, not cut to the maximum.
    if (count < 0 || count > kMaxUserTools) count = 0;
    io.s.m_aToolSettings.clear();
    for (int i = 0; i < count; ++i) {
      const std::string item = std::string(kOption) + plat::Format(kItem, i);
      // The list ends at the first item without values: with a count of 3 but only Item0 and Item2
      // present, one tool is loaded.
      if (io.in->ValueNames(item).empty()) break;
      io.s.m_aToolSettings.push_back({io.in->GetString(item, "App Name", ""), io.in->GetString(item, "Command", ""),
                                      io.in->GetString(item, "Param", ""), io.in->GetString(item, "Dir", "")});
    }
    return;
  }
  // Items left from a longer list are not removed; the count keeps them from being read.
  io.out->WriteInt(kOption, "Tool Settings Count", int(io.s.m_aToolSettings.size()));
  for (size_t i = 0; i < io.s.m_aToolSettings.size(); ++i) {
    const std::string item = std::string(kOption) + plat::Format(kItem, int(i));
    const OptionToolData& tool = io.s.m_aToolSettings[i];
    io.out->WriteString(item, "App Name", tool.strAppName);
    io.out->WriteString(item, "Command", tool.strCommand);
    io.out->WriteString(item, "Param", tool.strParam);
    io.out->WriteString(item, "Dir", tool.strDir);
  }
}

// A size written by older versions as whole millimetres is taken as it is.
double ReadCropSize(const plat::Profile& profile, const std::string& name, const char* def) {
  const int mm = profile.GetInt(kOption, name, 0);
  if (mm > 0) return mm;
  // Sizes are normally stored as decimal text, "210.00" giving 210.0. Text that is no number gives
  // 0.0, as atof defines it.
  return std::atof(profile.GetString(kOption, name, def).c_str());
}

// The key names count from 1, so User1CropWidth belongs to index 0.
void CropSizes(Io& io) {
  for (int i = 0; i < kUserCropSizes; ++i) {
    const std::string width = plat::Format("User%dCropWidth", i + 1);
    const std::string height = plat::Format("User%dCropHeight", i + 1);
    if (io.loading()) {
      io.s.m_dUserCropWidth[i] = ReadCropSize(*io.in, width, "210.00");
      io.s.m_dUserCropHeight[i] = ReadCropSize(*io.in, height, "297.00");
    } else {
      // Two decimals are kept: a width of 215.904 is stored as "215.90".
      io.out->WriteString(kOption, width, plat::Format("%.2f", io.s.m_dUserCropWidth[i]));
      io.out->WriteString(kOption, height, plat::Format("%.2f", io.s.m_dUserCropHeight[i]));
    }
  }
}

// The zoom as two ints: the integer part times 10000 and the fraction in 1/10000.
void DetailZoom(Io& io) {
  if (io.loading()) {
    const uint32_t high = uint32_t(io.in->GetInt(kOption, "Detail View Scale Height", 10000));
    // The casts to unsigned turn a negative stored value into a huge one, which then fails the
    // range test: -1 becomes 4294967295 and a zoom of about 429497, so the default is used.
    const uint32_t low = uint32_t(io.in->GetInt(kOption, "Detail View Scale Low", 0));
    const double zoom = (double(high) + double(low)) / 10000.0;
    io.s.m_dDetailZoom = zoom >= kMinDetailZoom && zoom <= kMaxDetailZoom ? zoom : io.defaults.m_dDetailZoom;
    return;
  }
  // A zoom of 2.5 is written as 20000 and 5000, and loading adds them up again to 25000 / 10000 =
  // 2.5. Digits beyond the fourth decimal are cut off.
  const double zoom = io.s.m_dDetailZoom;
  io.out->WriteInt(kOption, "Detail View Scale Height", int(std::trunc(zoom)) * 10000);
  io.out->WriteInt(kOption, "Detail View Scale Low", int(zoom * 10000) % 10000);
}

void ScanSlotTitles(Io& io) {
  if (!io.loading()) return;  // the slot commands write them
  for (int i = 0; i < kScanSlotCount; ++i) {
    // These sections are the ones the slot commands write, numbered from 1.
    const std::string title = io.in->GetString(plat::Format("Scan%d", i + 1), "Title", "");
    // The stored title is the only mark of a saved slot; an unsaved one shows a numbered default
    // name instead.
    io.s.m_bScanSlotSaved[i] = !title.empty();
    io.s.m_strScanSlotTitle[i] =
        title.empty() ? TextOf(kIdsScanSlotBase + i + 1, plat::Format("設定%d", i + 1).c_str()) : title;
  }
}

void ColorOperateCustomColors(Io& io) {
  // Each colour has a key of its own here, unlike the kColors entries, which store a whole set as
  // one binary block.
  for (int i = 0; i < 16; ++i) {
    const std::string name = plat::Format("Custom Color %d", i);
    if (io.loading())
      io.s.m_aColorOperateCustomColors[i] = COLORREF(io.in->GetInt("ColorOperate", name, 0));
    else
      io.out->WriteInt("ColorOperate", name, int(io.s.m_aColorOperateCustomColors[i]));
  }
}

enum class ListKind { kDelete, kModify, kExtract };

// The kind selects the section, the list and the new-window flag; after that the three lists share
// one code path. The references point into io.s, so loading fills the settings directly.
void ColorList(Io& io, ListKind kind) {
  const char* section = kind == ListKind::kDelete   ? "ColorOperate\\Delete"
                        : kind == ListKind::kModify ? "ColorOperate\\Modify"
                                                    : "ColorOperate\\Extract";
  imgops::CColorModifyDataArray& list = kind == ListKind::kDelete   ? io.s.m_aColorDelete
                                        : kind == ListKind::kModify ? io.s.m_aColorModify
                                                                    : io.s.m_aColorExtract;
  BOOL& newWindow = kind == ListKind::kDelete   ? io.s.m_bColorDeleteNewWindow
                    : kind == ListKind::kModify ? io.s.m_bColorModifyNewWindow
                                                : io.s.m_bColorExtractNewWindow;
  // Entries of the delete list have no replacement colour, so the key is neither read nor written
  // for them.
  const bool withAfter = kind != ListKind::kDelete;
  if (io.loading()) {
    const plat::Profile& p = *io.in;
    const int count = p.GetInt(section, "Count", 0);
    // Emptied first, so that loading again into the same settings does not append to the old
    // entries.
    list.RemoveAll();
    // The count alone is not trusted: the entries end at the first one that is not there.
    for (int i = 0; i < count; ++i) {
      const std::string item = section + plat::Format(kItem, i);
      if (p.ValueNames(item).empty()) break;
      imgops::ColorModifyData entry;
      entry.crBefore = COLORREF(p.GetInt(item, "Before Color", 0));
      // The key has two spaces between its words. Reading and writing must keep that spelling, or
      // stored replacement colours are lost.
      if (withAfter) entry.crAfter = COLORREF(p.GetInt(item, "After  Color", 0));
      entry.nRange = p.GetInt(item, "Range", 0);
      list.Add(entry);
    }
    newWindow = p.GetInt(section, "New Window", 0);
    list.m_bColorRangeAll = p.GetInt(section, "Color Range All", 0);
    // The values for the remaining colours exist in the modify section alone.
    if (kind == ListKind::kModify) {
      list.m_bModifyOtherColor = p.GetInt(section, "Modify Other Color", 0);
      list.m_crOtherColor = COLORREF(p.GetInt(section, "Other Color", 0xFFFFFF));
      list.m_bModifyOutOfArea = p.GetInt(section, "Modify Out of Area", 0);
    }
    return;
  }
  plat::Profile& p = *io.out;
  // Loading stops at an item without values, and saving writes values for each item below the
  // count, so a saved list comes back whole.
  const int count = int(list.GetSize());
  p.WriteInt(section, "Count", count);
  p.WriteInt(section, "New Window", newWindow);
  p.WriteInt(section, "Color Range All", list.m_bColorRangeAll);
  if (kind == ListKind::kModify) {
    p.WriteInt(section, "Modify Other Color", list.m_bModifyOtherColor);
    p.WriteInt(section, "Other Color", int(list.m_crOtherColor));
    p.WriteInt(section, "Modify Out of Area", list.m_bModifyOutOfArea);
  }
  // Entries past the count from earlier runs stay: the count governs.
  for (int i = 0; i < count; ++i) {
    const std::string item = section + plat::Format(kItem, i);
    const imgops::ColorModifyData& entry = list[i];
    p.WriteInt(item, "Before Color", int(entry.crBefore));
    if (withAfter) p.WriteInt(item, "After  Color", int(entry.crAfter));
    p.WriteInt(item, "Range", entry.nRange);
  }
}

void DeleteList(Io& io) { ColorList(io, ListKind::kDelete); }
void ModifyList(Io& io) { ColorList(io, ListKind::kModify); }
void ExtractList(Io& io) { ColorList(io, ListKind::kExtract); }

// --- The values in the order they are read and written ---

const char* const kBrowse = "Browse";
const char* const kEdit = "Edit";
const char* const kDec1 = "Tool\\Decrease\\1Bpp";
const char* const kDec8 = "Tool\\Decrease\\8Bpp";
const char* const kInc8 = "Tool\\Increase\\8Bpp";
const char* const kInc24 = "Tool\\Increase\\24Bpp";

// The order matters where a step uses members that were loaded before it, as WorkFileMode does.
// The names are the stored keys, including spellings such as "ChageEditDrawColor"; changing one
// makes existing profiles fall back to the default for it. A new setting needs a single entry here
// to be both loaded and saved, and its builder must match the member's type.
const Entry kEntries[] = {
    Folder(kOption, "Current Folder", KELDA_SETTING(m_strCurrentFolder)),
    Int(kOption, "Promote", KELDA_SETTING(m_nPromote)),
    Int(kOption, "Rapid View", KELDA_SETTING(m_bRapidView)),
    Int(kOption, "View Maximize", KELDA_SETTING(m_bViewMaximize)),
    Int(kOption, "Magnify Glass Scale", KELDA_SETTING(m_nMagnifyGlassScale), MagnifierScale),
    Int(kOption, "Magnify Glass Size X", KELDA_SETTING(m_nMagnifyGlassSizeX), LoupeSize),
    Int(kOption, "Magnify Glass Size Y", KELDA_SETTING(m_nMagnifyGlassSizeY), LoupeSize),
    Int(kOption, "Default Resolution", KELDA_SETTING(m_nDefaultResolution), Resolution),
    Int(kOption, "JPEG Compression Rate", KELDA_SETTING(m_nJpegQuality), Quality),
    Int(kOption, "Recent File List", KELDA_SETTING(m_nRecentFileCount), RecentFiles),
    Int(kOption, "Scan Setting List", KELDA_SETTING(m_nScanSettingList)),
    Int(kOption, "Crop Base Point", KELDA_SETTING(m_nCropBasePoint)),
    Int(kOption, "Image Smooth", KELDA_SETTING(m_bImageSmooth)),
    Int(kOption, "Use Temp File", KELDA_SETTING(m_bUseTempFile)),
    Int(kOption, "User Temp Folder", KELDA_SETTING(m_bUserTempFolder)),
    String(kOption, "Temp Folder", KELDA_SETTING(m_strTempFolder)),
    Int(kOption, "Temp Compress", KELDA_SETTING(m_bTempCompress)),
    Step(WorkFileMode),
    Int(kOption, "Paper Unit", KELDA_SETTING(m_nPaperUnit)),
    String(kOption, "Mail Name", KELDA_SETTING(m_strMailName)),
    String(kOption, "Mail Account", KELDA_SETTING(m_strMailAccount)),
    Step(MailPassword),
    String(kOption, "Mail Address", KELDA_SETTING(m_strMailFrom)),
    Int(kOption, "Mail Interval Time", KELDA_SETTING(m_nMailIntervalTime)),
    Int(kOption, "Mail Time Out", KELDA_SETTING(m_nMailTimeOut)),
    Int(kOption, "Mail Notify Complete", KELDA_SETTING(m_bMailNotifyComplete)),
    String(kOption, "Mail Notify Address", KELDA_SETTING(m_strMailNotifyAddress)),
    String(kOption, "Mail POP Server", KELDA_SETTING(m_strMailPopServer)),
    Int(kOption, "Mail POP Port", KELDA_SETTING(m_nMailPopPort)),
    String(kOption, "Mail SMTP Server", KELDA_SETTING(m_strMailSmtpServer)),
    Int(kOption, "Mail SMTP Port", KELDA_SETTING(m_nMailSmtpPort)),
    Int(kOption, "Unit", KELDA_SETTING(m_nUnit)),
    Int(kOption, "Scale", KELDA_SETTING(m_nScale)),
    Int(kOption, "Scale Base", KELDA_SETTING(m_nScaleBase)),
    Int(kOption, "ChageEditDrawColor", KELDA_SETTING(m_bChangeEditDrawColor)),
    Int(kOption, "ChageEditEraseColor", KELDA_SETTING(m_bChangeEditEraseColor)),
    Color(kOption, "EditDrawColor", KELDA_SETTING(m_crEditDrawColor)),
    Color(kOption, "EditEraseColor", KELDA_SETTING(m_crEditEraseColor)),
    Color(kOption, "EditRuberBandColor", KELDA_SETTING(m_crEditRubberBandColor)),
    Colors(kOption, "EditCustomColors", KELDA_SETTING(m_aEditCustomColors), 0),
    Int(kOption, "Thumbnail Promote", KELDA_SETTING(m_nThumbnailPromote)),
    Int(kOption, "Thumbnail Size", KELDA_SETTING(m_nThumbnailSize), ThumbnailSize),
    Int(kOption, "Thumbnail Preview", KELDA_SETTING(m_bThumbnailPreview)),
    Step(UserTools),
    Int(kOption, "Half Size Margin Rate", KELDA_SETTING(m_nHalfSizeMarginRate)),
    Int(kOption, "Despeckle Size", KELDA_SETTING(m_nDespeckleSize)),
    Int(kOption, "Erase Salt Noise", KELDA_SETTING(m_bEraseSaltNoise)),
    Step(CropSizes),
    Int(kOption, "Resize Unit", KELDA_SETTING(m_nResizeUnit)),
    Int(kOption, "Resize Paper Size", KELDA_SETTING(m_nResizePaperSize)),
    Int(kOption, "Resize Paper Width", KELDA_SETTING(m_nResizePaperWidth)),
    Int(kOption, "Resize Paper Length", KELDA_SETTING(m_nResizePaperLength)),
    Int(kOption, "Resize Preserve Aspect", KELDA_SETTING(m_bResizePreserveAspect)),
    Int(kOption, "Resize Type", KELDA_SETTING(m_nResizeType)),
    Int(kOption, "Print Scale", KELDA_SETTING(m_printOptions.m_nPrintScale)),
    Int(kOption, "Print Scale Size", KELDA_SETTING(m_printOptions.m_nPrintScaleSize), PrintPercent),
    Int(kOption, "Print Direct", KELDA_SETTING(m_printOptions.m_bPrintDirect)),
    Int(kOption, "Print Center", KELDA_SETTING(m_printOptions.m_bPrintCenter)),
    Int(kOption, "Print Command", KELDA_SETTING(m_printOptions.m_nPrintCommand)),
    Step(DetailZoom),
    Int(kOption, "Detail View Point X", KELDA_SETTING(m_rcDetail.left)),
    Int(kOption, "Detail View Point Y", KELDA_SETTING(m_rcDetail.top)),
    Int(kOption, "Detail View Size X", KELDA_SETTING(m_rcDetail.right)),
    Int(kOption, "Detail View Size Y", KELDA_SETTING(m_rcDetail.bottom)),
    Int(kView, "Palette Tool", KELDA_SETTING(m_bPaletteToolShown)),
    Int(kView, "Palette Tool Full Size", KELDA_SETTING(m_bPaletteToolFullSize)),
    Int(kView, "Palette Tool Point X", KELDA_SETTING(m_ptPaletteTool.x)),
    Int(kView, "Palette Tool Point Y", KELDA_SETTING(m_ptPaletteTool.y)),
    Colors(kView, "Palette Tool CustomColors", KELDA_SETTING(m_customColors), 0),
    Step(ScanSlotTitles),
    Int(kDec1, "Mode", KELDA_SETTING(m_nDecrease1Mode)),
    Int(kDec1, "Threshold", KELDA_SETTING(m_nDecrease1Threshold)),
    Int(kDec1, "Variability", KELDA_SETTING(m_nDecrease1Variability)),
    Int(kDec1, "Single File Type", KELDA_SETTING(m_decrease1FileTypes.nSingle)),
    Int(kDec1, "Multi File Type", KELDA_SETTING(m_decrease1FileTypes.nMulti)),
    Step(ColorOperateCustomColors),
    Step(ModifyList),
    Int(kOption, "Show Preview", KELDA_SETTING(m_bShowPreview)),
    Int(kOption, "View Page", KELDA_SETTING(m_nViewPage)),
    Folder(kBrowse, "Browse Folder", KELDA_SETTING(m_strBrowseFolder)),
    String(kBrowse, "Browse Tree", KELDA_SETTING(m_strBrowseTree)),
    Folder(kBrowse, "Copy Folder", KELDA_SETTING(m_strCopyFolder)),
    Folder(kBrowse, "Move Folder", KELDA_SETTING(m_strMoveFolder)),
    Folder("Reference", "Reference Folder", KELDA_SETTING(m_strReferenceFolder)),
    Int(kEdit, "Text Height", KELDA_SETTING(m_nTextHeight)),
    String(kEdit, "Text Face Name", KELDA_SETTING(m_strTextFaceName)),
    String(kEdit, "Text String", KELDA_SETTING(m_strTextString)),
    Int(kEdit, "Bold", KELDA_SETTING(m_bTextBold)),
    Int(kEdit, "Italic", KELDA_SETTING(m_bTextItalic)),
    Int(kEdit, "Strike Out", KELDA_SETTING(m_bTextStrikeOut)),
    Int(kEdit, "Under Line", KELDA_SETTING(m_bTextUnderLine)),
    Int(kEdit, "Base Fill", KELDA_SETTING(m_bTextBaseFill)),
    Int(kEdit, "AutoSize", KELDA_SETTING(m_bTextAutoSize)),
    Int(kEdit, "Arrange", KELDA_SETTING(m_nTextArrange)),
    Int(kEdit, "Place", KELDA_SETTING(m_nTextPlace)),
    Int(kEdit, "Dir", KELDA_SETTING(m_nTextDir)),
    Int(kEdit, "TextDialogPosX", KELDA_SETTING(m_ptTextDialog.x)),
    Int(kEdit, "TextDialogPosY", KELDA_SETTING(m_ptTextDialog.y)),
    Int(kEdit, "Leader Height", KELDA_SETTING(m_nLeaderHeight)),
    Int(kEdit, "Leader Width", KELDA_SETTING(m_nLeaderWidth)),
    Int(kEdit, "Leader Type", KELDA_SETTING(m_nLeaderType)),
    Color(kOption, "GrayScale ForeGround", KELDA_SETTING(m_crGrayScaleForeGround)),
    Color(kOption, "GrayScale BackGround", KELDA_SETTING(m_crGrayScaleBackGround)),
    Int(kOption, "GrayScale Single File Type", KELDA_SETTING(m_grayScaleFileTypes.nSingle)),
    Int(kOption, "GrayScale Multi File Type", KELDA_SETTING(m_grayScaleFileTypes.nMulti)),
    Int(kDec8, "Palette Type", KELDA_SETTING(m_nDecrease8PaletteType)),
    Int(kDec8, "Decrease Type", KELDA_SETTING(m_nDecrease8Type)),
    Int(kDec8, "Color Num", KELDA_SETTING(m_nDecrease8ColorNum)),
    String(kDec8, "Palette File", KELDA_SETTING(m_strDecrease8PaletteFile)),
    Int(kDec8, "Single File Type", KELDA_SETTING(m_decrease8FileTypes.nSingle)),
    Int(kDec8, "Multi File Type", KELDA_SETTING(m_decrease8FileTypes.nMulti)),
    Color(kInc8, "ForeGround", KELDA_SETTING(m_crIncrease8ForeGround)),
    Color(kInc8, "BackGround", KELDA_SETTING(m_crIncrease8BackGround)),
    Colors(kInc8, "CustomColors", KELDA_SETTING(m_aIncrease8CustomColors), 0xFFFFFF),
    Int(kInc8, "Single File Type", KELDA_SETTING(m_increase8FileTypes.nSingle)),
    Int(kInc8, "Multi File Type", KELDA_SETTING(m_increase8FileTypes.nMulti)),
    Color(kInc24, "ForeGround", KELDA_SETTING(m_crIncrease24ForeGround)),
    Color(kInc24, "BackGround", KELDA_SETTING(m_crIncrease24BackGround)),
    Colors(kInc24, "CustomColors", KELDA_SETTING(m_aIncrease24CustomColors), 0xFFFFFF),
    Int(kInc24, "Single File Type", KELDA_SETTING(m_increase24FileTypes.nSingle)),
    Int(kInc24, "Multi File Type", KELDA_SETTING(m_increase24FileTypes.nMulti)),
    Int(kOption, "Docking Direction", KELDA_SETTING(m_nDockingDirection)),
    Int(kOption, "Set Docking Point", KELDA_SETTING(m_bSetDockingPoint)),
    Int(kOption, "Set Docking Sub Point", KELDA_SETTING(m_bSetDockingSubPoint)),
    Int(kOption, "Docking Size Match", KELDA_SETTING(m_bDockingSizeMatch)),
    Int(kOption, "Cut Docking Mode", KELDA_SETTING(m_nCutDockingMode)),
    Int(kOption, "2 PointCorrect Correct", KELDA_SETTING(m_b2PointCorrectCorrect)),
    Int(kOption, "2 PointCorrect Size Fix", KELDA_SETTING(m_b2PointCorrectSizeFix)),
    Int(kOption, "4 PointCorrect Crop", KELDA_SETTING(m_b4PointCorrectCrop)),
    Step(DeleteList),
    Step(ExtractList),
};

// Handles one entry in the direction given by io. Only loading checks values; saving writes what
// the settings hold.
void Run(Io& io, const Entry& e) {
  MainFrameSettings& s = io.s;
  switch (e.kind) {
    case Kind::kInt:
      if (io.loading()) {
        const int def = e.Ref<int>(io.defaults);
        const int v = io.in->GetInt(e.section, e.name, def);
        // A rejected number becomes the default and not the nearest limit: a JPEG quality of 150
        // does not turn into 100.
        e.Ref<int>(s) = !e.valid || e.valid(v) ? v : def;
      } else {
        io.out->WriteInt(e.section, e.name, e.Ref<int>(s));
      }
      break;
    case Kind::kColor:
      // The profile stores whole numbers as int, so colours are cast on the way in and out with
      // their bits unchanged.
      if (io.loading())
        e.Ref<COLORREF>(s) = COLORREF(io.in->GetInt(e.section, e.name, int(e.Ref<COLORREF>(io.defaults))));
      else
        io.out->WriteInt(e.section, e.name, int(e.Ref<COLORREF>(s)));
      break;
    case Kind::kString:
    case Kind::kFolder:
      if (io.loading()) {
        // The context supplies one common default for all folder entries.
        const std::string& def = e.kind == Kind::kFolder ? io.context.defaultFolder : e.Ref<std::string>(io.defaults);
        e.Ref<std::string>(s) = io.in->GetString(e.section, e.name, def);
      } else {
        io.out->WriteString(e.section, e.name, e.Ref<std::string>(s));
      }
      break;
    case Kind::kColors: {
      CustomColors& colors = e.Ref<CustomColors>(s);
      if (io.loading()) {
        // A block that is missing or too short is completed with the entry's fill colour.
        ReadProfileColors(*io.in, e.section, e.name, colors.data(), int(colors.size()), e.fill);
      } else {
        // The bytes are laid out from low to high by shifting, so the stored form does not depend
        // on the machine's byte order. The colour 0x00C08040 becomes 40 80 C0 00, and
        // ReadProfileColors puts it together the same way.
        uint8_t bytes[sizeof(CustomColors)];
        for (size_t i = 0; i < colors.size(); ++i) {
          for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = uint8_t(colors[i] >> (8 * b));
        }
        io.out->WriteBinary(e.section, e.name, bytes);
      }
      break;
    }
    case Kind::kStep:
      // The step checks the direction itself.
      e.step(io);
      break;
  }
}

// The numbers have gaps: 19, 21, 23 and 36 are refused although they lie between accepted ones.
bool ValidModel(int model) {
  return model == 18 || model == 20 || model == 22 || (model >= 24 && model <= 35) || (model >= 37 && model <= 65) ||
         model == 900;
}

// The default serves an empty section, a missing scanner value and a model that SetModel refuses.
// The fallback below serves a stored number that ValidModel rejects.
constexpr int kDefaultModel = 63;
constexpr int kFallbackModel = 61;

}  // namespace

// A new object doubles as the source of defaults when loading, so a value set here is also what a
// missing or rejected key yields. Values that need a loop or the string table are set in this
// body.
MainFrameSettings::MainFrameSettings() {
  m_dUserCropWidth.fill(210.0);
  m_dUserCropHeight.fill(297.0);
  m_aIncrease8CustomColors.fill(0xFFFFFF);
  m_aIncrease24CustomColors.fill(0xFFFFFF);
  m_strTextFaceName = TextOf(kIdsDefaultTextFace, "ＭＳ 明朝");
  for (int i = 0; i < kScanSlotCount; ++i) {
    m_strScanSlotTitle[i] = TextOf(kIdsScanSlotBase + i + 1, plat::Format("設定%d", i + 1).c_str());
  }
}

// Counts from 0. An index outside the range gives 210 by 297, the same values the constructor
// uses, and either pointer may be null if the caller needs one side only.
void MainFrameSettings::GetUserCropSize(int n, double* widthMm, double* heightMm) const {
  const bool valid = n >= 0 && n < kUserCropSizes;
  if (widthMm) *widthMm = valid ? m_dUserCropWidth[static_cast<size_t>(n)] : 210.0;
  if (heightMm) *heightMm = valid ? m_dUserCropHeight[static_cast<size_t>(n)] : 297.0;
}

// An index outside the range is ignored; the sizes themselves are stored unchecked.
void MainFrameSettings::SetUserCropSize(int n, double widthMm, double heightMm) {
  if (n < 0 || n >= kUserCropSizes) return;
  m_dUserCropWidth[static_cast<size_t>(n)] = widthMm;
  m_dUserCropHeight[static_cast<size_t>(n)] = heightMm;
}

void ReadProfileColors(const plat::Profile& profile, const std::string& section, const std::string& name,
                       COLORREF* colors, int count, COLORREF fill) {
  const std::optional<std::vector<uint8_t>> block = profile.GetBinary(section, name);
  // Only whole groups of four bytes count: a block of 10 bytes gives 2 colours, and the rest are
  // filled. Without a block all of them are.
  const size_t stored = block ? block->size() / 4 : 0;
  for (int i = 0; i < count; ++i) {
    if (size_t(i) < stored) {
      const uint8_t* p = block->data() + size_t(i) * 4;
      // Each byte is widened before the shift, so the highest one can move up 24 places without
      // touching the sign of an int.
      colors[i] = COLORREF(p[0]) | COLORREF(p[1]) << 8 | COLORREF(p[2]) << 16 | COLORREF(p[3]) << 24;
    } else {
      colors[i] = fill;
    }
  }
}

void ApplyWorkFileMode(const MainFrameSettings& s) {
  // Only the low eight bits belong to the work-file mode; the other options are kept. If temp
  // files are off, these bits stay 0.
  int options = img::CImageSettings::GetOptions() & ~0xFF;
  if (s.m_bUseTempFile) {
    // The location is given before the options that switch work files on. An empty folder text is
    // passed unless the user chose a folder of their own.
    img::CImageSettings::SetWorkFileLocation(s.m_bUserTempFolder ? s.m_strTempFolder.c_str() : "", nullptr);
    // The lowest bit turns work files on and the next one adds compression, so 3 means both.
    options |= s.m_bTempCompress ? 3 : 1;
  }
  img::CImageSettings::SetOptions(options);
}

// Copies the shared values into the global options; CollectFrameOptions is the way back. A value
// that views can change needs a line in both functions, or the change is lost at the next save.
void PublishFrameOptions(const MainFrameSettings& s) {
  FrameOptions& o = GetFrameOptions();
  o.promote = s.m_nPromote;
  o.rapidView = s.m_bRapidView;
  o.viewMaximize = s.m_bViewMaximize;
  o.viewPage = s.m_nViewPage;
  o.defaultResolution = s.m_nDefaultResolution;
  o.jpegQuality = s.m_nJpegQuality;
  o.showPreview = s.m_bShowPreview;
  o.currentFolder = s.m_strCurrentFolder;
  o.thumbnailSize = s.m_nThumbnailSize;
  o.thumbnailPromote = s.m_nThumbnailPromote;
  o.thumbnailPreview = s.m_bThumbnailPreview;
  o.detailZoom = s.m_dDetailZoom;
  o.paperUnit = s.m_nPaperUnit;
  o.unit = s.m_nUnit;
  o.scale = s.m_nScale;
  o.scaleBase = s.m_nScaleBase;
  o.twoPointCorrect = s.m_b2PointCorrectCorrect;
  o.twoPointSizeFix = s.m_b2PointCorrectSizeFix;
  o.fourPointCrop = s.m_b4PointCorrectCrop;
  o.magnifyGlassScale = s.m_nMagnifyGlassScale;
  o.magnifyGlassSizeX = s.m_nMagnifyGlassSizeX;
  o.magnifyGlassSizeY = s.m_nMagnifyGlassSizeY;
  o.cropBasePoint = s.m_nCropBasePoint;
  o.browseFolder = s.m_strBrowseFolder;
  o.browseTree = s.m_strBrowseTree;
  o.copyFolder = s.m_strCopyFolder;
  o.moveFolder = s.m_strMoveFolder;
  o.referenceFolder = s.m_strReferenceFolder;
  // Rebuilt from nothing, so publishing again does not double the tools.
  o.tools.clear();
  for (const OptionToolData& t : s.m_aToolSettings) o.tools.push_back({t.strAppName, t.strCommand, t.strParam, t.strDir});
  o.leaderType = s.m_nLeaderType;
  o.leaderHeight = s.m_nLeaderHeight;
  o.leaderWidth = s.m_nLeaderWidth;
  o.textHeight = s.m_nTextHeight;
  o.textFaceName = s.m_strTextFaceName;
  o.textString = s.m_strTextString;
  o.textBold = s.m_bTextBold, o.textItalic = s.m_bTextItalic, o.textStrikeOut = s.m_bTextStrikeOut;
  o.textUnderLine = s.m_bTextUnderLine, o.textBaseFill = s.m_bTextBaseFill, o.textAutoSize = s.m_bTextAutoSize;
  o.textArrange = s.m_nTextArrange, o.textPlace = s.m_nTextPlace, o.textDir = s.m_nTextDir;
  o.textDialogX = s.m_ptTextDialog.x, o.textDialogY = s.m_ptTextDialog.y;
  o.changeEditDrawColor = s.m_bChangeEditDrawColor;
  o.changeEditEraseColor = s.m_bChangeEditEraseColor;
  o.editDrawColor = s.m_crEditDrawColor;
  o.editEraseColor = s.m_crEditEraseColor;
  o.editRubberBandColor = s.m_crEditRubberBandColor;
}

// Has to run before a save if changes that were made in the global options are to reach the
// profile. The tool list is not taken back, so the settings keep their own.
void CollectFrameOptions(MainFrameSettings& s) {
  const FrameOptions& o = GetFrameOptions();
  s.m_nPromote = o.promote;
  s.m_bRapidView = o.rapidView;
  s.m_bViewMaximize = o.viewMaximize;
  s.m_nViewPage = o.viewPage;
  s.m_nDefaultResolution = o.defaultResolution;
  s.m_nJpegQuality = o.jpegQuality;
  s.m_bShowPreview = o.showPreview;
  s.m_strCurrentFolder = o.currentFolder;
  s.m_nThumbnailSize = o.thumbnailSize;
  s.m_nThumbnailPromote = o.thumbnailPromote;
  s.m_bThumbnailPreview = o.thumbnailPreview;
  s.m_dDetailZoom = o.detailZoom;
  s.m_nPaperUnit = o.paperUnit;
  s.m_nUnit = o.unit;
  s.m_nScale = o.scale;
  s.m_nScaleBase = o.scaleBase;
  s.m_b2PointCorrectCorrect = o.twoPointCorrect;
  s.m_b2PointCorrectSizeFix = o.twoPointSizeFix;
  s.m_b4PointCorrectCrop = o.fourPointCrop;
  s.m_nMagnifyGlassScale = o.magnifyGlassScale;
  s.m_nMagnifyGlassSizeX = o.magnifyGlassSizeX;
  s.m_nMagnifyGlassSizeY = o.magnifyGlassSizeY;
  s.m_nCropBasePoint = o.cropBasePoint;
  s.m_strBrowseFolder = o.browseFolder;
  s.m_strBrowseTree = o.browseTree;
  s.m_strCopyFolder = o.copyFolder;
  s.m_strMoveFolder = o.moveFolder;
  s.m_strReferenceFolder = o.referenceFolder;
  s.m_nLeaderType = o.leaderType;
  s.m_nLeaderHeight = o.leaderHeight;
  s.m_nLeaderWidth = o.leaderWidth;
  s.m_nTextHeight = o.textHeight;
  s.m_strTextFaceName = o.textFaceName;
  s.m_strTextString = o.textString;
  s.m_bTextBold = o.textBold, s.m_bTextItalic = o.textItalic, s.m_bTextStrikeOut = o.textStrikeOut;
  s.m_bTextUnderLine = o.textUnderLine, s.m_bTextBaseFill = o.textBaseFill, s.m_bTextAutoSize = o.textAutoSize;
  s.m_nTextArrange = o.textArrange, s.m_nTextPlace = o.textPlace, s.m_nTextDir = o.textDir;
  s.m_ptTextDialog.x = o.textDialogX, s.m_ptTextDialog.y = o.textDialogY;
  // The edit preview colours are only read by the views: the frame's own stay.
}

void LoadScanSection(const plat::Profile& profile, const std::string& section, ScanSection scanSection) {
  scan::CScanSettings& settings = scanSection.settings;
  // A version of 0 means the section was never written. The default model is set with detection
  // on, and nothing else is read, so the network target stays as it was.
  if (profile.GetInt(section, "Version", 0) == 0) {
    scanSection.model = kDefaultModel;
    scanSection.autoDetect = TRUE;
    settings.SetModel(kDefaultModel, TRUE);
    return;
  }
  int model = profile.GetInt(section, "Scanner", kDefaultModel);
  scanSection.autoDetect = profile.GetInt(section, "Auto Model Detect", 1);
  // Two refusals are possible: a stored 36 is not valid and becomes 61, and if SetModel then
  // declines the number, 63 is used.
  if (!ValidModel(model)) model = kFallbackModel;
  if (!settings.SetModel(model, TRUE)) {
    model = kDefaultModel;
    settings.SetModel(model, TRUE);
  }
  scanSection.model = model;
  // Comes after SetModel, because setting the model resets values and would undo what the profile
  // has just supplied.
  settings.LoadFromProfile(profile, section);
  // The scan code gets the loaded address at once, so loading a slot also switches the network
  // target.
  scan::SetNetworkTarget(settings.m_bNetworkConnect, uint32_t(settings.m_nAddress), settings.m_abNodeAddress);
}

bool SaveScanSection(plat::Profile& profile, const std::string& section, ScanSection scanSection) {
  // Groups the writes until the function returns. Under SaveMainFrameSettings it runs inside the
  // batch already begun there.
  plat::Profile::Batch batch(profile);
  // The mark that LoadScanSection looks for; without it the whole section would read as new.
  profile.WriteInt(section, "Version", 1);
  profile.WriteInt(section, "Scanner", scanSection.model);
  profile.WriteInt(section, "Auto Model Detect", scanSection.autoDetect);
  return scanSection.settings.SaveToProfile(profile, section);
}

void LoadMainFrameSettings(const plat::Profile& profile, MainFrameSettings& settings, ScanSection scanSection,
                           const SettingsContext& context) {
  LoadScanSection(profile, "Scan", scanSection);
  // Built anew for each load, so the defaults are independent of what the passed settings held
  // before.
  const MainFrameSettings defaults;
  Io io{&profile, nullptr, settings, defaults, context};
  for (const Entry& e : kEntries) Run(io, e);
}

bool SaveMainFrameSettings(plat::Profile& profile, const MainFrameSettings& settings, ScanSection scanSection,
                           const SettingsContext& context) {
  // Must be matched by the EndBatch below, whose result tells the caller whether the save
  // succeeded.
  profile.BeginBatch();
  SaveScanSection(profile, "Scan", scanSection);
  const MainFrameSettings defaults;
  // Io is shared with loading and needs a reference that can be written. With only the output set,
  // the entries and steps just read the settings, so the const promise holds.
  Io io{nullptr, &profile, const_cast<MainFrameSettings&>(settings), defaults, context};
  for (const Entry& e : kEntries) Run(io, e);
  return profile.EndBatch();
}

// Keeps the size and moves the rectangle into the area; it shrinks only when it is larger than the
// area. In an area from 0 to 1920, a window from 1800 to 2600 has the size 800 and starts at 1120
// at the latest, so it ends up from 1120 to 1920.
RECT FitRectToArea(RECT r, const RECT& area) {
  // In 64 bits: stored values can be anything, and INT_MIN - INT_MAX overflows an int.
  const auto fit = [](LONG& lo, LONG& hi, LONG areaLo, LONG areaHi) {
    const int64_t extent = std::max<int64_t>(int64_t{areaHi} - areaLo, 0);
    int64_t size = int64_t{hi} - lo;
    // A window with no size of its own takes the whole area rather than vanish.
    if (size <= 0) size = extent;
    // The size is limited before the start is clamped, so that the latest start does not fall
    // before the area's beginning.
    size = std::min(size, extent);
    const int64_t start = std::clamp<int64_t>(lo, areaLo, int64_t{areaHi} - size);
    lo = static_cast<LONG>(start);
    hi = static_cast<LONG>(start + size);
  };
  fit(r.left, r.right, area.left, area.right);
  fit(r.top, r.bottom, area.top, area.bottom);
  return r;
}

// For a screen whose top left corner is at 0, 0; other areas go to FitRectToArea directly.
RECT FitRectToScreen(RECT r, SIZE screen) { return FitRectToArea(r, RECT{0, 0, screen.cx, screen.cy}); }

BOOL ReadFramePlacement(const plat::Profile& profile, SIZE screen, WINDOWPLACEMENT* placement) {
  return ReadFramePlacementOnArea(profile, RECT{0, 0, screen.cx, screen.cy}, placement);
}

BOOL ReadFramePlacementOnArea(const plat::Profile& profile, const RECT& area, WINDOWPLACEMENT* placement) {
  *placement = WINDOWPLACEMENT{};
  // Without a stored placement the caller gets FALSE and a zeroed structure, not its earlier
  // contents.
  const std::optional<ui::WindowPlacement> stored = ui::LoadPlacement(profile, "Frame");
  if (!stored) return FALSE;
  placement->showCmd = UINT(stored->showCmd);
  placement->flags = stored->showCmd == ui::SW_SHOWMINIMIZED ? 0 : WPF_RESTORETOMAXIMIZED;
  // The stored position may stem from another screen layout, so it is fitted to the current area
  // before use.
  placement->rcNormalPosition = FitRectToArea(stored->normal, area);
  return TRUE;
}

bool WriteFramePlacement(plat::Profile& profile, const WINDOWPLACEMENT* placement) {
  // Only the normal rectangle and the show command are stored; reading sets the flags anew from
  // the show command.
  return ui::SavePlacement(profile, "Frame", {placement->rcNormalPosition, int(placement->showCmd)});
}

}  // namespace kelda
