#pragma once
// What the scan engine needs of the program around it: questions and messages by string id,
// the message pump (where a stop request arrives), the scanner-status window of a batch wait, the
// documents that receive pages and the scan dialog's pages and windows. The default answers are
// those of a program without windows: boxes through the current prompter, a document made and
// kept here, nothing to pump.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace kelda {
class CQUILLARNDoc;
}
namespace img {
class CDib;
}

namespace scan {

class CScanSettings;

enum class ScanPage { kDocument, kFilter, kFile, kOption, kPrint };

class IScanHost {
 public:
  IScanHost();
  virtual ~IScanHost();

  // A box with the text of `id` already formatted; `style` as ui::MB_* -> ui::IDOK ...
  virtual int Prompt(int id, const std::string& text, unsigned style);

  // Runs the waiting messages; a stop request arrives here (CScanEngine::RequestStop).
  virtual void PumpMessages() {}

  // The scanner-status window of a batch wait. StatusWindowAborted: its Cancel was pressed.
  virtual void ShowStatusWindow() {}
  virtual bool StatusWindowAborted() { return false; }
  virtual void HideStatusWindow() {}
  // The same window as the print status of a copy run, showing `text`; its Cancel sets the
  // framework's user-abort flag. HideStatusWindow ends it.
  virtual void ShowPrintStatus(const std::string& text) { (void)text; }

  // Documents. A new empty document of the run (null: no memory); its page has been added;
  // the run drops it (close without saving). The paths of the open documents, for the overwrite
  // check.
  virtual kelda::CQUILLARNDoc* CreateDocument();
  virtual void DocumentPageAdded(kelda::CQUILLARNDoc* doc) { (void)doc; }
  virtual void CloseDocument(kelda::CQUILLARNDoc* doc);
  virtual std::vector<std::string> OpenDocumentPaths() { return {}; }

  // The dialog's pages and windows.
  virtual void EnablePages(bool enable) { (void)enable; }
  virtual void BringPageToFront(ScanPage page) { (void)page; }
  virtual void FileNameChanged() {}
  // The document page's thickness indicator shows the text of string `id`.
  virtual void SetPaperTypeText(int id) { (void)id; }
  // The lines [first, first + count) of the current page have been shown (preview and detail).
  virtual void DrawLines(const unsigned char* lines, int first, int count, int stride) {
    (void)lines, (void)first, (void)count, (void)stride;
  }

  // The calibration-status window around the scanner's start; `visible` when the scanner
  // calibrates first (its messages are then pumped while it starts).
  virtual void BeginCalibrationStatus(bool visible) { (void)visible; }
  virtual void EndCalibrationStatus() {}

  // The preview's line of its next block: it moves on with every block drawn (back during a
  // backward pass of the rocker band) and is set when reading restarts. Without a preview window
  // the host keeps it as the window would.
  virtual int PreviewNextLine() { return previewLine_; }
  virtual void SetPreviewScanPosition(int line) { previewLine_ = line; }
  virtual void PreviewLinesDrawn(int count, bool forward) { previewLine_ += forward ? count : -count; }
  // The detail view's line within its window (0 without the window), and its restart at the top.
  virtual int DetailCurrentLine() { return 0; }
  virtual void ResetDetailLines() {}
  // The filter page may now offer the rocker mode (the first band of a prescan has arrived).
  virtual void EnableRockerMode() {}
  // The preview and detail windows around a scan: told the scan's size, bits and colour entries
  // (0, or 10 / 901 which stop the start), its colour table when the palette comes from a kept
  // image, and the end of the scan (their scan images freed). RefreshPreviewArea shows the area
  // again without recomputing it (at the start and the finish of a run).
  virtual int BeginScanViews(int width, int lines, int bits, int colors) {
    (void)width, (void)lines, (void)bits, (void)colors;
    return 0;
  }
  virtual void SetScanViewColors(const RGBQUAD* table) { (void)table; }
  virtual void EndScanViews() {}
  virtual void RefreshPreviewArea() {}

  // The colour-change dialog on the finished page with the settings' change list, its three
  // options and the custom colours. OK (true) has copied them back into the settings; Cancel
  // (false) leaves the page's colours as they are. Without windows nothing is asked.
  virtual bool EditColorChanges(img::CDib& page, CScanSettings& settings) {
    (void)page, (void)settings;
    return false;
  }

  // The documents made by CreateDocument and not closed; the host owns them.
  std::vector<std::unique_ptr<kelda::CQUILLARNDoc>> documents_;

 private:
  int previewLine_ = 0;
};

}  // namespace scan
