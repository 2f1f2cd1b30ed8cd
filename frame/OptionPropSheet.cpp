/*
 * Builds the options sheet by adding its pages in tab order, with the Edit page made through a
 * function registered beforehand, and sends help requests to the control help.
 */
#include "frame/OptionPropSheet.h"

#include <string>

#include "frame/StartupFrame.h"
#include "platform/core/StringTable.h"

namespace kelda {
namespace {

// The local static is constructed on first use, so a maker can be set even during another source
// file's static initialisation.
COptionPropSheet::EditPageMaker& EditPageMakerSlot() {
  static COptionPropSheet::EditPageMaker maker;
  return maker;
}

}  // namespace

void COptionPropSheet::SetEditPageMaker(EditPageMaker maker) { EditPageMakerSlot() = std::move(maker); }

COptionPropSheet::COptionPropSheet(ui::Window* owner)
    : Sheet(kCaptionId, std::string(plat::LoadText(kCaptionId)), owner) {
  SetHelpButton(true);
  AddPage(m_fileExtensionPage);
  AddPage(m_viewOptionPage);
  AddPage(m_generalPage);
  AddPage(m_unitOptionPage);
  // The maker must be set before the sheet is constructed; a null page leaves the tab out.
  if (EditPageMakerSlot()) editPage_ = EditPageMakerSlot()(m_editOptions);
  if (editPage_) AddPage(*editPage_);
  AddPage(m_thumbnailOptionPage);
  AddPage(m_toolOptionPage);
  SetStartPage(0);
}

COptionPropSheet::~COptionPropSheet() = default;

bool COptionPropSheet::OnHelpInfo(uint32_t controlId) {
  ShowControlHelp(this, controlId == IDHELP ? kHelpButtonContext : controlId);
  return true;
}

}  // namespace kelda
