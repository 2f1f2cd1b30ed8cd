/*
 * Builds the calibration program's main window: menu, accelerators, tool bar with pictures, status
 * bar and the view on the document. Create assembles these in order and hands the view to the
 * frame, keeping a plain pointer for View(). Title changes come back from the view through its
 * titleChanged callback into OnUpdateFrameTitle. The tool bar's buttons and its picture strip are
 * both generated from kToolPictures, whose row order ties them together.
 */
#include "adjust/MainFrame.h"

#include "adjust/AdjustCommands.h"
#include "adjust/AdjustDoc.h"
#include "adjust/AdjustStrings.h"
#include "adjust/AdjustView.h"
#include "app/CommandIds.h"
#include "frame/CommandPictures.h"
#include "platform/raster/Gdi.h"

#include <QWidget>

#include <iterator>
#include <utility>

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

// Ctrl+1 has two entries because the digit row and the numeric keypad send different key codes.
// Plus and minus are bound to the keypad keys.
ui::AcceleratorTable MainAccelerators() {
  return {
      {ui::FVIRTKEY, VK_F2, ID_VIEW_FIT},
      {ui::FVIRTKEY | ui::FCONTROL, '1', ID_VIEW_ZOOM_1_1},
      {ui::FVIRTKEY | ui::FCONTROL, VK_NUMPAD1, ID_VIEW_ZOOM_1_1},
      {ui::FVIRTKEY, VK_ADD, ID_VIEW_ENLARGE},
      {ui::FVIRTKEY, VK_SUBTRACT, ID_VIEW_REDUCE},
  };
}

namespace {
constexpr int kPictureWidth = 16;
constexpr int kPictureHeight = 15;
// The tool bar's commands and the main program's commands whose faces they wear.
constexpr std::pair<uint32_t, uint32_t> kToolPictures[] = {{ID_VIEW_FIT, kelda::ID_VIEW_FIT},
                                                           {ID_VIEW_ZOOM_1_1, kelda::ID_VIEW_ONE_TO_ONE},
                                                           {ID_VIEW_REDUCE, kelda::ID_VIEW_ZOOM_OUT},
                                                           {ID_VIEW_ENLARGE, kelda::ID_VIEW_ZOOM_IN}};
}  // namespace

std::vector<ui::ToolButton> MainToolButtons() {
  std::vector<ui::ToolButton> buttons;
  // The picture index is the list's size before the button is added, so it equals the row in
  // kToolPictures: 0 for fit, 3 for enlarge. MainToolBarPictures paints in the same order.
  for (const auto& [id, face] : kToolPictures) buttons.push_back({id, static_cast<int>(buttons.size())});
  return buttons;
}

// Draws each face into a one-picture bitmap and copies it into the strip. A single failed face
// gives up the whole strip, and Create then leaves the bar without images.
plat::UniqueBitmap MainToolBarPictures() {
  constexpr int count = static_cast<int>(std::size(kToolPictures));
  plat::UniqueBitmap strip(plat::CreateBitmap(kPictureWidth * count, kPictureHeight, 1, 32, nullptr));
  plat::UniqueBitmap one(plat::CreateBitmap(kPictureWidth, kPictureHeight, 1, 32, nullptr));
  if (!strip || !one) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (!kelda::DrawCommandPicture(kToolPictures[i].second, *one)) return nullptr;
    // Picture i starts at column i * 16, so the third one fills columns 32 to 47.
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x) strip->SetValue(i * kPictureWidth + x, y, one->GetValue(x, y));
  }
  return strip;
}

CMainFrame::CMainFrame() = default;

const ui::CommandMap& CMainFrame::Commands() const {
  static const ui::CommandMap map(ui::Frame::Commands(), {
      ui::On<CMainFrame>(ID_APP_EXIT, &CMainFrame::OnAppExit),
  });
  return map;
}

void CMainFrame::OnAppExit() {
  // close() goes through the widget's close event, as the window's own close button does, instead
  // of quitting the application directly.
  if (QWidget* w = Widget()) w->close();
}
CMainFrame::~CMainFrame() { visualManager_.Uninstall(); }

bool CMainFrame::Create(CAdjustDoc& doc) {
  if (!CreateFrame(kAppTitle, MainMenu(), MainAccelerators())) return false;
  visualManager_.InstallDesktopLook();
  auto bar = std::make_unique<ui::ToolBar>(ID_TOOLBAR, "Standard", MainToolButtons());
  // Taken before the bar is moved into the frame, because the images are set afterwards.
  ui::ToolBar* tools = bar.get();
  AddToolBar(std::move(bar));
  if (plat::UniqueBitmap pictures = MainToolBarPictures()) tools->SetImages(*pictures, kPictureWidth);
  CreateStatusBar({ID_SEPARATOR, ID_INDICATOR_POINT, ID_INDICATOR_ZOOM});
  auto view = std::make_unique<CAdjustView>(doc);
  CAdjustView* v = view.get();
  // On failure the local unique_ptr still owns the view and destroys it, and view_ stays null.
  if (!v->Create(this, RECT{0, 0, 100, 100}, 0, 0xE900)) return false;
  v->SetDocument(&windowDoc_);
  // The callback captures this frame, so the view must not report titles after the frame is gone.
  v->titleChanged = [this](const std::string& title) { OnUpdateFrameTitle(title); };
  SetDocument(&windowDoc_);
  SetClient(std::move(view));
  view_ = v;
  return true;
}

void CMainFrame::OnUpdateFrameTitle(const std::string& title) {
  windowDoc_.SetTitle(title);
  // An unchanged caption is not set again.
  if (GetWindowText() != title) SetWindowText(title);
}

}  // namespace adjust
