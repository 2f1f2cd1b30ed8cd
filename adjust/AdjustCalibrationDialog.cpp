/*
 * Fits the shared maintenance calibration window to this program. Form() hands the base the
 * template, control ids, text numbers and model test, and the base runs the procedure, calling
 * back here to open the scanner and to show progress. OnInitDialog connects the network scanner
 * before the base sets up, and the destructor releases it. Detection and mouse handling are shared
 * with the program's other dialogs through free functions, because those dialogs have different
 * bases.
 */
#include "adjust/AdjustCalibrationDialog.h"

#include "adjust/AdjustConnection.h"
#include "adjust/AdjustDialog.h"
#include "adjust/AdjustProgressDialog.h"
#include "adjust/AdjustTexts.h"

namespace adjust {

const ui::DialogTemplate& CAdjustCalibrationDialog::Template() {
  using K = ui::ControlKind;
  static const ui::DialogTemplate tpl{
      IDD,
      "キャリブレーション",
      180,
      84,
      {
          {kGroup, K::Group, "キャリブレーション:", {8, 6, 104, 48}},
          {kWhole, K::Radio, "全体(&A)", {16, 20, 88, 10}, ui::WS_GROUP},
          {kMarked, K::Radio, "指定部分(&P)", {16, 36, 88, 10}},
          {ui::IDOK, K::DefPush, "実行", {122, 8, 50, 14}},
          {ui::IDCANCEL, K::Push, "閉じる", {122, 26, 50, 14}},
          {kCheck, K::Push, "確認(&C)", {122, 44, 50, 14}},
          {kClear, K::Push, "クリア(&L)", {122, 62, 50, 14}},
      },
  };
  return tpl;
}

// Codes 59 and 60 fall in the gap between the two ranges and are refused, as is the automatic
// detection code 999.
bool CAdjustCalibrationDialog::Serves(int m) { return (m >= 18 && m <= 58) || (m >= 61 && m <= 63); }

const maint::CalibrationForm& CAdjustCalibrationDialog::Form() {
  // The form keeps a pointer to the template, which stays valid because both are function statics
  // that live until the program ends.
  static const maint::CalibrationForm form{&Template(),
                                           kCheck,
                                           kClear,
                                           kGroup,
                                           kWhole,
                                           kMarked,
                                           308,
                                           402,
                                           700,
                                           304,
                                           312,
                                           305,
                                           307,
                                           {608, 610, 601},
                                           {607, 609, 600},
                                           1,
                                           Serves};
  return form;
}

CAdjustCalibrationDialog::CAdjustCalibrationDialog(ui::Window* pParent, const maint::AdjustExports& exports)
    : maint::CAdjustCalibrationDialog(Form(), pParent, exports, AdjustForm()) {}

CAdjustCalibrationDialog::~CAdjustCalibrationDialog() {
  progress_.reset();
  // connected_ is also set when no network scanner is in use; the release then returns at once,
  // since its own state says nothing was connected.
  if (connected_) DisconnectNetworkScanner();
}

bool CAdjustCalibrationDialog::OnInitDialog() {
  // Only the newest family keeps a history of its calibrations.
  m_bHistory = m_nModelCode >= 61 && m_nModelCode <= 63;
  // On failure ConnectBeforeInit has already run the plain base set-up and ended the window, so
  // nothing more may be done here.
  if (!ConnectBeforeInit(*this)) return false;
  connected_ = true;
  // The base set-up may change m_nModelCode when it opens the scanner with detection on, which is
  // why the history flag is worked out on both sides of this call.
  const bool ok = maint::CAdjustCalibrationDialog::OnInitDialog();
  // A detected model decides the history too.
  m_bHistory = m_nModelCode >= 61 && m_nModelCode <= 63;
  return ok;
}

BOOL CAdjustCalibrationDialog::OpenScanner(std::string* pTitle, WORD* pVersion, int* pScsiId) {
  if (!DetectBeforeOpen(*this, m_bAutoModelDetect)) return FALSE;
  return maint::CAdjustCalibrationDialog::OpenScanner(pTitle, pVersion, pScsiId);
}

void CAdjustCalibrationDialog::OnMouseMove(uint32_t flags, POINT pt) {
  // Calls ui::Dialog directly and so passes over the maintenance base's own mouse handling;
  // ForwardDialogMouse does that part instead.
  ui::Dialog::OnMouseMove(flags, pt);
  ForwardDialogMouse(*this, flags, pt);
}

void CAdjustCalibrationDialog::WindowProc(ui::Message& msg) {
  if (msg.message == ui::WM_NCMOUSEMOVE) PromptAgainOverFrame(*this);
  maint::CAdjustCalibrationDialog::WindowProc(msg);
}

// The bar runs from 0 to 100, so the deltas given to MoveProgress count as percent: 30 and then 20
// leave it at 50.
void CAdjustCalibrationDialog::OpenProgress() {
  progress_ = std::make_unique<CAdjustProgressDialog>(Calibration().progressCaption);
  progress_->SetRange(0, 100);
  progress_->SetStep(1);
  progress_->Create(this);
}

// A move without an open progress window is ignored, so callers need not check for one.
void CAdjustCalibrationDialog::MoveProgress(int delta) {
  if (progress_) progress_->OffsetPos(delta);
}

void CAdjustCalibrationDialog::CloseProgress() {
  if (progress_) progress_->DestroyWindow();
  progress_.reset();
}

}  // namespace adjust
