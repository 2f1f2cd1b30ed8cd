#include "adjust/MainFrame.h"

#include "adjust/AdjustCommands.h"
#include "adjust/AdjustDoc.h"
#include "adjust/AdjustStrings.h"
#include "adjust/AdjustView.h"
#include "platform/ui/Bars.h"

#include <QWidget>

namespace adjust {

namespace {
constexpr uint32_t ID_APP_EXIT = 57665;
constexpr uint32_t ID_TOOLBAR = 59392;
constexpr uint32_t ID_SEPARATOR = 0;
constexpr uint32_t VK_F2 = 0x71;
constexpr uint32_t VK_NUMPAD1 = 0x61;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
}  // namespace

ui::MenuTable MainMenu() {
  return {
      {0, "ファイル(&F)", {{ID_APP_EXIT, "終了(&X)", {}}}},
      {0, "表示(&V)",
       {{ID_VIEW_FIT, "全体を表示(&F)\tF2", {}},
        {ID_VIEW_ZOOM_1_1, "1:1表示(&1)\tCtrl+1", {}},
        {0, "縮小(&D)\t-",
         {{ID_VIEW_ZOOM_1_2, "1/2", {}},
          {ID_VIEW_ZOOM_1_4, "1/4", {}},
          {ID_VIEW_ZOOM_1_8, "1/8", {}},
          {ID_VIEW_ZOOM_1_16, "1/16", {}}}},
        {0, "拡大(&M)\t+", {{ID_VIEW_ZOOM_2, "2x", {}}, {ID_VIEW_ZOOM_4, "4x", {}}}}}},
      {0, "スキャナ(&S)",
       {{ID_SCAN_SETUP, "機種設定(&M)...", {}},
        {ID_SCAN_CALIBRATION, "キャリブレーション(&C)...", {}},
        {ID_SCAN_COLOR_MATCH, "色の補正(&R)...", {}},
        {ID_SCAN_FIRMWARE, "ファームウエアの更新(&U)...", {}}}},
  };
}

ui::AcceleratorTable MainAccelerators() {
  return {
      {ui::FVIRTKEY, VK_F2, ID_VIEW_FIT},
      {ui::FVIRTKEY | ui::FCONTROL, '1', ID_VIEW_ZOOM_1_1},
      {ui::FVIRTKEY | ui::FCONTROL, VK_NUMPAD1, ID_VIEW_ZOOM_1_1},
      {ui::FVIRTKEY, VK_ADD, ID_VIEW_ENLARGE},
      {ui::FVIRTKEY, VK_SUBTRACT, ID_VIEW_REDUCE},
  };
}

CMainFrame::CMainFrame() = default;

const ui::CommandMap& CMainFrame::Commands() const {
  static const ui::CommandMap map(ui::Frame::Commands(), {
      ui::On<CMainFrame>(ID_APP_EXIT, &CMainFrame::OnAppExit),
  });
  return map;
}

void CMainFrame::OnAppExit() {
  if (QWidget* w = Widget()) w->close();
}
CMainFrame::~CMainFrame() = default;

bool CMainFrame::Create(CAdjustDoc& doc) {
  if (!CreateFrame(kAppTitle, MainMenu(), MainAccelerators())) return false;
  auto bar = std::make_unique<ui::ToolBar>(
      ID_TOOLBAR, "Standard",
      std::vector<ui::ToolButton>{{ID_VIEW_FIT, -1}, {ID_VIEW_ZOOM_1_1, -1}, {ID_VIEW_REDUCE, -1}, {ID_VIEW_ENLARGE, -1}});
  AddToolBar(std::move(bar));
  CreateStatusBar({ID_SEPARATOR, ID_INDICATOR_POINT, ID_INDICATOR_ZOOM});
  auto view = std::make_unique<CAdjustView>(doc);
  CAdjustView* v = view.get();
  if (!v->Create(this, RECT{0, 0, 100, 100}, 0, 0xE900)) return false;
  v->SetDocument(&windowDoc_);
  v->titleChanged = [this](const std::string& title) { OnUpdateFrameTitle(title); };
  SetDocument(&windowDoc_);
  SetClient(std::move(view));
  view_ = v;
  return true;
}

void CMainFrame::OnUpdateFrameTitle(const std::string& title) {
  windowDoc_.SetTitle(title);
  if (GetWindowText() != title) SetWindowText(title);
}

}  // namespace adjust
