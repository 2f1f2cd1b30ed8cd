#pragma once
// The main frame's settings that documents and file dialogs read and change. The frame fills them
// from the profile when it is created and writes them back when it closes; until it exists (and
// in tests) they keep the profile's defaults.

#include <cstdint>
#include <string>
#include <vector>

namespace kelda {

struct FrameOptions {
  int promote = 0;            // "Promote": display emphasis of images read
  int rapidView = 0;          // "Rapid View"
  int viewMaximize = 0;       // "View Maximize"
  int viewPage = 0;           // "View Page": layout of new document windows (0 page, 1 thumbnails, 2 both)
  int defaultResolution = 400;  // "Default Resolution": for files that hold none
  int jpegQuality = 75;       // "JPEG Compression Rate"
  int showPreview = 0;        // "Show Preview" of the open dialog
  int singlePageScanFileType = 6;  // the scan's single-page file type, the open dialog's first type
  std::string currentFolder;  // "Current Folder", ending in the separator or empty
  // The file browser's thumbnails.
  int thumbnailSize = 80;     // "Thumbnail Size": 80, 120 or 160
  int thumbnailPromote = 0;   // "Thumbnail Promote": 0 default, 1 none, 2 dark, 3 light
  int thumbnailPreview = 0;   // "Thumbnail Preview"
  // The magnifier's zoom (the frame's m_dDetailZoom): a power of two from 1/16 to 8.
  double detailZoom = 1.0;
  int paperUnit = 0;          // "Paper Unit": lengths of the scan pages, 1 inch, otherwise mm
  // The length unit of the measuring and point correction dialogs and its scale.
  int unit = 1;               // "Unit": 0 pixel, 1 mm, 2 cm, 3 m, 4 km, 5 inch
  int scale = 1;              // "Scale": divisor of the scale factor
  int scaleBase = 1;          // "Scale Base": multiplier of the scale factor
  int twoPointCorrect = 0;    // "2 PointCorrect Correct"
  int twoPointSizeFix = 0;    // "2 PointCorrect Size Fix"
  int fourPointCrop = 0;      // "4 PointCorrect Crop"
  // The main view's loupe and the crop frame's anchor.
  int magnifyGlassScale = 1;    // "Magnify Glass Scale": 1, 2, 4 or 8
  int magnifyGlassSizeX = 100;  // "Magnify Glass Size X"
  int magnifyGlassSizeY = 100;  // "Magnify Glass Size Y"
  int cropBasePoint = 0;        // "Crop Base Point": 0 centre, 1 top left, 2 bottom left, 3 bottom right, 4 top right
  // The file browser's folders and the user's external tools.
  std::string browseFolder;  // "Browse Folder"
  std::string browseTree;    // "Browse Tree": the folder tree's labels, joined by '|'
  std::string copyFolder;    // "Copy Folder"
  std::string moveFolder;    // "Move Folder"
  // The file search: the folder it last looked in (section "Reference") and, for a search window
  // opened without one, the scan's output folder (the frame sets it as it opens the window).
  std::string referenceFolder;  // "Reference Folder"
  std::string scanFolder;
  struct UserTool {
    std::string appName;  // menu text
    std::string command;  // program
    std::string param;    // arguments; "%F" stands for the first selected file
    std::string dir;      // working folder, empty: the current one
  };
  std::vector<UserTool> tools;
  // The leader lines (section "Edit"): the type 0-8 and the head's length and width in mm.
  int leaderType = 0;    // "Leader Type"
  int leaderHeight = 10;  // "Leader Height"
  int leaderWidth = 10;   // "Leader Width"
  // The text operations' settings (section "Edit").
  int textHeight = 8;                          // "Text Height", mm
  std::string textFaceName = "ＭＳ 明朝";      // "Text Face Name"
  std::string textString;                      // "Text String"
  int textBold = 0, textItalic = 0, textStrikeOut = 0, textUnderLine = 0, textBaseFill = 0;
  int textAutoSize = 0, textArrange = 0, textPlace = 2, textDir = 1;
  int textDialogX = -1, textDialogY = -1;      // "TextDialogPosX", "TextDialogPosY"
  // The colours edits are previewed in before they are burnt in (section "Option", 0x00BBGGRR);
  // the frame publishes them, the views only read them.
  int changeEditDrawColor = 0;                // "ChageEditDrawColor"
  int changeEditEraseColor = 0;               // "ChageEditEraseColor"
  uint32_t editDrawColor = 0x000000;          // "EditDrawColor"
  uint32_t editEraseColor = 0xFFFFFF;         // "EditEraseColor"
  uint32_t editRubberBandColor = 0x0000FF;       // "EditRuberBandColor"
};

FrameOptions& GetFrameOptions();

}  // namespace kelda
