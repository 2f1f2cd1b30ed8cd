/*
 * Ties the search document, its frame and the browser's menu together into one document type, and
 * hooks that type into the main frame's services. The menu and key tables are built on first use
 * and then kept, so the references handed out stay valid.
 */
#include "browse/ReferenceWindow.h"

#include "browse/BrowseListView.h"
#include "browse/BrowseWindow.h"
#include "browse/ReferenceDoc.h"
#include "browse/ReferenceFrame.h"
#include "browse/ReferenceSettingView.h"
#include "frame/FrameServices.h"

namespace browse {

const ui::MenuTable& SearchMenu() {
  static const ui::MenuTable menu = BuildBrowserMenu(CBrowseListView::kIdRefreshSearchDisplay, "検索表示の更新(&D)");
  return menu;
}

const ui::AcceleratorTable& SearchAccelerators() {
  static const ui::AcceleratorTable table = BrowserAccelerators(CBrowseListView::kIdRefreshSearchDisplay);
  return table;
}

std::unique_ptr<ui::DocumentType> MakeSearchDocumentType() {
  return std::make_unique<ui::DocumentType>([] { return std::make_unique<CReferenceDoc>(); },
                                            [](ui::Document&) { return std::make_unique<CReferenceFrame>(); },
                                            SearchMenu(), SearchAccelerators());
}

// The services hold the bare pointer, so the type must outlive their use of it.
void InstallSearchServices(ui::DocumentType* type) {
  kelda::FrameServices& services = kelda::TheFrameServices();
  services.searchTemplate = type;
  services.setSearchFolder = [](ui::MdiChild& child, const std::string& folder) {
    // Any other kind of child window is left alone. The folder is stored before the form is told,
    // because TakeInitialFolder reads it from the frame.
    auto* search = dynamic_cast<CReferenceFrame*>(&child);
    if (!search) return;
    search->m_strInitialFolder = folder;
    // The window had its first update as it was made: the form takes the folder now.
    if (search->Form()) search->Form()->TakeInitialFolder();
  };
}

}  // namespace browse
