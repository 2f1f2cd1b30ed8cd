#pragma once
// The scan run of the scan dialog without its window: opening the scanner for the dialog, the
// scan start of every page, preview and prescan, the line loop and the finish with the eject.
// The scanner library and the file filters are reached through a table of their exports, the
// program around through IScanHost; waits go through the platform clock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filters/include/imgfilter.h"
#include "platform/core/Types.h"
#include "scan/ScanExports.h"
#include "scan/ScanHost.h"
#include "scan/ScanPrinter.h"
#include "scan/ScanSettings.h"
#include "scanner/include/norvik32.h"

namespace img {
class CDib;
class CLineComp;
}
namespace imgops {
class C4PCorrect;
class CAutoDeg;
class CConvertDepth;
class CDecreasePalette;
class CDespeckleEx;
class CMoireFilter;
class CUnsharpMask;
class CConvertIndex;
}
namespace kelda {
class CQUILLARNDoc;
}

namespace scan {

// The parameters a kept preview image was scanned with.
struct PreviewKey {
  int imageType = -1;
  uint32_t calibrate = 0;
  int paperType = 0;
  int32_t offsetX = 0;
  uint32_t offsetY = 0;
  int width = 0;
  int lines = 0;
  BOOL grayBalance = 0;
  BOOL grayGrayBalance = 0;
  bool operator==(const PreviewKey&) const = default;
};

class CScanEngine {
 public:
  static constexpr int kMaxBand = 255;
  static constexpr int kBatchPages = 2147483647;

  CScanEngine(int model, IScanHost& host, const ScanExports& exports = LibraryExports());
  ~CScanEngine();
  CScanEngine(const CScanEngine&) = delete;
  CScanEngine& operator=(const CScanEngine&) = delete;

  // The scanner steps of the dialog's opening: open, the model corrections, the stage modes,
  // close. FALSE when the scanner cannot be opened (reported).
  BOOL OpenForDialog();
  // The three buttons after the pages were validated: the committed area of the selected paper,
  // then the run. FALSE: stopped or failed.
  BOOL Scan();
  BOOL Preview();
  BOOL Prescan();
  // The same runs once the dialog's check of its pages has committed the area: the sheet is
  // measured once a press.
  BOOL ScanCommitted();
  BOOL PreviewCommitted();
  BOOL PrescanCommitted();
  // Cancel while a scan runs: the loop stops at its next pump.
  void RequestStop() {
    m_bScanning = 0;
    stopRequested_ = true;
  }

  // Commits the scan area of the selected paper, measuring the sheet first when the paper is
  // automatic or a deskew needs its angle; the dialog's check before Scan, Preview and Prescan.
  BOOL CommitScanArea();
  // The same with the scanner already open (later pages of a batch) or without the measurement
  // (a settings set being saved). FALSE after a message, or quietly when a batch that has pages
  // already cannot measure its next sheet.
  BOOL PrepareScanArea(BOOL scannerOpen, BOOL noDetection);
  // Asks the scanner for the sheet's size and skew: 0, the scanner's status when it is not
  // ready, or 15 when neither can be determined. Opens and closes the scanner unless it is open.
  int DetectPaperArea(BOOL scannerOpen);
  // Restarts a running prescan at image line `line` (the preview's click).
  void SetPreScanPosition(int line);

  BOOL OpenScanner();
  BOOL RunScan();
  BOOL PrepareScan(int band);
  void FinishScan(int code);
  void ShowScanError(int code);
  // One copy of m_pImage on m_dcPrinter in bands (ScanPrint.cpp); FALSE when the printer cannot
  // stretch, printing failed (reported) or the user aborted.
  BOOL PrintImageCopy();
  int GetDeviceResolution() const;

  // Launch values.
  CScanSettings m_settings;
  kelda::CQUILLARNDoc* m_pTargetDoc = nullptr;
  int m_nInsertPage = 0;
  BOOL m_bAutoStart = 0;
  BOOL m_bDeviceEventScan = 0;
  BOOL m_bNoOverwritePrompt = 0;
  int m_nModel = 0;
  int m_nPagesToScan = 1;
  int m_nBandLines = kMaxBand;
  int m_nHalfSizeMarginRate = 0;  // the main frame's "Half Size Margin Rate"
  int m_nJpegQuality = 75;        // the main frame's "JPEG Compression Rate"
  int m_nPromote = 0;             // the main frame's "Promote"
  BOOL m_bRapidView = 0;          // the main frame's "Rapid View"
  BOOL m_bImageSmooth = 0;        // the main frame's "Image Smooth"

  // Run state.
  BOOL m_bScanning = 0;
  BOOL m_bPreviewScan = 0;
  BOOL m_bPrescan = 0;
  BOOL m_bPrintStarted = 0;
  // The printer context of a copy run and its job's document name.
  CScanPrinterDC m_dcPrinter;
  std::string m_strPrintTitle = "Kelda";
  // The mail program; empty: "mrpost" in the program's folder.
  std::string m_strMailProgram;
  BOOL m_bScanToImage = 0;
  BOOL m_bLargeScanConfirmed = 0;
  BOOL m_bFeedEnd = 0;
  BOOL m_bKeystone = 0;
  std::string m_strMake;
  std::string m_strSoftware;
  std::string m_strModel;
  std::string m_strTitle;  // the dialog's title after OpenScanner
  // The paper size the document page shows after a measured automatic paper (mm).
  double m_dPaperWidth = 0;
  double m_dPaperLength = 0;

  NKScanParams m_params{};
  int m_nDeviceDpi = 0;
  int m_nWidthPixels = 0;
  int m_nLines = 0;
  int m_nScanBytesPerLine = 0;
  int m_nOutBytesPerLine = 0;
  int m_nOutStride = 0;
  int m_nReadLine = 0;
  int m_nShownLine = 0;
  int m_nDeskewMarginX = 0;
  int m_nDeskewMarginLines = 0;
  std::vector<BYTE> m_pScanBuf;
  std::vector<BYTE> m_pOutBuf;
  std::vector<RGBQUAD> m_pPalette;
  std::unique_ptr<imgops::CConvertDepth> m_pColorConverter;
  // The in-line filters of the line loop (ScanLineFilters.cpp).
  std::unique_ptr<imgops::C4PCorrect> m_pKeystone;
  std::vector<BYTE> m_pKeystoneBuf;
  std::unique_ptr<imgops::CMoireFilter> m_pMoire;
  std::vector<BYTE> m_pMoireBuf;
  std::unique_ptr<imgops::CDespeckleEx> m_pDespeckle;
  std::unique_ptr<imgops::CUnsharpMask> m_pUnsharp;

  FltFileInfo m_outFileInfo{};
  FLTHANDLE m_hOutFile = nullptr;
  int m_nFilePagesWritten = 0;  // pages of the open multi-page file

  kelda::CQUILLARNDoc* m_pNewDoc = nullptr;
  std::unique_ptr<img::CDib> m_pImage;
  // The page's working objects until its post-processing (ScanPostProcess.cpp): the full-size
  // plain image of a pending skew or keystone correction, the skew detector, the palette builder.
  std::unique_ptr<img::CDib> m_pWorkImage;
  std::unique_ptr<imgops::CAutoDeg> m_pSkewDetector;
  std::unique_ptr<imgops::CDecreasePalette> m_pPaletteBuilder;
  std::unique_ptr<img::CDib> m_pPreviewImage;
  std::unique_ptr<img::CDib> m_pPreviewStoreImage;
  PreviewKey m_previewKey;
  // Grey and palette lines of the oldest models, held packed during the scan.
  std::unique_ptr<img::CLineComp> m_pLineStore;
  std::unique_ptr<img::CLineComp> m_pPreviewLineStore;

 private:
  enum class PageEnd { kNext, kStop };
  int Ask(int id, unsigned style, const std::string& text);
  template <typename... Args>
  int Message(int id, unsigned style, const Args&... args);
  void CloseScanner();
  int OpenDevice();
  BOOL BatchWait();
  BOOL CheckOutputFile(const std::string& path);
  // ScanPostProcess.cpp: the page's images, the routing of its lines and its finishing chain.
  BOOL CreateScanImages();
  int WriteScanLines(const BYTE* buffer, int count);
  // With process FALSE only the page's working objects go; TRUE runs the chain. TRUE when
  // m_pImage holds the finished page; FALSE drops it.
  BOOL PostProcess(BOOL process);
  int CorrectSkew();
  int CorrectKeystone();
  BOOL FitToPaperSize();
  BOOL ResampleToResolution();
  BOOL ReduceColours();
  BOOL ChangeColours();
  BOOL ConvertToFullColour();
  BOOL ReplaceImage(std::unique_ptr<img::CDib> image);
  // ScanLineFilters.cpp: the in-line keystone corrector and the moire filter of the start, the
  // speck removal, unsharp mask and per-line converter of the page set-up, and their work on a
  // block of lines.
  BOOL CreateStartFilters();
  BOOL CreatePageFilters();
  BOOL CreateConverter();
  // Sets the converter up from the current adjustments.
  BOOL InitConverter(imgops::CConvertDepth& converter);
  // Output 6: the mapper onto the palette file's colours, for the converter.
  BOOL CreatePaletteMapper();
  // The moire stage on the block in m_pScanBuf; FALSE after a failure (reported).
  BOOL FilterMoire(int* count, int* result);
  // Speck removal on the block of lines `stride` apart in m_pScanBuf, with flush the lines the
  // engine holds after them: the lines released, -1 after a failure.
  int Despeckle(int count, int stride, bool flush);
  // Speck removal (grey, colour) and unsharp mask on the block; -1 after a failure.
  int FilterBlock(int count, bool flush);
  // The block's bilevel speck removal and keystone correction, then the output; FALSE when the
  // page stopped.
  BOOL PassOn(int count, bool last);
  void FreeLineFilters();
  // ScanPrint.cpp: the copy run's printer and job (FALSE after message 1306), and its copies.
  BOOL StartCopyPrinting();
  void PrintCopies(int code);
  // ScanMail.cpp: the account check (FALSE: the run stopped after its message) and the hand-off
  // of a committed file.
  std::string MailProgram() const;
  BOOL CheckMailAccount();
  void HandOffMail(const std::string& path);
  BOOL OpenOutputFile();
  BOOL FillPalette();
  BOOL StartScanner();
  PageEnd ScanPage();
  int ReadBlock(int band, int* lines);
  BOOL OutputLines(const BYTE* source, int count);
  BOOL PadImage();
  int WriteImageToFile();
  BOOL HandOverPage();
  void SendLiveChanges();
  void CloseRunFile(bool commit);
  bool DirectToFile() const { return m_settings.m_bDirectFileSave && !m_bScanToImage; }
  bool ScanRun() const { return !m_bPreviewScan && !m_bPrescan; }
  std::string OutputPath() const;
  void NextFileName();

  // Paper detection (PaperDetect.cpp). The record's paper list as the document page edits it
  // (built here when it is not).
  PaperSizeData* PaperList(int* count);
  std::optional<PaperSizeData> SelectedPaper(int* index);
  // Rocker band and prescan position (RockerBand.cpp).
  int PrescanLineOffset() const;
  bool SpeckRemoval() const;
  void RockerLiveStep(int band);
  void RockerBandStep(int band);
  // Line stores (LineStores.cpp).
  BOOL CreateLineStores();
  BOOL StoreScanLine(const BYTE* line);
  BOOL StorePreviewLine(const BYTE* line);
  BOOL FlushLineStores();
  void FreeLineStores();

  IScanHost& host_;
  const ScanExports& nk_;
  bool open_ = false;
  bool stopRequested_ = false;
  bool readingKept_ = false;
  bool pagePostProcessed_ = false;
  std::unique_ptr<imgops::CConvertIndex> paletteMapper_;
  int keptRead_ = 0;
  int runStartPages_ = 0;     // m_nPagesDone when the run began
  bool inRunCommit_ = false;  // the area is committed again between the pages of a run
  int lastThreshold_ = 0, lastContrast_ = 0, lastBrightness_ = 0, lastWhite_ = 0, lastBlack_ = 0;
};

}  // namespace scan
