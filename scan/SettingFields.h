#pragma once
// The persistent values as lists of named fields, so that the profile and the settings-set
// files read and write each value through one entry. Private to scan/.

#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/core/Format.h"
#include "scan/ScanSettingSet.h"

namespace scan {

class CScanSettings;

enum class FieldKind { kInt, kSize, kString };  // kSize: a length in mm, stored as "%.2f"

struct ValueField {
  const char* section;  // profile: sub-section suffix ("" or "\\Option" ...); set file: its section
  const char* name;
  FieldKind kind;
  void* (*addr)(ScanSettingValues&);
  // Set files only: the capability that carries the key (null: always), and whether the reader
  // takes the key whatever the capability.
  bool (*carried)(const CScanSettings&) = nullptr;
  bool readAlways = false;

  int& Int(ScanSettingValues& v) const { return *static_cast<int*>(addr(v)); }
  double& Size(ScanSettingValues& v) const { return *static_cast<double*>(addr(v)); }
  std::string& String(ScanSettingValues& v) const { return *static_cast<std::string*>(addr(v)); }
  int Int(const ScanSettingValues& v) const { return Int(const_cast<ScanSettingValues&>(v)); }
  double Size(const ScanSettingValues& v) const { return Size(const_cast<ScanSettingValues&>(v)); }
  const std::string& String(const ScanSettingValues& v) const { return String(const_cast<ScanSettingValues&>(v)); }
};

#define KELDA_FIELD_ADDR(member) [](ScanSettingValues& v) -> void* { return &v.member; }

inline std::string FormatSize(double mm) { return plat::Format("%.2f", mm); }
// A length as stored; `def` for text that is no number, or a number that is not finite or lies
// beyond any length the program handles (a conversion to pixels would be undefined).
inline constexpr double kLargestSize = 1e7;  // mm: 10 km
inline double ParseSize(const std::string& text, double def = 0) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return def;
  return std::isfinite(value) && std::fabs(value) <= kLargestSize ? value : def;
}

// The profile's layout of the persistent values, in the order written (sub-sections relative to
// the caller's section).
std::span<const ValueField> ProfileFields();

}  // namespace scan
