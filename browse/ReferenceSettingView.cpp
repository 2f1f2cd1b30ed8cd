/*
 * Runs the condition form: it turns the controls into a SearchQuery, drives the folder walk and
 * fills the document with hits for the other panes to show. OnSearchStart validates, clears the
 * old hits, calls SearchFolder and then updates the views, while FormSink carries hits and stop
 * requests between walk and form. Pending input runs during the walk, so handlers here can be
 * entered while SearchFolder is still on the stack. The searching flags, the shared user abort
 * flag and the closing flags exist to keep those nested calls in order.
 */
#include "browse/ReferenceSettingView.h"

#include <ctime>

#include "app/FrameOptions.h"
#include "app/ImageFilter.h"
#include "browse/BrowseIds.h"
#include "browse/BrowseListView.h"
#include "browse/ReferenceDoc.h"
#include "browse/ReferenceFrame.h"
#include "browse/ReferenceSearch.h"
#include "frame/NameDialogs.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Pump.h"
#include "platform/ui/Prompter.h"

namespace browse {

namespace {

using ui::ControlKind;
using V = CReferenceSettingView;

// An auto-buddy spin attaches to the control just before it, so each spin must directly follow its
// edit field in the template. The other style makes it write its position into that field.
constexpr uint32_t kSpinStyle = ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT;

ui::DialogTemplate BuildTemplate() {
  return {V::IDD,
          "",
          200,
          252,
          {
              {V::IDC_VIEW_LIST, ControlKind::Push, "VIEWLIST", {4, 4, 16, 14}},
              {V::IDC_VIEW_ICON, ControlKind::Push, "VIEWICON", {22, 4, 16, 14}},
              {V::IDC_VIEW_DETAILS, ControlKind::Push, "VIEWDETAILS", {40, 4, 16, 14}},
              {0, ControlKind::Static, "ファイル名(&F):", {4, 24, 100, 8}},
              {V::IDC_NAME, ControlKind::Edit, "", {4, 34, 148, 12}},
              {V::IDC_START, ControlKind::DefPush, "検索開始(&S)", {156, 33, 42, 14}},
              {0, ControlKind::Static, "探す場所(&P):", {4, 50, 100, 8}},
              {V::IDC_FOLDER, ControlKind::Edit, "", {4, 60, 148, 12}},
              {V::IDC_BROWSE, ControlKind::Push, "参照(&B)...", {156, 59, 42, 14}},
              {V::IDC_STOP, ControlKind::Push, "中止(&C)", {156, 78, 42, 14}},
              {0, ControlKind::Group, "検索オプション", {4, 96, 194, 114}},
              {V::IDC_DATE, ControlKind::Check, "日付", {10, 108, 60, 10}},
              {V::IDC_PAST_DAYS, ControlKind::Radio, "過去", {18, 122, 30, 10}, ui::WS_GROUP},
              {V::IDC_DAYS, ControlKind::Edit, "", {50, 121, 24, 12}, ui::WS_GROUP},
              {V::IDC_DAYS_SPIN, ControlKind::Spin, "", {74, 121, 9, 12}, kSpinStyle},
              {0, ControlKind::Static, "日間", {87, 123, 40, 8}},
              {V::IDC_PAST_MONTHS, ControlKind::Radio, "過去", {18, 138, 30, 10}},
              {V::IDC_MONTHS, ControlKind::Edit, "", {50, 137, 24, 12}},
              {V::IDC_MONTHS_SPIN, ControlKind::Spin, "", {74, 137, 9, 12}, kSpinStyle},
              {0, ControlKind::Static, "ヶ月間", {87, 139, 40, 8}},
              {V::IDC_DATE_RANGE, ControlKind::Radio, "日付指定", {18, 154, 60, 10}},
              {V::IDC_FROM_PICKER, ControlKind::DateTime, "", {26, 166, 68, 12}},
              {0, ControlKind::Static, "から", {98, 168, 16, 8}},
              {V::IDC_TO_PICKER, ControlKind::DateTime, "", {116, 166, 68, 12}},
              {V::IDC_FAMILY, ControlKind::Check, "種類", {10, 184, 36, 10}},
              {V::IDC_FAMILY_LIST, ControlKind::Combo, "", {48, 183, 144, 80}, ui::CBS_DROPDOWNLIST},
              {V::IDC_SUB_FOLDERS, ControlKind::Check, "サブフォルダも検索する", {10, 198, 150, 10}},
              {V::IDC_SHOW_UNSUPPORTED, ControlKind::Check, "非対応のファイルを表示する(&U)", {4, 214, 170, 10}},
              {V::IDC_COUNT, ControlKind::Static, "検索結果", {4, 230, 194, 8}},
              {V::IDC_STATUS, ControlKind::Static, "検索結果", {4, 240, 194, 8}},
          }};
}

// Tool tips by control and string.
constexpr std::pair<uint32_t, uint32_t> kToolTips[] = {
    {V::IDC_VIEW_LIST, 2800},   {V::IDC_VIEW_ICON, 2801},    {V::IDC_VIEW_DETAILS, 2802},
    {V::IDC_NAME, 2803},        {V::IDC_FOLDER, 2804},       {V::IDC_BROWSE, 2805},
    {V::IDC_START, 2806},       {V::IDC_STOP, 2807},         {V::IDC_DATE, 2808},
    {V::IDC_PAST_DAYS, 2809},   {V::IDC_DAYS, 2809},         {V::IDC_PAST_MONTHS, 2810},
    {V::IDC_MONTHS, 2810},      {V::IDC_DATE_RANGE, 2811},   {V::IDC_FROM_PICKER, 2812},
    {V::IDC_TO_PICKER, 2813},   {V::IDC_FAMILY, 2814},       {V::IDC_FAMILY_LIST, 2814},
    {V::IDC_SUB_FOLDERS, 2815}, {V::IDC_SHOW_UNSUPPORTED, 2816},
};

// An empty folder becomes "/", the root, so callers that must not search there have to test for
// empty first.
std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::tm LocalDate(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  ::localtime_r(&tt, &tm);
  return tm;
}

// What the walk asks of the form between directory entries.
class FormSink : public SearchSink {
 public:
  FormSink(CReferenceSettingView& form, CReferenceDoc& doc) : form_(form), doc_(doc) {}
  Pump Dispatch() override {
    const bool abort = PumpWalkInput(calls_);
    // Closing is tested before the abort, so a walk that was both stopped and closed ends as
    // closed and the window is allowed to go.
    if (form_.m_bClosing || doc_.m_bCloseRequested) return Pump::kClosed;
    return abort ? Pump::kAbort : Pump::kGoOn;
  }
  int HitCount() const override { return static_cast<int>(doc_.m_aHits.size()); }
  void AddHit(const std::string& path) override {
    doc_.AddHitPath(path);
    // Counted after the hit was added, so the text includes it; the control is touched only when
    // its text really changes.
    const std::string text = plat::FormatText(V::kIdsFound, HitCount());
    if (form_.Form().GetItemText(V::IDC_COUNT) != text) form_.Form().SetItemText(V::IDC_COUNT, text);
  }
  void LimitReached(int limit) override { ui::ShowMessage(V::kIdsTooMany, ui::MB_OK, limit, limit); }

 private:
  CReferenceSettingView& form_;
  CReferenceDoc& doc_;
  unsigned calls_ = 0;
};

}  // namespace

bool PumpWalkInput(unsigned& calls) {
  constexpr unsigned kPumpEvery = 32;
  // Pumping at every entry would slow the walk, so input runs on calls 0, 32, 64 and so on. The
  // abort flag is still read on every call, and each search starts with a fresh counter.
  if (calls++ % kPumpEvery == 0) ui::PumpPending(ui::AbortOnEscape);
  return ui::UserAbort();
}

const ui::DialogTemplate& CReferenceSettingView::Template() {
  static const ui::DialogTemplate tpl = BuildTemplate();
  return tpl;
}

CReferenceSettingView::CReferenceSettingView() : ui::FormView(Template()) {
  // Both ends start at the present, so the date pickers first show today.
  m_tFrom = m_tTo = static_cast<int64_t>(std::time(nullptr));
}

CReferenceSettingView::~CReferenceSettingView() { m_bClosing = TRUE; }

// Null when there is no document or it is of another kind; the callers test for that.
CReferenceDoc* CReferenceSettingView::GetDocument() const {
  return dynamic_cast<CReferenceDoc*>(ui::View::GetDocument());
}

const ui::CommandMap& CReferenceSettingView::Commands() const {
  // Built once and chained to the base map. Commands that belong to the result list are caught
  // here as well, so that they work while the form is the active pane.
  static const ui::CommandMap map(ui::View::Commands(), {
      ui::On<V>(IDC_START, &V::OnSearchStart),
      ui::On<V>(IDC_STOP, &V::OnSearchStop),
      ui::On<V>(IDC_BROWSE, &V::OnBrowse),
      ui::OnRange<V>(IDC_VIEW_LIST, IDC_VIEW_DETAILS, &V::OnViewMode),
      ui::On<V>(IDC_DATE, &V::OnDateCheck),
      ui::OnRange<V>(IDC_PAST_DAYS, IDC_DATE_RANGE, &V::OnDateMode),
      ui::On<V>(IDC_FAMILY, &V::OnFamilyCheck),
      ui::On<V>(IDC_SUB_FOLDERS, &V::OnSubFolders),
      ui::On<V>(IDC_SHOW_UNSUPPORTED, &V::OnShowUnsupported),
      ui::OnRange<V>(CBrowseListView::kIdRefreshSearchDisplay, CBrowseListView::kIdRefreshSearchDisplay,
                     &V::OnListCommand),
      ui::OnRange<V>(kIdPageSetup, kIdPageSetup, &V::OnListCommand),
      ui::OnRange<V>(kIdPrint, kIdPrint, &V::OnListCommand),
      ui::OnRange<V>(kIdFirstTool, kIdLastTool, &V::OnListCommand),
  });
  return map;
}

// Covers only the plain texts and check boxes. Day and month counts, picked dates and the chosen
// family are read in ValidateConditions when a search starts.
void CReferenceSettingView::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_NAME, m_strName);
  dx.Text(IDC_FOLDER, m_strFolder);
  dx.Check(IDC_DATE, m_bDate);
  dx.Check(IDC_FAMILY, m_bFamily);
  dx.Check(IDC_SUB_FOLDERS, m_bSubFolders);
  dx.Check(IDC_SHOW_UNSUPPORTED, m_bShowUnsupported);
}

void CReferenceSettingView::OnInitialUpdate() {
  ui::FormView::OnInitialUpdate();
  ui::Dialog& f = Form();
  if (CReferenceDoc* doc = GetDocument()) {
    doc->SetTitle(std::string(plat::LoadText(CReferenceDoc::kIdsTitle)));
    // Set before UpdateViewButtons below, which takes the pressed button from the document.
    doc->m_nViewMode = 3;
  }
  f.Bind(IDC_VIEW_LIST, m_btnList);
  f.Bind(IDC_VIEW_ICON, m_btnIcon);
  f.Bind(IDC_VIEW_DETAILS, m_btnDetails);
  m_btnList.AutoLoad("VIEWLIST");
  m_btnIcon.AutoLoad("VIEWICON");
  m_btnDetails.AutoLoad("VIEWDETAILS");
  UpdateViewButtons();

  TakeInitialFolder();
  f.EnableItem(IDC_BROWSE, true);
  f.EnableItem(IDC_FOLDER, true);

  f.SetItemRange(IDC_DAYS_SPIN, 1, 999);
  f.SetItemRange(IDC_MONTHS_SPIN, 1, 360);
  // Three characters hold a typed count to 999 at most, well within what ParseCount takes.
  f.LimitItemText(IDC_DAYS, 3);
  f.LimitItemText(IDC_MONTHS, 3);
  f.SetItemPos(IDC_DAYS_SPIN, m_nDays);
  f.SetItemPos(IDC_MONTHS_SPIN, m_nMonths);
  f.SetItemText(IDC_DAYS, std::to_string(m_nDays));
  f.SetItemText(IDC_MONTHS, std::to_string(m_nMonths));

  // The date range is always picked from calendars: typed dates never need checking.
  const std::tm from = LocalDate(m_tFrom), to = LocalDate(m_tTo);
  f.SetItemDate(IDC_FROM_PICKER, from.tm_year + 1900, from.tm_mon + 1, from.tm_mday);
  f.SetItemDate(IDC_TO_PICKER, to.tm_year + 1900, to.tm_mon + 1, to.tm_mday);
  EnableDateControls();

  f.ResetItemContent(IDC_FAMILY_LIST);
  const kelda::CImageFilter families(1);
  m_nFamilyIndex = -1;
  // Each item carries its index in the filter list. SearchFolder builds its list with the same
  // argument and uses that index, so the two must stay alike. The first entry of the preferred
  // type is selected; with none the index stays -1.
  for (int i = 0; i < families.GetCount(); ++i) {
    const kelda::ImageFilterEntry& e = families.GetEntry(i);
    f.AddItemString(IDC_FAMILY_LIST, e.description + " ( *" + e.extension + " )");
    f.SetItemData(IDC_FAMILY_LIST, i, i);
    if (e.type == m_nPreferredType && m_nFamilyIndex < 0) m_nFamilyIndex = i;
  }
  f.SetItemSel(IDC_FAMILY_LIST, m_nFamilyIndex);
  f.EnableItem(IDC_FAMILY_LIST, m_bFamily != FALSE);

  // Both texts stay hidden until the first search has something to say.
  f.ShowItem(IDC_COUNT, false);
  f.ShowItem(IDC_STATUS, false);
  for (const auto& [id, text] : kToolTips) f.AddTool(id, plat::LoadText(text));
}

void CReferenceSettingView::TakeInitialFolder() {
  const auto* frame = dynamic_cast<const CReferenceFrame*>(GetParentFrame());
  // The window's own folder comes first, then the scan folder from the options. If both are empty
  // the field stays empty and OnSearchStart asks for one.
  m_strFolder = frame ? frame->m_strInitialFolder : std::string();
  if (m_strFolder.empty()) m_strFolder = kelda::GetFrameOptions().scanFolder;
  Form().SetItemText(IDC_FOLDER, m_strFolder);
}

void CReferenceSettingView::OnUpdate(ui::View*, intptr_t, void*) {
  if (const CReferenceDoc* doc = GetDocument()) ShowCount(doc->m_nShownCount);
}

void CReferenceSettingView::ShowCount(int count) { Form().SetItemText(IDC_COUNT, plat::FormatText(kIdsFound, count)); }

bool CReferenceSettingView::PreTranslateMessage(ui::Message& msg) {
  if (msg.message == ui::WM_KEYDOWN && msg.key == ui::VK_ESCAPE) {
    // Escape is caught before the controls see it, wherever the focus is in the form. It only
    // raises the flag; the walk stops when it next reads it.
    ui::SetUserAbort(true);
    return true;
  }
  return ui::FormView::PreTranslateMessage(msg);
}

void CReferenceSettingView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  // Covers an Escape that reaches the view itself; unlike above, the base class still gets the
  // key.
  if (key == ui::VK_ESCAPE) ui::SetUserAbort(true);
  ui::FormView::OnKeyDown(key, repeat, flags);
}

void CReferenceSettingView::OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) {
  // Activated while the document works: the mouse stays with the form.
  const CReferenceDoc* doc = GetDocument();
  if (activate && doc && doc->m_bBusy) SetCapture();
  ui::FormView::OnActivateView(activate, activated, deactivated);
}

void CReferenceSettingView::ActivateResultList() {
  if (auto* frame = dynamic_cast<CReferenceFrame*>(GetParentFrame())) frame->ActivatePane(0, 1);
}

void CReferenceSettingView::OnSearchStart() {
  // The start button can be pressed again while the walk lets input run. A nested search would
  // clear the hits the outer walk is still adding to.
  if (m_bClosing || searching_) return;
  CReferenceDoc* doc = GetDocument();
  if (!doc || doc->m_bBusy) return;
  ui::Dialog& f = Form();
  m_strFolder = f.GetItemText(IDC_FOLDER);
  // Must come before the separator is added, or an empty field would turn into a search from the
  // root.
  if (m_strFolder.empty()) {
    ui::ShowMessage(kIdsNoFolder, ui::MB_OK);
    f.FocusItem(IDC_FOLDER);
    return;
  }
  m_strFolder = WithSeparator(m_strFolder);
  // Remembered before the conditions are checked, so the folder is kept even when the search is
  // then refused.
  kelda::GetFrameOptions().referenceFolder = m_strFolder;
  m_strName = f.GetItemText(IDC_NAME);
  if (m_strName.empty()) m_strName = "*";
  if (!ValidateConditions()) return;

  // The old hits go only after the conditions have passed, so a refused search leaves the previous
  // result in place. The views are updated at once to show the emptied list during the walk.
  doc->ClearHits();
  doc->m_bRebuild = TRUE;
  doc->UpdateAllViews(this, 0, nullptr);
  f.SetItemText(IDC_STATUS, plat::LoadText(kIdsSearching));
  f.ShowItem(IDC_STATUS, true);
  ShowCount(doc->m_nShownCount);
  f.ShowItem(IDC_COUNT, true);

  // A flag left over from an earlier Escape or stop would end the new walk at its first matching
  // entry.
  ui::SetUserAbort(false);
  // A family index of -1 stands for all families, and null times for no date condition.
  const BOOL done = SearchFolder(m_strFolder, m_strName, m_bFamily ? m_nFamilyIndex : -1, m_bSubFolders,
                                 m_bDate ? &m_tFrom : nullptr, m_bDate ? &m_tTo : nullptr);
  if (!done) {
    // Closed meanwhile: the frame goes as soon as the walk has returned.
    if (auto* frame = dynamic_cast<CReferenceFrame*>(GetParentFrame())) frame->CloseAfterSearch();
    return;
  }
  // A search that was stopped or reached the limit comes here as well and shows the hits found so
  // far.
  ActivateResultList();
  doc->m_bRebuild = TRUE;
  doc->UpdateAllViews(this, 0, nullptr);
  // Replaces the running total of hits, written by the sink, with the document's count of shown
  // entries.
  ShowCount(doc->m_nShownCount);
  f.ShowItem(IDC_STATUS, false);
}

void CReferenceSettingView::OnSearchStop() {
  // Nothing is cancelled here directly: the walk sees the flag at its next entry and returns to
  // OnSearchStart.
  ui::SetUserAbort(true);
  ActivateResultList();
}

// Reads the conditions that are switched on into the members and leaves the others alone. On a bad
// count it shows a message, moves the focus to the field and returns FALSE, with the time range
// still unchanged.
BOOL CReferenceSettingView::ValidateConditions() {
  ui::Dialog& f = Form();
  if (m_bDate) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    DateRange range;
    if (m_nDateMode == 0) {
      if (!ParseCount(f.GetItemText(IDC_DAYS), m_nDays)) {
        ui::ShowMessage(kIdsNoDays, ui::MB_OK);
        f.FocusItem(IDC_DAYS);
        return FALSE;
      }
      range = PastDays(now, m_nDays);
    } else if (m_nDateMode == 1) {
      if (!ParseCount(f.GetItemText(IDC_MONTHS), m_nMonths)) {
        ui::ShowMessage(kIdsNoMonths, ui::MB_OK);
        f.FocusItem(IDC_MONTHS);
        return FALSE;
      }
      range = PastMonths(now, m_nMonths);
    } else {
      int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
      f.GetItemDate(IDC_FROM_PICKER, y1, m1, d1);
      f.GetItemDate(IDC_TO_PICKER, y2, m2, d2);
      // The dates may have been picked in either order; PickedDates swaps them if needed.
      range = PickedDates(y1, m1, d1, y2, m2, d2);
    }
    m_tFrom = range.from;
    m_tTo = range.to;
  }
  if (m_bFamily) {
    const int sel = f.GetItemSel(IDC_FAMILY_LIST);
    // With the box checked but nothing selected the index is -1, which searches all families.
    m_nFamilyIndex = sel < 0 ? -1 : static_cast<int>(f.GetItemData(IDC_FAMILY_LIST, sel));
  }
  return TRUE;
}

// FALSE means only that the window is closing; a stopped, full or finished walk returns TRUE, as
// does a form without a document.
BOOL CReferenceSettingView::SearchFolder(const std::string& folder, const std::string& pattern, int familyIndex,
                                         BOOL subFolders, const int64_t* from, const int64_t* to) {
  CReferenceDoc* doc = GetDocument();
  if (!doc) return TRUE;
  ui::WaitCursor wait;
  SearchQuery query;
  query.folder = WithSeparator(folder);
  query.pattern = pattern.empty() ? std::string("*") : pattern;
  const kelda::CImageFilter families(1);
  // A negative index takes every extension, otherwise just the one at that index. An empty list
  // would accept no file at all.
  for (int i = 0; i < families.GetCount(); ++i)
    if (familyIndex < 0 || familyIndex == i) query.extensions.push_back(families.GetEntry(i).extension);
  query.subFolders = subFolders != FALSE;
  if (from && to) {
    query.dated = true;
    query.from = *from;
    query.to = *to;
  }
  FormSink sink(*this, *doc);
  // The form's flag blocks a second start, and the document's flag makes the frame put off a
  // close. Both are cleared before the result is judged, since the caller may then ask the frame
  // to close.
  searching_ = true;
  doc->m_bSearching = true;
  const WalkEnd end = WalkFolder(query, sink);
  doc->m_bSearching = false;
  searching_ = false;
  // Checked again here because the walk may have ended for another reason, such as the limit,
  // before the sink saw the request.
  if (doc->m_bCloseRequested) m_bClosing = TRUE;
  return end == WalkEnd::kClosed || m_bClosing ? FALSE : TRUE;
}

BOOL CReferenceSettingView::BrowseForFolder() {
  std::string chosen;
  // Starts from the text in the field, which may have been edited since the member was last set. A
  // cancelled choice changes nothing.
  if (!kelda::BrowseForFolder(Form().GetItemText(IDC_FOLDER), this, &chosen)) return FALSE;
  m_strFolder = chosen;
  return TRUE;
}

void CReferenceSettingView::OnBrowse() {
  if (BrowseForFolder()) Form().SetItemText(IDC_FOLDER, m_strFolder);
}

void CReferenceSettingView::OnViewMode(uint32_t id) {
  CReferenceDoc* doc = GetDocument();
  if (!doc) return;
  // A change of view while the document is busy asks that work to stop first.
  if (doc->m_bBusy) ui::SetUserAbort(true);
  // The modes are 3 for the list, 0 for icons and 1 for details; UpdateViewButtons relies on the
  // same numbers.
  doc->m_nViewMode = id == IDC_VIEW_LIST ? 3 : id == IDC_VIEW_ICON ? 0 : 1;
  UpdateViewButtons();
  ActivateResultList();
  doc->UpdateAllViews(this, 0, nullptr);
}

void CReferenceSettingView::OnDateCheck() {
  m_bDate = Form().IsItemChecked(IDC_DATE) ? TRUE : FALSE;
  EnableDateControls();
}

void CReferenceSettingView::OnDateMode(uint32_t id) {
  // The three radio buttons need consecutive ids in this order, as the distance from the first is
  // the mode: 0 days, 1 months, 2 picked dates.
  m_nDateMode = static_cast<int>(id - IDC_PAST_DAYS);
  EnableDateControls();
}

void CReferenceSettingView::OnFamilyCheck() {
  m_bFamily = Form().IsItemChecked(IDC_FAMILY) ? TRUE : FALSE;
  Form().EnableItem(IDC_FAMILY_LIST, m_bFamily != FALSE);
}

void CReferenceSettingView::OnSubFolders() { m_bSubFolders = Form().IsItemChecked(IDC_SUB_FOLDERS) ? TRUE : FALSE; }

void CReferenceSettingView::OnShowUnsupported() {
  m_bShowUnsupported = Form().IsItemChecked(IDC_SHOW_UNSUPPORTED) ? TRUE : FALSE;
  // Only the setting is passed on; no view is updated from here.
  if (CReferenceDoc* doc = GetDocument()) doc->m_bShowUnsupported = m_bShowUnsupported;
}

void CReferenceSettingView::OnListCommand(uint32_t id) {
  // The list must be active before the command is posted, or the command could be routed back to
  // this form.
  ActivateResultList();
  ui::PostCommand(id);
}

void CReferenceSettingView::EnableDateControls() {
  ui::Dialog& f = Form();
  const bool on = m_bDate != FALSE;
  // The radio buttons follow the date box alone, while each group of fields also needs its own
  // mode. With the box checked and mode 1, only the months field and its spin are enabled besides
  // the radios.
  for (uint32_t id = IDC_PAST_DAYS; id <= IDC_DATE_RANGE; ++id) f.EnableItem(id, on);
  f.EnableItem(IDC_DAYS, on && m_nDateMode == 0);
  f.EnableItem(IDC_DAYS_SPIN, on && m_nDateMode == 0);
  f.EnableItem(IDC_MONTHS, on && m_nDateMode == 1);
  f.EnableItem(IDC_MONTHS_SPIN, on && m_nDateMode == 1);
  f.EnableItem(IDC_FROM_PICKER, on && m_nDateMode == 2);
  f.EnableItem(IDC_TO_PICKER, on && m_nDateMode == 2);
  // Sets the mark from the member each time, so the choice survives switching the date box off and
  // on.
  f.CheckRadio(IDC_PAST_DAYS, IDC_DATE_RANGE, IDC_PAST_DAYS + static_cast<uint32_t>(m_nDateMode));
}

void CReferenceSettingView::UpdateViewButtons() {
  const CReferenceDoc* doc = GetDocument();
  // Without a document the list button is shown pressed, matching the mode set at the first
  // update.
  const int mode = doc ? doc->m_nViewMode : 3;
  m_btnList.SetPressed(mode == 3);
  m_btnDetails.SetPressed(mode == 1);
  m_btnIcon.SetPressed(mode == 0);
}

}  // namespace browse
