#pragma once
// The image document: an ordered list of at most 256 pages, each with its image, file type,
// colours, flags, one-level tool undo and its own list of pending editing operations, with the
// document's modified state. The document runs without any window: what it asks of its views and
// frames (titles, the view's edit in progress, saving through the file writer) are virtual
// operations that do nothing here and that the window side provides.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/PageInfo.h"
#include "filters/include/imgfilter.h"
#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace img {
class CDib;
}
namespace plat {
class CProgressBar;
}
namespace ui {
class Document;
}

namespace kelda {

class CPageClipboard;
class CQUILLARNView;
class CVEdit;

class CQUILLARNDoc {
 public:
  static constexpr int kMaxPages = 256;
  // Which frame asks to close.
  enum class FrameKind { kImage, kBirdsEye };

  CQUILLARNDoc();
  virtual ~CQUILLARNDoc();
  CQUILLARNDoc(const CQUILLARNDoc&) = delete;
  CQUILLARNDoc& operator=(const CQUILLARNDoc&) = delete;

  // The frame's page clipboard that copying and pasting pages use (not owned); none: they fail.
  void SetPageClipboard(CPageClipboard* clipboard) { pageClipboard_ = clipboard; }
  CPageClipboard* GetPageClipboard() const { return pageClipboard_; }

  // ---- pages ----
  // A record at index (0 to the page count) with the image's foreground and background values;
  // FALSE when memory runs out.
  BOOL InsertPageInfo(int index, std::unique_ptr<img::CDib> dib, int type, int resolution);
  // As InsertPageInfo, and the new page becomes current and the only selected one, the document
  // modified. FALSE when the document already holds the most pages it can.
  BOOL InsertPage(int index, std::unique_ptr<img::CDib> dib, int type, int resolution);
  // Deletes the page with its pending operations; nothing is burnt in.
  void DeletePage(int index);
  // Deletes every selected page, nothing burnt in. A current page that stays remains current
  // (with its pending operations); when it goes, the page after it (or the last) becomes current.
  void DeleteSelectedPages();
  // Empties the document: every page goes with its images and undo list; no page is current or
  // selected. Documents with more state of their own add to it.
  virtual void DeleteContents();
  void SetPageSelected(int index, BOOL selected);
  void ClearSelection();
  BOOL IsPageSelected(int index) const;
  BOOL HasCurrentDib() const;
  // Burns the current page's operations in and goes to index (-1 to the last page); FALSE when
  // the index is refused or the burn-in failed (message 1183).
  BOOL GoToPage(int index);
  BOOL PreviousPage();
  BOOL NextPage();
  BOOL CopySelectedPages();
  BOOL PastePages(int index);

  // ---- file types of pages ----
  int GetSinglePageType(int type) const;
  int GetMultiPageType(int type) const;
  void ChangeAllPagesType(int type);
  void SetCurrentPageType(int type);
  void SetCurrentPageFileType(int type);

  // ---- mirror, negative, rotation, tool undo of the current page ----
  void SetMirrorFlag(BOOL mirror);
  void SetNegativeFlag(BOOL negative);
  void SetMirror(BOOL mirror);
  void SetNegative(BOOL negative);
  BOOL RotateCurrentPage(int angle);
  void ReplacePageDib(int index, std::unique_ptr<img::CDib> newDib, int undoType);
  // ReplacePageDib for the current page.
  void ReplaceCurrentPageDib(std::unique_ptr<img::CDib> newDib, int undoType);
  BOOL HasToolUndo() const;
  void UndoToolOperation();
  // Dots per inch of the current page (std::invalid_argument without one).
  int GetCurrentPageResolution() const;
  void SetCurrentPageResolution(int resolution);

  // ---- edit colours of the current page (QUILLARNDocColors.cpp) ----
  // Values are pixel values of the page image, colours its CDib::ValueToColor of them. Without a
  // current page they raise std::invalid_argument, but GetForegroundColor answers black.
  COLORREF GetForegroundColor() const;
  COLORREF GetBackgroundColor() const;
  COLORREF GetFrameColor() const;
  int GetForegroundValue() const;
  int GetBackgroundValue() const;
  int GetFrameColorValue() const;
  void SetForegroundValue(int value);
  void SetBackgroundValue(int value);
  void SetFrameColorValue(int value);
  // The pixel value under the mouse cursor, kept by the view's mouse handling.
  int GetPickedValue() const;
  void SetPickedValue(int value);

  // ---- editing operations of the current page ----
  // The document takes the operation when TRUE is returned.
  BOOL AddEdit(CVEdit* edit);
  void UndoEdit();
  void RedoEdit();
  BOOL CanUndo(int page) const;
  BOOL CanRedo() const;
  CVEdit* GetEditAt(int page, int pos) const;
  CVEdit* GetCurrentEdit() const;
  BOOL ReplaceEdit(CVEdit* old, CVEdit* edit);
  BOOL RemoveEdit(CVEdit* edit);
  void TruncateRedo();
  void DrawEdits(plat::HDC dc, const RECT* rect, CQUILLARNView* view) const;
  void ClearUndoList(int page);

  // ---- burning the applied operations into a page ----
  // A new image of `rect` (page pixels) with the page's applied operations burnt in; null when
  // the copy could not be made. The page is not changed.
  virtual std::unique_ptr<img::CDib> RenderEditedImage(int page, const RECT* rect, const std::string* progressText);
  // Burns the applied operations into the page image and, with clearList, empties the list.
  virtual BOOL CommitEdits(int page, BOOL clearList);

  // ---- modified state and closing ----
  virtual void SetModifiedFlag(BOOL modified = TRUE);
  BOOL IsModified() const { return modified_; }
  BOOL IsAnyPageEdited() const;
  BOOL CanCloseFrame(FrameKind frame);
  BOOL SaveModified();
  std::string GetFileDisplayName() const;
  // The first main view that holds an edit in progress ends it; no views here.
  virtual void EndViewEdits() {}
  // 64-bit size of the file; 0 when it cannot be read.
  static uint64_t GetFileSize64(const std::string& path);

  // The framework's save: writes the document under the path and, with replace, takes the path.
  virtual BOOL DoSave(const std::string& path, BOOL replace);
  // Writes every page to the file; the page writer provides it.
  virtual BOOL OnSaveDocument(const std::string& path);
  // Save As with its dialog; the page writer provides it.
  virtual BOOL OnFileSaveAs();

  // ---- reading and writing image files ----
  // Reads every page of the file into the document, which then takes the path, clean.
  virtual BOOL OnOpenDocument(const std::string& path);
  // Inserts all pages of the file before position index; pages read before a failure stay.
  BOOL ReadPages(int index, const std::string& path);
  // Fills the image with the rows of the open file's current page in blocks, pumping messages
  // between them; TRUE, or CUserException after its message (std::bad_alloc for memory).
  BOOL ReadPageLines(FLTHANDLE handle, img::CDib* dib, plat::CProgressBar* bar);
  // Writes the current page alone in `type`; the document's path, texts and state stay.
  BOOL SavePage(int type, const std::string& path);
  // Hands the image's rows to the open file one at a time; TRUE, or CUserException after its
  // message.
  BOOL WritePageLines(FLTHANDLE handle, img::CDib* dib, plat::CProgressBar* bar);
  // Save (always enabled): under the path, or Save As without one.
  void OnFileSave();
  // While pages are read or written the document is busy: its file commands and the close of its
  // frames are refused, since the row loop lets the user reach them meanwhile. The window side's
  // document, when there is one, is held under the framework's busy guard as long: its commands
  // and the close of its frames and of the main frame are refused there.
  BOOL IsBusy() const;
  void SetWindowDocument(ui::Document* document) { windowDocument_ = document; }
  ui::Document* GetWindowDocument() const { return windowDocument_; }

  // ---- path and title ----
  const std::string& GetPathName() const { return pathName_; }
  // Sets the path and takes its file name as the title.
  virtual void SetPathName(const std::string& path, BOOL addToRecentFiles = TRUE);
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // ---- state ----
  int GetPageCount() const { return m_nPageCount; }
  int GetCurrentPage() const { return m_nCurrentPage; }
  CPageInfo& GetPage(int index);
  const CPageInfo& GetPage(int index) const;

  std::vector<CPageInfo> m_pages;
  int m_nCurrentPage = -1;
  int m_nPageCount = 0;
  uint64_t m_nFileSize = 0;
  std::string m_strMake;
  std::string m_strSoftware;
  std::string m_strModel;
  // The header texts saved files carry as their maker, software and model; null gives empty.
  void SetMakeText(const char* text) { m_strMake = text ? text : ""; }
  void SetSoftwareText(const char* text) { m_strSoftware = text ? text : ""; }
  void SetModelText(const char* text) { m_strModel = text ? text : ""; }
  BOOL m_bUnsavedChange = FALSE;
  BOOL m_bReading = FALSE;
  BOOL m_bPagesChanged = FALSE;
  int m_nSelectedCount = 0;

 protected:
  // The frames of the document's main views refresh their titles; no frames here.
  virtual void OnUpdateFrameTitle() {}
  // Whether a main view of the document is in an interaction that file commands must not break
  // (an edit shape, a Tool-menu step, a zoom rectangle, the loupe); none here.
  virtual BOOL IsAnyViewBusy() const { return FALSE; }

  // ---- what long file work asks of the windows ----
  // Delivers the pending window messages between blocks of rows (Escape raises the user-abort
  // flag).
  virtual void PumpMessages();
  // The process-wide user-abort flag (Escape in a main view sets it).
  virtual bool UserAbortRequested() const;
  virtual void ClearUserAbort();
  // Reading: the frame captures the mouse and stops taking dropped files; the end gives them
  // back. No frame here. (The wait cursor is the reader's own.)
  virtual void BeginReadingUi() {}
  virtual void EndReadingUi() {}

 private:
  // Leaves the current page: its operations burnt in (message 1183 on failure) and its kept undo
  // image dropped.
  BOOL LeaveCurrentPage();
  void SelectCurrentOnly();
  CPageInfo& CurrentPage();
  const CPageInfo& CurrentPage() const;
  CUndoList& CurrentList() { return CurrentPage().m_undo; }
  const CUndoList& CurrentList() const { return CurrentPage().m_undo; }
  BOOL IsPage1Msb(int fallback) const;

  // Which pages a file write takes and how.
  struct WriteJob;
  BOOL WritePages(const std::string& path, const WriteJob& job);
  // The images of the open file's pages, inserted from `index`; FALSE after its message.
  BOOL ReadOpenFile(int index, FLTHANDLE handle, FltFileInfo& info, int bottomUp, const std::string& name);
  // Holds the document busy for one file operation.
  class BusyScope;

  int busy_ = 0;
  ui::Document* windowDocument_ = nullptr;
  CPageClipboard* pageClipboard_ = nullptr;
  std::string pathName_;
  std::string title_;
  BOOL modified_ = FALSE;
};

}  // namespace kelda
