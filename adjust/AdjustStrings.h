// The calibration program's own strings.
#pragma once

namespace adjust {

inline constexpr unsigned IDS_APP_TITLE = 57344;
inline constexpr unsigned IDS_DOC_TITLE = 129;
inline constexpr unsigned IDR_MAINFRAME = 128;

inline constexpr const char* kAppTitle = "スキャナの調整";
inline constexpr const char* kDocTitle = "スキャナの調整 Ver.3.20";
// Newline-separated fields in the order of an MFC document template string; the empty ones hold
// their places and must stay.
inline constexpr const char* kDocTemplate = "ADJUST\n\nADJUST\n\n\nADJUST.Document\nADJUST Document";

}  // namespace adjust
