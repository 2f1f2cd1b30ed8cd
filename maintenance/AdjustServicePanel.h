#pragma once
// The service panel the main frame's service command opens when the maintenance window is not
// offered: a small menu over the correction values the scan settings apply in software (feed
// distance pair, sensor joints, trapezoid lengths) and the two device dialogs that need no
// chart (sensitivity and power saving). The value dialogs change the panel's copy; the opener
// takes the seven values back only after the panel's OK.

#include <cstdint>
#include <functional>
#include <string>

#include "maintenance/AdjustDialog.h"
#include "maintenance/AdjustExports.h"
#include "platform/ui/Dialog.h"

namespace maint {

// What the panel works on: the scanner's connection and capabilities, and the seven values.
struct ServicePanelValues {
  int nModelCode = -1;
  int nScsiId = -1;
  int nInterface = -1;
  std::string strShareHost;
  std::string strShareName;
  int nMeasuredDistance = 0;  // 1/100 mm: the distance on the document
  int nExpectedDistance = 0;  // 1/100 mm: the distance after scanning
  int nLeftSensorJoint = 0;
  int nRightSensorJoint = 0;
  int nTrapezoidWidth = 0;  // 1/100 mm
  int nTrapezoidLeftLength = 0;
  int nTrapezoidRightLength = 0;
  int bImmediateStore = 0;
  int bPowerSaving = 0;  // the scanner has a power-saving mode
  int nChannelCount = 0;
};

// The application's control help (the window asking, the help id); the program installs it. The
// help viewer alone serves while none is installed.
std::function<void(ui::Window& window, uint32_t helpId)>& ServicePanelControlHelp();

// The service command's flag: 57, 64 and 65 always, 61..63 with firmware 1.50 (`firmwareFlag`).
bool PowerSavingAvailable(int model, BOOL firmwareFlag);

// The feed distance pair (12400).
class CAdjustFeedDistanceDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD = 12400, kDocument = 12406, kDocumentUnit = 12407, kScanned = 12409, kScannedUnit = 12410 };
  static const ui::DialogTemplate& Template();
  explicit CAdjustFeedDistanceDialog(ui::Window* pParent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;

  int m_nDocument = 0;
  int m_nScanned = 0;
  bool m_bInch = false;
};

// The sensor joints (12100 with two sliders, 12200 with four), positions -2..+2.
class CAdjustSensorJointDialog : public ui::Dialog {
 public:
  enum : uint32_t { IDD_TWO = 12100, kLeft = 12105, kRight = 12107, IDD_FOUR = 12200, kJointFirst = 12205 };
  static const ui::DialogTemplate& Template(int joints);
  CAdjustSensorJointDialog(int nModelCode, ui::Window* pParent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  uint32_t SliderId(int joint) const;
  int Joints() const { return joints_; }

  int m_joints[4] = {0, 0, 0, 0};

 private:
  int joints_;
};

// The trapezoid correction (12300): the document's width and its two long edges.
class CAdjustTrapezoidCorrectDialog : public ui::Dialog {
 public:
  enum : uint32_t {
    IDD = 12300,
    kWidth = 12303,
    kWidthUnit = 12304,
    kLeft = 12306,
    kLeftUnit = 12307,
    kRight = 12309,
    kRightUnit = 12310,
  };
  static const ui::DialogTemplate& Template();
  explicit CAdjustTrapezoidCorrectDialog(ui::Window* pParent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;

  int m_nWidth = 0;
  int m_nLeft = 0;
  int m_nRight = 0;
  bool m_bInch = false;
};

// The panel (11000).
class CAdjustVeltraneDialog : public ui::Dialog {
 public:
  enum : uint32_t {
    IDD = 11000,
    kFeedDistance = 11002,
    kSensorJoint = 11003,
    kTrapezoid = 11004,
    kSensitivity = 11005,
    kPowerSaving = 11006,
  };
  static constexpr uint32_t kHelpOk = 99542;
  static constexpr uint32_t kHelpCancel = 99642;
  static const ui::DialogTemplate& Template();

  explicit CAdjustVeltraneDialog(ui::Window* pParent = nullptr, const AdjustExports& exports = LibraryAdjustExports(),
                                 const AdjustProgramForm& form = KeldaAdjustForm());
  bool OnInitDialog() override;
  bool OnCommand(uint32_t id, uint32_t code) override;
  bool OnHelpInfo(uint32_t controlId) override;

  void OnFeedDistance();
  void OnSensorJoint();
  void OnTrapezoid();
  void OnSensitivity();
  void OnPowerSaving();

  ServicePanelValues m_values;
  bool m_bInch = false;  // the frame's paper unit, read when the panel opens

 private:
  const AdjustExports& exports_;
  const AdjustProgramForm& form_;
};

// The service command's panel: IDOK with the seven values edited in `values`, else IDCANCEL
// with them as they were.
int RunServicePanel(ServicePanelValues& values, ui::Window* pParent = nullptr,
                    const AdjustExports& exports = LibraryAdjustExports());

}  // namespace maint
