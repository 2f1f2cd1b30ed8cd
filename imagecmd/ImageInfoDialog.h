#pragma once
// The image information dialog (8000): file name, header and data format, colours, file size,
// page, and the size in pixels, the resolution and the size in mm or inch. With a document it
// shows the current page and its page buttons move the document; with a file's record (page 1
// read by the caller) they ask the filters for the other pages. The caller owns the record.

#include <cstdint>
#include <string>

#include "filters/include/imgfilter.h"
#include "platform/ui/Dialog.h"

namespace kelda {

class CQUILLARNDoc;

namespace imageinfo {
inline constexpr uint32_t kTemplate = 8000, kPrevious = 8001, kNext = 8002;
inline constexpr uint32_t kFileName = 8004, kHeaderFormat = 8006, kDataFormat = 8008, kColors = 8010;
inline constexpr uint32_t kFileSize = 8012, kPage = 8014, kWidthPixels = 8019, kHeightPixels = 8020;
inline constexpr uint32_t kResolutionX = 8022, kResolutionY = 8023, kSizeLabel = 8024, kWidthSize = 8025, kHeightSize = 8026;
// The dialog on a copy of the record, and on a document: what the file dialog and the view
// call (installed by the application through the file dialog's seams).
void ShowForFile(const FltFileInfo& info);
void ShowForDocument(CQUILLARNDoc& doc);
}  // namespace imageinfo

// Decimal digits in groups of three separated by ",".
std::string FormatThousands(uint64_t value);

class CImageInfoDialog : public ui::Dialog {
 public:
  explicit CImageInfoDialog(ui::Window* parent = nullptr);

  CQUILLARNDoc* m_pDoc = nullptr;       // in: the document shown, or none
  FltFileInfo* m_pFileInfo = nullptr;   // in: the file's record when there is no document
  std::string m_strFileName, m_strHeaderFormat, m_strDataFormat, m_strColors, m_strPage, m_strFileSize;
  std::string m_strWidthPixels, m_strHeightPixels, m_strWidthSize, m_strHeightSize;
  std::string m_strResolutionX, m_strResolutionY;
  int m_nPaperUnit = 0;  // the frame's "Paper Unit" (1 inch), read when the dialog opens

  void FillInfo();

  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnHelpInfo(uint32_t controlId) override;
  const ui::CommandMap& Commands() const override;

 private:
  // The texts of one page: its file type, bits per pixel, page (from 0) of n, size, resolution.
  void FillPage(int type, int bits, int page, int pages, uint32_t width, uint32_t height, int dpi);
  void OnPrevious();
  void OnNext();
  void TurnFilePage(int step);
};

}  // namespace kelda
