/*
 * Joins a window document and a page document in one object for the maintenance window. Title and
 * modified flag exist in both bases, so changes are made to the two together.
 */
#include "maintenance/AdjustDoc.h"

#include "app/CommandIds.h"
#include "maintenance/AdjustStrings.h"
#include "scan/ScanSettings.h"

namespace maint {

CAdjustDoc::CAdjustDoc() { SetAdjustTitle(AdjustText(kIdsAdjustCaption)); }
CAdjustDoc::~CAdjustDoc() = default;

const ui::CommandMap& CAdjustDoc::Commands() const {
  using D = CAdjustDoc;
  static const ui::CommandMap map(ui::Document::Commands(), {
      ui::On<D>(kelda::ID_FILE_SAVE_AS, &D::OnFileSaveAsCommand),
      ui::OnUpdate<D>(kelda::ID_FILE_SAVE_AS, &D::OnUpdateFileSaveAs),
      ui::OnUpdate<D>(kelda::ID_FILE_SAVE, &D::OnUpdateFileSave),
  });
  return map;
}

void CAdjustDoc::SetAdjustTitle(const std::string& title) {
  kelda::CQUILLARNDoc::SetTitle(title);
  ui::Document::SetTitle(title);
}

void CAdjustDoc::DeleteContents() {
  kelda::CQUILLARNDoc::DeleteContents();
  // The name is appended without a separator, so the directory name must end with its own; with no
  // settings attached the path is just "ADJUST.BMP".
  const std::string folder = m_pSettings ? m_pSettings->m_strDirectoryName : std::string();
  kelda::CQUILLARNDoc::SetPathName(folder + "ADJUST.BMP", FALSE);
  SetAdjustTitle(AdjustText(kIdsAdjustCaption));
  kelda::CQUILLARNDoc::SetModifiedFlag(FALSE);
  ui::Document::SetModifiedFlag(false);
}

bool CAdjustDoc::OnNewDocument() { return ui::Document::OnNewDocument(); }

void CAdjustDoc::OnFileSaveAsCommand() {
  OnFileSaveAs();
  // Puts the fixed caption back, whatever title the save left behind.
  SetAdjustTitle(AdjustText(kIdsAdjustCaption));
}

void CAdjustDoc::OnUpdateFileSaveAs(ui::CommandState& state) { state.Enable(GetPageCount() > 0); }
// Plain save stays disabled even when a chart is loaded.
void CAdjustDoc::OnUpdateFileSave(ui::CommandState& state) { state.Enable(false); }

}  // namespace maint
