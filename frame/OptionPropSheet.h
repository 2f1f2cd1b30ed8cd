#pragma once
// The options sheet: seven pages (file, view, general, unit, edit, thumbnail, tool) in the order
// of their tabs, holding plain values that the frame's Options command puts in before the sheet
// runs and takes back when it ends with OK. No Apply button; a Help button; help requests show
// the control help of the control asked about.

#include <functional>
#include <memory>

#include "app/FileExtensionPage.h"
#include "frame/MainFrameSettings.h"
#include "frame/OptionGeneralPage.h"
#include "frame/ThumbnailOptionPage.h"
#include "frame/ToolOptionPage.h"
#include "frame/UnitOptionPage.h"
#include "frame/ViewOptionPage.h"
#include "platform/ui/Sheet.h"

namespace kelda {

// The values of the Edit page: the colours edits are previewed in before they are burnt in.
struct EditOptionValues {
  BOOL bChangeDrawColor = FALSE;
  BOOL bChangeEraseColor = FALSE;
  COLORREF crDrawColor = 0x000000;
  COLORREF crEraseColor = 0xFFFFFF;
  COLORREF crRubberBandColor = 0x0000FF;
  CustomColors aCustomColors{};
  bool operator==(const EditOptionValues&) const = default;
};

class COptionPropSheet : public ui::Sheet {
 public:
  static constexpr uint32_t kCaptionId = 1003;
  static constexpr uint32_t kHelpButtonContext = 99736;
  // The Edit page (template 8600) over the sheet's edit values; the editing options supply it.
  using EditPageMaker = std::function<std::unique_ptr<ui::SheetPage>(EditOptionValues&)>;
  static void SetEditPageMaker(EditPageMaker maker);

  explicit COptionPropSheet(ui::Window* owner = nullptr);
  ~COptionPropSheet() override;

  CFileExtensionPage m_fileExtensionPage;
  CViewOptionPage m_viewOptionPage;
  COptionGeneralPage m_generalPage;
  CUnitOptionPage m_unitOptionPage;
  EditOptionValues m_editOptions;
  CThumbnailOptionPage m_thumbnailOptionPage;
  CToolOptionPage m_toolOptionPage;

  // The Edit page when it was made; null without it.
  ui::SheetPage* GetEditPage() const { return editPage_.get(); }

  bool OnHelpInfo(uint32_t controlId) override;

 private:
  std::unique_ptr<ui::SheetPage> editPage_;
};

}  // namespace kelda
