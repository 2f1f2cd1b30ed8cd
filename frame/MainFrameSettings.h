#pragma once
// The main frame's settings: every value the frame keeps in the application profile, read once
// when the frame is created and written back when it closes. The frame owns one record and hands
// it, with its scan settings and scanner choice, to LoadMainFrameSettings/SaveMainFrameSettings;
// the other windows read and change the members directly.
//
// Values that a division or an allocation rests on are held to the range their option page
// allows when they are read; a value outside it reads as its default. Lists stored as "Count"
// and one "\Item%d" section per entry end at the first entry that is not there.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "imageops/image/ColorModifyData.h"
#include "platform/core/Types.h"

namespace plat {
class Profile;
class SecretStore;
}  // namespace plat

namespace scan {
class CScanSettings;
}

namespace kelda {

inline constexpr int kScanSlotCount = 16;
inline constexpr int kMaxUserTools = 16;
inline constexpr int kUserCropSizes = 4;

// One user tool: a program the file browser starts for the selected files.
struct OptionToolData {
  std::string strAppName;  // menu text
  std::string strCommand;  // program
  std::string strParam;    // arguments; "%F" stands for the files
  std::string strDir;      // working folder
  bool operator==(const OptionToolData&) const = default;
};

// The five print options the frame loads and saves for the application's print options.
struct PrintOptionValues {
  int m_nPrintScale = 0;
  int m_nPrintScaleSize = 100;
  BOOL m_bPrintDirect = 0;
  BOOL m_bPrintCenter = 0;
  int m_nPrintCommand = 0;
  bool operator==(const PrintOptionValues&) const = default;
};

// File types of a depth-change command's results.
struct ResultFileTypes {
  int nSingle = 0;
  int nMulti = 0;
  bool operator==(const ResultFileTypes&) const = default;
};

using CustomColors = std::array<COLORREF, 16>;

struct MainFrameSettings {
  MainFrameSettings();
  // User crop size n (0 to 3) in millimetres; another n gives the default and stores nothing.
  void GetUserCropSize(int n, double* widthMm, double* heightMm) const;
  void SetUserCropSize(int n, double widthMm, double heightMm);

  // Section "Option".
  std::string m_strCurrentFolder;
  int m_nPromote = 0;
  BOOL m_bRapidView = 0;
  BOOL m_bViewMaximize = 0;
  int m_nMagnifyGlassScale = 1;
  int m_nMagnifyGlassSizeX = 100;
  int m_nMagnifyGlassSizeY = 100;
  int m_nDefaultResolution = 400;
  int m_nJpegQuality = 75;
  int m_nRecentFileCount = 4;
  int m_nScanSettingList = 4;
  int m_nCropBasePoint = 0;
  BOOL m_bImageSmooth = 0;
  BOOL m_bUseTempFile = 0;
  BOOL m_bUserTempFolder = 0;
  std::string m_strTempFolder;
  BOOL m_bTempCompress = 0;
  int m_nPaperUnit = 0;
  // The mail account block, handed to every scan dialog.
  std::string m_strMailName;
  std::string m_strMailAccount;
  std::string m_strMailPassword;
  std::string m_strMailFrom;
  int m_nMailIntervalTime = 30;
  int m_nMailTimeOut = 5;
  BOOL m_bMailNotifyComplete = 0;
  std::string m_strMailNotifyAddress;
  std::string m_strMailPopServer;
  int m_nMailPopPort = 110;
  std::string m_strMailSmtpServer;
  int m_nMailSmtpPort = 25;
  int m_nUnit = 1;
  int m_nScale = 1;
  int m_nScaleBase = 1;
  BOOL m_bChangeEditDrawColor = 0;
  BOOL m_bChangeEditEraseColor = 0;
  COLORREF m_crEditDrawColor = 0;
  COLORREF m_crEditEraseColor = 0xFFFFFF;
  COLORREF m_crEditRubberBandColor = 255;
  CustomColors m_aEditCustomColors{};
  int m_nThumbnailPromote = 0;
  int m_nThumbnailSize = 80;
  BOOL m_bThumbnailPreview = 0;
  std::vector<OptionToolData> m_aToolSettings;
  int m_nHalfSizeMarginRate = 5;
  int m_nDespeckleSize = 1;
  BOOL m_bEraseSaltNoise = 0;
  std::array<double, kUserCropSizes> m_dUserCropWidth;   // mm
  std::array<double, kUserCropSizes> m_dUserCropHeight;  // mm
  int m_nResizeUnit = 0;
  int m_nResizePaperSize = 8;
  int m_nResizePaperWidth = 0;
  int m_nResizePaperLength = 0;
  BOOL m_bResizePreserveAspect = 1;
  int m_nResizeType = 0;
  PrintOptionValues m_printOptions;
  double m_dDetailZoom = 1.0;
  RECT m_rcDetail{0, 0, 300, 300};  // left, top, width, height in screen pixels
  BOOL m_bShowPreview = 0;
  int m_nViewPage = 0;
  COLORREF m_crGrayScaleForeGround = 0;
  COLORREF m_crGrayScaleBackGround = 0xFFFFFF;
  ResultFileTypes m_grayScaleFileTypes{15, 17};
  int m_nDockingDirection = 2;
  BOOL m_bSetDockingPoint = 0;
  BOOL m_bSetDockingSubPoint = 0;
  BOOL m_bDockingSizeMatch = 1;
  int m_nCutDockingMode = 0;
  BOOL m_b2PointCorrectCorrect = 0;
  BOOL m_b2PointCorrectSizeFix = 0;
  BOOL m_b4PointCorrectCrop = 0;

  // Section "View": the palette tool.
  BOOL m_bPaletteToolShown = 0;
  BOOL m_bPaletteToolFullSize = 0;
  POINT m_ptPaletteTool{0, 0};
  CustomColors m_customColors{};

  // Saved scan-setting slots ("Scan1" .. "Scan16").
  std::array<std::string, kScanSlotCount> m_strScanSlotTitle;
  std::array<BOOL, kScanSlotCount> m_bScanSlotSaved{};

  // Section "Tool\Decrease\1Bpp".
  int m_nDecrease1Mode = 0;
  int m_nDecrease1Threshold = 128;
  int m_nDecrease1Variability = 50;
  ResultFileTypes m_decrease1FileTypes{6, 13};

  // Section "ColorOperate" and its lists; each list keeps its own options, "New Window" is here.
  CustomColors m_aColorOperateCustomColors{};
  imgops::CColorModifyDataArray m_aColorDelete;
  imgops::CColorModifyDataArray m_aColorModify;
  imgops::CColorModifyDataArray m_aColorExtract;
  BOOL m_bColorDeleteNewWindow = 0;
  BOOL m_bColorModifyNewWindow = 0;
  BOOL m_bColorExtractNewWindow = 0;

  // Section "Browse" and "Reference".
  std::string m_strBrowseFolder;
  std::string m_strBrowseTree;
  std::string m_strCopyFolder;
  std::string m_strMoveFolder;
  std::string m_strReferenceFolder;

  // Section "Edit": the text and leader tools.
  int m_nTextHeight = 8;
  std::string m_strTextFaceName;
  std::string m_strTextString;
  BOOL m_bTextBold = 0;
  BOOL m_bTextItalic = 0;
  BOOL m_bTextStrikeOut = 0;
  BOOL m_bTextUnderLine = 0;
  BOOL m_bTextBaseFill = 0;
  BOOL m_bTextAutoSize = 0;
  int m_nTextArrange = 0;
  int m_nTextPlace = 2;
  int m_nTextDir = 1;
  POINT m_ptTextDialog{-1, -1};
  int m_nLeaderHeight = 10;
  int m_nLeaderWidth = 10;
  int m_nLeaderType = 0;

  // Section "Tool\Decrease\8Bpp".
  int m_nDecrease8PaletteType = 4;
  int m_nDecrease8Type = 0;
  int m_nDecrease8ColorNum = 256;
  std::string m_strDecrease8PaletteFile;
  ResultFileTypes m_decrease8FileTypes{15, 17};

  // Sections "Tool\Increase\8Bpp" and "Tool\Increase\24Bpp".
  COLORREF m_crIncrease8ForeGround = 0;
  COLORREF m_crIncrease8BackGround = 0xFFFFFF;
  CustomColors m_aIncrease8CustomColors;
  ResultFileTypes m_increase8FileTypes{15, 17};
  COLORREF m_crIncrease24ForeGround = 0;
  COLORREF m_crIncrease24BackGround = 0xFFFFFF;
  CustomColors m_aIncrease24CustomColors;
  ResultFileTypes m_increase24FileTypes{15, 17};
};

// What the settings need around them: the default document folder (the default of every folder
// value), the profile's secret store for the mail password (null: the desktop's).
struct SettingsContext {
  std::string defaultFolder;
  plat::SecretStore* secrets = nullptr;
  // Whether the work-file mode of the image model is set from the values read.
  bool applyWorkFileMode = true;
};

// The frame's scanner choice and scan settings: sections "Scan" and "Scan1" .. "Scan16".
struct ScanSection {
  scan::CScanSettings& settings;
  int& model;
  BOOL& autoDetect;
};

void LoadMainFrameSettings(const plat::Profile& profile, MainFrameSettings& settings, ScanSection scanSection,
                           const SettingsContext& context);
// Every value but the slot titles and the placement; false when the profile could not be written.
bool SaveMainFrameSettings(plat::Profile& profile, const MainFrameSettings& settings, ScanSection scanSection,
                           const SettingsContext& context);

// The values documents and file dialogs read (FrameOptions) follow the record: published after
// the frame loads, collected back (the current folder Save As changed) before it saves.
void PublishFrameOptions(const MainFrameSettings& settings);
void CollectFrameOptions(MainFrameSettings& settings);

// "Version", "Scanner", "Auto Model Detect" and the scan settings of one section.
void LoadScanSection(const plat::Profile& profile, const std::string& section, ScanSection scanSection);
bool SaveScanSection(plat::Profile& profile, const std::string& section, ScanSection scanSection);

// A binary block of colours: a shorter block is completed with `fill`, a longer one cut.
void ReadProfileColors(const plat::Profile& profile, const std::string& section, const std::string& name,
                       COLORREF* colors, int count, COLORREF fill);

// The work-file mode of the image model from "Use Temp File", "User Temp Folder", "Temp Folder"
// and "Temp Compress".
void ApplyWorkFileMode(const MainFrameSettings& settings);

// Window placement as the window system reports it.
inline constexpr UINT WPF_RESTORETOMAXIMIZED = 2;
struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;
  POINT ptMinPosition{0, 0};
  POINT ptMaxPosition{0, 0};
  RECT rcNormalPosition{0, 0, 0, 0};
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

// Section "Frame": false when any of its five values is missing; the rectangle is pulled onto a
// screen of `screen` pixels.
BOOL ReadFramePlacement(const plat::Profile& profile, SIZE screen, WINDOWPLACEMENT* placement);
// The same, pulled into `area` (the screen's part that windows may take).
BOOL ReadFramePlacementOnArea(const plat::Profile& profile, const RECT& area, WINDOWPLACEMENT* placement);
bool WriteFramePlacement(plat::Profile& profile, const WINDOWPLACEMENT* placement);
// The pull-in alone: the rectangle keeps its size where the area allows (a rectangle of no size
// takes the whole area) and is moved, then cut, to lie inside it.
RECT FitRectToScreen(RECT rect, SIZE screen);
RECT FitRectToArea(RECT rect, const RECT& area);

}  // namespace kelda
