#pragma once
// The file search window's condition form (dialog 987): the name pattern, the folder to look in,
// the date, family and sub-folder conditions, the three buttons that switch the result list's
// mode, and the start and stop of the walk that hands the matching files to the document.

#include <cstdint>
#include <string>

#include "frame/ImageControls.h"
#include "platform/ui/FormView.h"

namespace browse {

class CReferenceDoc;

// Between a walk's directory entries: pending input runs on the first call and every 32nd after
// it (an entry takes microseconds, a pump as long as dozens of them); true when Escape or the
// Stop button asked the walk to end.
bool PumpWalkInput(unsigned& calls);

class CReferenceSettingView : public ui::FormView {
 public:
  enum : uint32_t {
    IDD = 987,
    IDC_NAME = 2649,
    IDC_START = 2650,
    IDC_STOP = 2651,
    IDC_FOLDER = 2652,
    IDC_BROWSE = 2653,
    IDC_VIEW_LIST = 2654,
    IDC_VIEW_ICON = 2655,
    IDC_VIEW_DETAILS = 2656,
    IDC_DATE = 2657,
    IDC_PAST_DAYS = 2658,
    IDC_PAST_MONTHS = 2659,
    IDC_DATE_RANGE = 2660,
    IDC_DAYS = 2661,
    IDC_DAYS_SPIN = 2662,
    IDC_MONTHS = 2663,
    IDC_MONTHS_SPIN = 2664,
    IDC_TO_PICKER = 2665,
    IDC_FROM_PICKER = 2666,
    IDC_FAMILY = 2667,
    IDC_FAMILY_LIST = 2668,
    IDC_SUB_FOLDERS = 2669,
    IDC_COUNT = 2670,
    IDC_STATUS = 2671,
    IDC_SHOW_UNSUPPORTED = 2686,
  };
  enum : uint32_t {
    kIdsSelectFolder = 804,
    kIdsFound = 927,         // "%d 個のファイルが検索されました。 "
    kIdsSearching = 930,     // "検索しています。 "
    kIdsNoFolder = 1272,
    kIdsNoDays = 1273,
    kIdsNoMonths = 1274,
    kIdsTooMany = 1275,      // "検索件数が%dを超えました。%dまで表示します。"
  };

  CReferenceSettingView();
  ~CReferenceSettingView() override;

  static const ui::DialogTemplate& Template();

  CReferenceDoc* GetDocument() const;

  void OnInitialUpdate() override;
  void OnUpdate(ui::View* sender, intptr_t hint, void* object) override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool PreTranslateMessage(ui::Message& msg) override;
  void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) override;
  const ui::CommandMap& Commands() const override;

  BOOL ValidateConditions();
  // False only when the form was closed during the walk.
  BOOL SearchFolder(const std::string& folder, const std::string& pattern, int familyIndex, BOOL subFolders,
                    const int64_t* from, const int64_t* to);
  BOOL BrowseForFolder();
  // The look-in folder: the frame's initial folder, else the scan's output folder.
  void TakeInitialFolder();
  void EnableDateControls();
  void UpdateViewButtons();

  // The window goes: a walk in progress stops and the start command does nothing more.
  void SetClosing() { m_bClosing = TRUE; }
  // Whether a walk runs now (its window cannot go before it returns).
  bool IsSearching() const { return searching_; }

  std::string m_strName;
  std::string m_strFolder;
  BOOL m_bDate = FALSE;
  int m_nDateMode = 0;
  int m_nDays = 1;
  int m_nMonths = 1;
  int64_t m_tFrom = 0;
  int64_t m_tTo = 0;
  BOOL m_bFamily = FALSE;
  int m_nPreferredType = 0;
  int m_nFamilyIndex = -1;
  BOOL m_bSubFolders = FALSE;
  BOOL m_bShowUnsupported = FALSE;
  BOOL m_bDatePickers = TRUE;
  BOOL m_bClosing = FALSE;

 private:
  void OnSearchStart();
  void OnSearchStop();
  void OnBrowse();
  void OnViewMode(uint32_t id);
  void OnDateCheck();
  void OnDateMode(uint32_t id);
  void OnFamilyCheck();
  void OnSubFolders();
  void OnShowUnsupported();
  // Commands the result list carries: it becomes active and hears them from the frame.
  void OnListCommand(uint32_t id);
  void ActivateResultList();
  void ShowCount(int count);

  kelda::CImageButton m_btnList;
  kelda::CImageButton m_btnIcon;
  kelda::CImageButton m_btnDetails;
  bool searching_ = false;
};

}  // namespace browse
