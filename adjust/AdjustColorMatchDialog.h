// The calibration program's colour correction window (1400): the maintenance window's colour
// correction with this program's template, texts, scan flags and point steps, automatic
// detection before every opening of the scanner, the device server's scanner connected while the
// window is open, and Esc from the view taking back the last reference point.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "adjust/AdjustDialog.h"
#include "maintenance/AdjustColorMatchDialog.h"

namespace adjust {

class CAdjustColorMatchDialog : public maint::CAdjustColorMatchDialog, public AdjustConnectionValues {
 public:
  enum : uint32_t { IDD = 1400, kGet = 1401, kScan = 1402, kCheck = 1403 };
  static constexpr int kFirstStep = 2;
  static const ui::DialogTemplate& Template();
  static const maint::ColorMatchForm& Form();
  // Codes 35 and 40 correct colours only from firmware 2.
  static bool Refuses(int model, WORD version);

  explicit CAdjustColorMatchDialog(ui::Window* pParent = nullptr,
                                   const maint::AdjustExports& exports = maint::LibraryAdjustExports());
  // The window's end releases the device server's scanner it connected.
  ~CAdjustColorMatchDialog() override;

  bool OnInitDialog() override;
  BOOL OpenScanner(std::string* pTitle, WORD* pVersion, int* pScsiId) override;
  void OnMouseMove(uint32_t flags, POINT pt) override;
  // Esc at the first point leaves the picking, at a later one goes back a point.
  void OnViewKeyDown(UINT nChar) override;
  void WindowProc(ui::Message& msg) override;

 private:
  bool connected_ = false;
};

}  // namespace adjust
