/*
 * Both bars start from a template of buttons and pass through CreateBar, which uses up the first
 * OnReset as the load; each later OnReset runs the bar's own ResetButtons. The standard bar adds
 * its pictures to the process-wide image list, sets command icons from it and then appends its
 * default buttons. The page bar swaps its jump button for a gap that holds the edit. Enter and
 * Delete in that edit become key messages, and PreTranslateMessage turns Enter into the posted
 * jump command.
 */
#include "frame/MainToolBars.h"

#include <QAction>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QToolBar>
#include <map>

#include "app/CommandIds.h"
#include "frame/BitmapImage.h"
#include "frame/CommandImages.h"
#include "frame/CommandPictures.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Command.h"
#include "platform/ui/Frame.h"

namespace kelda {

namespace {

// Nothing is ever taken out of this list, which is what keeps an index valid. The bitmaps sit
// behind unique_ptr, so a pointer handed out by Get survives when the vector grows.
std::vector<std::unique_ptr<plat::CBitmap>>& Images() {
  static std::vector<std::unique_ptr<plat::CBitmap>> images;
  return images;
}
std::map<uint32_t, int>& CommandImages() {
  static std::map<uint32_t, int> map;
  return map;
}

// The pictures' empty background lets the button face show through.
QIcon IconOf(const plat::CBitmap& b) { return QIcon(QPixmap::fromImage(ImageOfBitmap(b, kPictureTransparent))); }

// The standard bar's template: one placeholder button that the assembled buttons replace.
std::vector<ui::ToolButton> StandardTemplate() { return {{ID_TEMPLATE_PLACEHOLDER, 0}}; }

std::vector<ui::ToolButton> PageTemplate() {
  return {{ID_PAGE_PREV},         {ID_PAGE_JUMP},        {ID_PAGE_NEXT},       {0},
          {ID_PAGE_CUT},          {ID_PAGE_COPY},        {ID_PAGE_PASTE_BEFORE}, {ID_PAGE_PASTE_AFTER},
          {ID_PAGE_PASTE_NEW},    {ID_PAGE_DELETE},      {ID_PAGE_SAVE},       {0},
          {ID_VIEW_PAGE},         {ID_VIEW_THUMBNAILS},  {ID_VIEW_PAGE_AND_THUMBNAILS}};
}

}  // namespace

// CToolBarImages

int CToolBarImages::GetCount() { return static_cast<int>(Images().size()); }

// The copy gives the list a bitmap of its own: ResetButtons passes one that dies at the end of its
// loop pass. The index returned is the last one, so the first image added gets 0.
int CToolBarImages::Add(const plat::CBitmap& image) {
  auto copy = std::make_unique<plat::CBitmap>(image.Width(), image.Height(), image.BitsPixel());
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) copy->SetValue(x, y, image.GetValue(x, y));
  Images().push_back(std::move(copy));
  return GetCount() - 1;
}

const plat::CBitmap* CToolBarImages::Get(int index) {
  return index >= 0 && index < GetCount() ? Images()[static_cast<size_t>(index)].get() : nullptr;
}

// An index outside the list leaves both the recorded index and the action's icon as they were. A
// second call for the same command replaces both.
void CToolBarImages::SetCommandImage(uint32_t command, int index) {
  const plat::CBitmap* image = Get(index);
  if (!image) return;
  CommandImages()[command] = index;
  ui::Action(command)->setIcon(IconOf(*image));
}

int CToolBarImages::GetCommandImage(uint32_t command) {
  auto it = CommandImages().find(command);
  return it == CommandImages().end() ? -1 : it->second;
}

// CMainToolBar

CMainToolBar::CMainToolBar(uint32_t barId, std::string title, std::vector<ui::ToolButton> templateButtons)
    : ui::ToolBar(barId, std::move(title), std::move(templateButtons)) {}

void CMainToolBar::OnReset() {
  if (!m_bLoaded) {
    m_bLoaded = true;
    return;
  }
  ResetButtons();
}

bool CMainToolBar::CreateBar(ui::FrameWindow& frame) {
  if (!ui::ToolBar::Create(frame)) return false;
  // The hook is set after Create, so the explicit OnReset below stands in for the load. Without it
  // the user's first reset would only set m_bLoaded and rebuild nothing.
  SetResetHook([this](ui::ToolBar&) { OnReset(); });
  // The framework resets a bar once while it loads it.
  OnReset();
  return true;
}

int CMainToolBar::FindButton(uint32_t id) const {
  const auto& buttons = Buttons();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].id == id) return static_cast<int>(i);
  return -1;
}

// CCustomToolBar

CCustomToolBar::CCustomToolBar()
    : CMainToolBar(IDW_TOOLBAR, std::string(plat::LoadText(IDS_STANDARD_BAR_TITLE)), StandardTemplate()) {}

bool CCustomToolBar::Create(ui::FrameWindow& frame) {
  if (!CreateBar(frame)) return false;
  // Taken before ResetButtons adds its images, because a row's image is looked up at this base
  // plus the row: with 5 images already in the list, row 2 goes by index 7.
  m_nImageBase = CToolBarImages::GetCount();
  ResetButtons();
  return true;
}

void CCustomToolBar::ResetButtons() {
  const auto table = CommandImageTable();
  for (size_t i = 0; i < table.size(); ++i) {
    auto bmp = LoadBitmapResource(kFirstCommandBitmap + static_cast<uint32_t>(table[i].bitmap));
    if (!bmp) continue;
    CToolBarImages::Add(*bmp);
    CToolBarImages::SetCommandImage(table[i].command, m_nImageBase + static_cast<int>(i));
  }
  // Each button goes in at the current size, that is at the end, so a placeholder at the front is
  // still there when the loop is done. A separator is id 0 with image -1.
  for (int entry : DefaultToolButtons()) {
    if (entry == kSeparatorEntry) {
      AddButton(static_cast<int>(Buttons().size()), ui::ToolButton{0, -1});
      continue;
    }
    const int row = FindCommandImageRow(entry);
    if (row < 0) continue;
    AddButton(static_cast<int>(Buttons().size()), ui::ToolButton{table[static_cast<size_t>(row)].command, m_nImageBase + row});
  }
  // The template's placeholder goes.
  if (!Buttons().empty() && Buttons().front().id == ID_TEMPLATE_PLACEHOLDER) RemoveButton(0);
}

std::vector<ui::ToolButton> CCustomToolBar::AvailableButtons() const {
  std::vector<ui::ToolButton> all;
  const auto table = CommandImageTable();
  for (size_t i = 0; i < table.size(); ++i) all.push_back({table[i].command, m_nImageBase + static_cast<int>(i)});
  return all;
}

// CPageEdit

bool CPageEdit::Create(ui::Window& bar, uint32_t id) {
  // A second call fails and leaves the first edit in place.
  if (IsCreated() || !bar.Widget()) return false;
  auto* edit = new QLineEdit(bar.Widget());
  edit->setObjectName(QStringLiteral("EditPage"));
  edit->setAlignment(Qt::AlignRight);
  edit->setFrame(true);
  edit->setFixedWidth(CPageToolBar::kGapWidth);
  edit->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  AdoptWidget(edit);
  SetDlgCtrlID(id);
  return true;
}

// Create adopts nothing but a QLineEdit, which the downcast relies on; callers test for null.
QLineEdit* CPageEdit::Edit() const { return static_cast<QLineEdit*>(Widget()); }

bool CPageEdit::HandleEvent(QEvent* e) {
  // Only Enter and Delete matter to the bar; everything else is the edit's own.
  if (e->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(e)->key();
  // Qt tells the main Return from the keypad's Enter; both become VK_RETURN. For other keys vk
  // stays 0 and the edit handles them itself.
  uint32_t vk = 0;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) vk = ui::VK_RETURN;
  if (key == Qt::Key_Delete) vk = ui::VK_DELETE;
  if (!vk) return false;
  ui::Message m;
  m.message = ui::WM_KEYDOWN;
  m.key = vk;
  return !ui::DeliverInput(*this, m);
}

// CPageToolBar

CPageToolBar::CPageToolBar()
    : CMainToolBar(IDR_PAGE_TOOLBAR, std::string(plat::LoadText(IDS_PAGE_BAR_TITLE)), PageTemplate()) {}

bool CPageToolBar::Create(ui::FrameWindow& frame, uint32_t style, uint32_t id) {
  SetDlgCtrlID(id);
  ModifyStyle(0, style);
  if (!CreateBar(frame)) return false;
  // Looked up before ResetButtons takes the button away. In PageTemplate it has index 1, so the
  // separator goes in at 1 and the edit is placed there too.
  const int gap = FindButton(ID_PAGE_JUMP);  // the edit sits where the jump button was
  ResetButtons();
  if (!m_editPage.Create(*this, ID_PAGE_JUMP)) return false;
  SetControl(gap, m_editPage);
  SetPageText("1");
  m_editPage.ShowWindow(ui::SW_SHOW);
  return true;
}

// With no jump button there is nothing to swap, so a call on an already changed bar does nothing.
void CPageToolBar::ResetButtons() {
  const int jump = FindButton(ID_PAGE_JUMP);
  if (jump < 0) return;
  RemoveButton(jump);
  AddButton(jump, ui::ToolButton{0, -1});
}

bool CPageToolBar::PreTranslateMessage(ui::Message& m) {
  if (m.message != ui::WM_KEYDOWN) return false;
  if (m.key == ui::VK_RETURN && m.window == &m_editPage) {
    ui::PostCommand(ID_PAGE_JUMP);
    return true;
  }
  // Delete reaching the bar or one of its children does nothing.
  return m.key == ui::VK_DELETE;
}

void CPageToolBar::SetPageText(const std::string& text) {
  if (QLineEdit* e = m_editPage.Edit()) e->setText(QString::fromStdString(text));
}

std::string CPageToolBar::GetPageText() const {
  QLineEdit* e = const_cast<CPageEdit&>(m_editPage).Edit();
  return e ? e->text().toStdString() : std::string();
}

}  // namespace kelda
