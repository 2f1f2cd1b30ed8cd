#pragma once
// The rules of a scan that need no scanner: the parameter block, the device resolution, the
// window checks, the fixed-paper scan area, the deskew margins, the size estimate, the keystone
// extent and the message of each result code.

#include <cstdint>
#include <string>

#include "scanner/include/norvik32.h"

namespace scan {

class CScanSettings;

// Millimetres to 1/1200 inch, truncated toward zero.
int MmToUnits(double mm);

// The image type of the block for the record's output.
int ScanImageType(const CScanSettings& s);
// Bits per pixel that NKGetImage delivers, that the image lines carry, that the file gets.
int ScannerBits(const CScanSettings& s);
int ImageBits(const CScanSettings& s);
int FileBits(const CScanSettings& s);

// The block for the committed scan area; `deviceDpi` from GetDeviceResolution.
NKScanParams BuildScanParams(const CScanSettings& s, int deviceDpi);

// The resolution sent to the scanner for the requested m_nResolution.
int GetDeviceResolution(const CScanSettings& s);

// The window checks before a start: 0, or message 1164 (too small) or 1165 (too large).
int CheckScanWindow(const CScanSettings& s, const NKScanParams& p);

// The committed area of a paper that is not automatic, from entry `paperIndex` of the record's
// paper list and `orientation` (1 turns it): 0, or message 1164 or 1165.
int CommitFixedPaperArea(CScanSettings& s, int paperIndex, int orientation);

// How far the window grows to hold a sheet turned by `angle` degrees (units).
struct DeskewMargins {
  int x = 0;
  int y = 0;
};
DeskewMargins ComputeDeskewMargins(int widthUnits, double angle);

// The bytes of the scan at the requested resolution, as the size question counts them.
int64_t EstimateScanBytes(int64_t widthUnits, int64_t lengthUnits, int resolution, int imageBits);
inline constexpr int64_t kLargeScanBytes = 1073741824;

// Lines spanned by the shorter side of the keystone correction, or -1 when the corner set is
// degenerate (the sides truncate to one length and the width or the shorter side to nothing): no
// correction then. Lengths in pixels.
int64_t KeystoneShortSideLines(int64_t lines, int64_t widthPixels, int64_t longSide, int64_t shortSide,
                               int64_t trapezoidWidth);

// The message of a result code.
int ScanErrorStringId(int code);

// The next automatic file name: the trailing number of the name part counted up (SCAN0009.TIF
// gives SCAN0010.TIF, nines wrap to zeros); an empty name part becomes SCAN0001. Folders are
// dropped; at most 259 characters as the double-byte code page counts them (1 for ASCII, 2 for
// any other), cut between characters.
std::string IncrementFileNumber(const std::string& name);

// Multi-page file types.
bool IsMultiPageFileType(int type);

// Turns a line of `width` pixels from red-green-blue into blue-green-red order, in place.
void SwapRedBlue(unsigned char* line, int width);
// File types whose writers stop at 65535 pixels or lines.
bool HasSizeLimit16(int type, int output);

}  // namespace scan
