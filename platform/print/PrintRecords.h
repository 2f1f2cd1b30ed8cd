#pragma once
// The printer's settings and names as the programs keep them between jobs: a mode record (the
// fields the print and page-setup dialogs change, with a mask of the fields set) and a names
// record (driver, device, port and whether it was the default printer). Both are plain values;
// a "handle" is an owning pointer, absent when no printer is kept.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

// The set-fields mask of a mode record.
inline constexpr uint32_t DM_ORIENTATION = 0x00000001;
inline constexpr uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr uint32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr uint32_t DM_PAPERWIDTH = 0x00000008;
inline constexpr uint32_t DM_COPIES = 0x00000100;
inline constexpr uint32_t DM_DEFAULTSOURCE = 0x00000200;
inline constexpr uint32_t DM_PRINTQUALITY = 0x00000400;
inline constexpr uint32_t DM_COLLATE = 0x00008000;

inline constexpr int16_t DMORIENT_PORTRAIT = 1;
inline constexpr int16_t DMORIENT_LANDSCAPE = 2;

// Paper codes of the mode record; any size without a code of its own is a user size.
inline constexpr int16_t DMPAPER_LETTER = 1;
inline constexpr int16_t DMPAPER_TABLOID = 3;
inline constexpr int16_t DMPAPER_LEGAL = 5;
inline constexpr int16_t DMPAPER_EXECUTIVE = 7;
inline constexpr int16_t DMPAPER_A3 = 8;
inline constexpr int16_t DMPAPER_A4 = 9;
inline constexpr int16_t DMPAPER_A5 = 11;
inline constexpr int16_t DMPAPER_B4 = 12;
inline constexpr int16_t DMPAPER_B5 = 13;
inline constexpr int16_t DMPAPER_A2 = 66;
inline constexpr int16_t DMPAPER_USER = 256;

inline constexpr uint16_t kDevModeSpecVersion = 0x0401;

struct PrintMode {
  std::string deviceName;   // the destination's name
  uint16_t specVersion = kDevModeSpecVersion;
  uint16_t driverVersion = 0;
  uint32_t fields = 0;      // DM_* of the fields below that hold a value
  int16_t orientation = DMORIENT_PORTRAIT;
  int16_t paperSize = 0;    // DMPAPER_*
  int16_t paperLength = 0;  // 0.1 mm
  int16_t paperWidth = 0;   // 0.1 mm
  int16_t defaultSource = 0;  // index into the destination's sources, from 1
  int16_t printQuality = 0;   // dots per inch when positive
  int16_t copies = 1;
  int16_t collate = 0;
  std::string paperName;      // the print system's own name of the paper
  std::string sourceName;     // and of the source

  bool Landscape() const { return (fields & DM_ORIENTATION) && orientation == DMORIENT_LANDSCAPE; }

  // The sized byte form kept in profiles: the size of the fixed part and of the driver's part
  // first (16 bits each, little-endian), then the fixed fields and the two names. FromBytes
  // refuses a block whose sizes do not match its length or whose fields are out of range.
  std::vector<uint8_t> ToBytes() const;
  static std::optional<PrintMode> FromBytes(std::span<const uint8_t> bytes);

  bool operator==(const PrintMode&) const = default;
};

struct PrintNames {
  std::string driver;  // make and model
  std::string device;  // the destination's name
  std::string port;    // where its jobs go
  bool isDefault = false;

  bool operator==(const PrintNames&) const = default;
};

using DevModeHandle = std::unique_ptr<PrintMode>;
using DevNamesHandle = std::unique_ptr<PrintNames>;

// Copies of a kept record; null for null.
DevModeHandle CopyDevMode(const PrintMode* mode);
DevNamesHandle CopyDevNames(const PrintNames* names);

// The paper code of a size in 0.1 mm (either orientation, within 1 mm), else DMPAPER_USER.
int16_t PaperCodeForSize(int width, int length);

}  // namespace plat
