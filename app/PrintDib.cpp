/*
 * Prints page images along one of two routes, chosen by the direct-print option: a page job that
 * draws through a device context, or a raw stream of printer commands encoded here row by row.
 * DoPrintDialog settles printer, output file and job name, StartPrinting opens the job and the
 * abort dialog, PrintDib runs once per page, and EndPrinting completes or cancels the job. Both
 * routes pump messages and then read the user-abort flag, which is how Cancel reaches a running
 * job.
 */
#include "app/PrintDib.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <vector>

#include "app/KeldaStrings.h"
#include "app/PrintAbortDialog.h"
#include "app/PrintLayout.h"
#include "app/PrintOptions.h"
#include "image/Dib.h"
#include "image/PackBits.h"
#include "image/PackBitsComp.h"
#include "image/VelComp.h"
#include "imageops/ColorAdjust.h"
#include "imageops/ErrorDiffusion.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Format.h"
#include "platform/core/ProgressBar.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"
#include "platform/ui/StandardDialogs.h"

namespace kelda {

namespace {

// The largest width that the 16-bit fields of RasterHeader can hold; WriteDirect cuts wider rows
// at their right end.
constexpr int kMaxRowPixels = 65535;

// The header of the HP-GL/2 frame with PCL raster transfer, filled by the C formatting rules.
std::string PclHeader(int planes, uint32_t height, uint32_t width, int resolution) {
  // HP-GL/2 sizes count 1016 units per inch, so 3300 rows at 300 dpi give 3300 * 1016 / 300 =
  // 11176. The product is taken in 64 bits because 32 bits overflow above 4,227,330 pixels. The
  // resolution must not be 0.
  const uint32_t pl = static_cast<uint32_t>(uint64_t{height} * 1016 / static_cast<uint32_t>(resolution));
  const uint32_t pw = static_cast<uint32_t>(uint64_t{width} * 1016 / static_cast<uint32_t>(resolution));
  // From 32768 rows on, the raster height command (Esc*r#T) is left out and the rows that follow
  // determine the height.
  const bool withHeight = height < 32768;
  if (planes == 4) {
    return withHeight
               ? plat::Format("\33E\33%%0BBP4,1INPS%u,%u;\33%%0A\33*t%dR\33*r%dS\33*r%dT\33*b2M\33*r-4U\33*r0A", pl, pw,
                              resolution, width, height)
               : plat::Format("\33E\33%%0BBP4,1INPS%u,%u;\33%%0A\33*t%dR\33*r%dS\33*b2M\33*r-4U\33*r0A", pl, pw,
                              resolution, width);
  }
  std::string h = withHeight
                      ? plat::Format("\33E\33%%0BBP4,1INPS%u,%u;\33%%0A\33*t%dR\33*r%dS\33*r%dT", pl, pw, resolution,
                                     width, height)
                      : plat::Format("\33E\33%%0BBP4,1INPS%u,%u;\33%%0A\33*t%dR\33*r%dS", pl, pw, resolution, width);
  // Configure image data: device RGB, indexed by plane, one bit per index and per primary.
  static const char kConfigure[] = {'\x1B', '*', 'v', '6', 'W', 0, 0, 1, 1, 1, 1};
  // The sequence contains zero bytes, so its length is passed; appended as a C string it would end
  // after the W.
  h.append(kConfigure, sizeof kConfigure);
  h += plat::Format("\33*b2M\33*r0A");
  return h;
}

// Builds the fixed-layout binary header of languages 1 and 2, with numbers stored high byte first.
// Language 1 has a 20-byte form for heights up to 65535 and a 32-byte form above that, which
// carries the height in 32 bits and its low 16 bits again: 70000 rows are also written as 70000 -
// 65536 = 4464. Language 2 has one 28-byte form with a 24-bit height and the low 16 bits.
std::string RasterHeader(int language, uint32_t height, uint32_t width) {
  std::vector<uint8_t> b;
  if (language == 1) {
    const std::string sig = "VELTRANE";
    b.assign(sig.begin(), sig.end());
    if (height <= 0xFFFF) {
      // Growing the vector keeps the eight signature bytes and zeroes the rest, so only the
      // nonzero fields are set below.
      b.resize(20, 0);
      b[8] = 0x01;
      b[9] = 0x08;
      plat::WriteBE16(&b[10], height);
      plat::WriteBE16(&b[12], width);
      plat::WriteBE16(&b[16], height);
      plat::WriteBE16(&b[18], width);
    } else {
      b.resize(32, 0);
      b[8] = 0x01;
      b[9] = 0x08;
      plat::WriteBE16(&b[12], width);
      b[15] = 0x0C;
      b[16] = 0x04;
      b[19] = 0xFF;
      b[20] = 0x02;
      plat::WriteBE32(&b[24], height);
      plat::WriteBE16(&b[28], height & 0xFFFF);
      plat::WriteBE16(&b[30], width);
    }
  } else {
    b.assign(28, 0);
    b[0] = 0xA0;
    b[7] = 0xA1;
    plat::WriteBE24(&b[8], height & 0xFFFFFF);
    plat::WriteBE16(&b[11], width);
    b[13] = 0x0F;
    b[14] = 0xA0;
    b[15] = 0x08;
    b[17] = 0xA2;
    b[18] = 0x08;
    b[21] = 0xA7;
    b[23] = 0xFF;
    plat::WriteBE16(&b[24], height & 0xFFFF);
    plat::WriteBE16(&b[26], width);
  }
  return std::string(b.begin(), b.end());
}

std::string Trailer(int language) {
  // Ends the raster, returns to HP-GL/2 and ejects the page.
  if (language == 0) return plat::Format("\33*rC\33%%0BPG;");
  if (language == 1) return "F0,";
  // The literal is split because E is a hex digit and would be read as part of the escape. The
  // length 6 is given so that the closing zero byte is kept.
  return std::string("\xA8" "END\r\0", 6);
}

// "description|patterns|description|patterns||".
std::vector<ui::FileFilter> FiltersOf(std::string_view text) {
  std::vector<ui::FileFilter> filters;
  std::vector<std::string> parts;
  size_t start = 0;
  // A piece counts only when a bar follows it, so text after the last bar is dropped.
  // "A|*.a|B|*.b||" gives A, *.a, B, *.b and an empty piece, hence two filters.
  for (size_t bar; (bar = text.find('|', start)) != std::string_view::npos; start = bar + 1)
    parts.emplace_back(text.substr(start, bar - start));
  // Pairs are taken until a description is empty or has no pattern after it.
  for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) filters.push_back({parts[i], parts[i + 1]});
  return filters;
}

// The weights 2, 9 and 5 add up to 16, so the shift by 4 keeps the grey within 0 to 255. The
// result is ink, not light: white gives 0, black 255, and pure red 255 - (1275 >> 4) = 176.
BYTE GreyInk(const RGBQUAD& c) { return static_cast<BYTE>(255 - ((2 * c.rgbBlue + 9 * c.rgbGreen + 5 * c.rgbRed) >> 4)); }

}  // namespace

CPrintDib::CPrintDib(ui::PrintInfo* info, int pageCount)
    : m_pInfo(info), m_nPageCount(pageCount), options_(ThePrintOptions()) {
  if (m_pInfo) AttachPrinter(m_pInfo->m_pd);
}

// Matters when the object goes away without EndPrinting: the main window would otherwise stay
// disabled.
CPrintDib::~CPrintDib() {
  if (m_pAbortDlg) {
    m_pAbortDlg->DestroyWindow();
    EnableMainWindow(true);
  }
}

// Gives the dialog data its own copies of the stored printer settings. The result depends on the
// names alone; a missing mode is acceptable, since StartPrinting then uses the printer's default
// mode.
BOOL CPrintDib::AttachPrinter(ui::PrintDialogData& pd) {
  options_.RefreshPrinterDefaults(options_.m_hDevNames == nullptr);
  pd.mode = plat::CopyDevMode(options_.m_hDevMode.get());
  pd.names = plat::CopyDevNames(options_.m_hDevNames.get());
  return pd.names != nullptr;
}

// Returns 1 to go on, 0 when the user cancels or no printer is known, and otherwise the dialog's
// own code unchanged. With showDialog FALSE the stored printer is used without asking.
int CPrintDib::DoPrintDialog(const std::string& documentPath, const std::string& title, BOOL showDialog) {
  ui::PrintDialogData& pd = m_pInfo->m_pd;
  pd.minPage = 1;
  // A page count of 0 still offers the range 1 to 1.
  pd.maxPage = std::max(m_nPageCount, 1);
  pd.fromPage = pd.minPage;
  pd.toPage = pd.maxPage;
  options_.RefreshPrinterDefaults(FALSE);
  pd.mode = plat::CopyDevMode(options_.m_hDevMode.get());
  pd.names = plat::CopyDevNames(options_.m_hDevNames.get());
  if (showDialog) {
    for (;;) {
      const int result = ui::CurrentPrintDialogs().RunPrintDialog(pd);
      // These three codes mean that the stored printer settings do not fit the installed printers.
      // The settings are dropped and the dialog runs again without them; keeping them would bring
      // the same error back on every turn.
      if (result == ui::PDERR_DNDMMISMATCH || result == ui::PDERR_PRINTERNOTFOUND ||
          result == ui::PDERR_DEFAULTDIFFERENT) {
        options_.FreePrinter();
        pd.mode.reset();
        pd.names.reset();
        continue;
      }
      if (result != ui::IDOK && result != ui::IDCANCEL) return result;
      // The handles the dialog leaves are kept, also after Cancel.
      options_.m_hDevMode = plat::CopyDevMode(pd.mode.get());
      options_.m_hDevNames = plat::CopyDevNames(pd.names.get());
      if (result == ui::IDCANCEL) return 0;
      break;
    }
  }
  if (!pd.names) return 0;
  if (pd.printToFile) {
    ui::FileRequest request;
    request.save = true;
    request.title = std::string(plat::LoadText(kIdsPrintToFileTitle));
    request.filters = FiltersOf(plat::LoadText(kIdsPrintFileFilter));
    request.defaultExtension = std::string(plat::LoadText(kIdsPrintFileExtension));
    const std::filesystem::path doc(documentPath);
    request.folder = doc.parent_path().string();
    // For /a/plan.tif the dialog proposes the folder /a and the name plan with the print file
    // extension.
    request.fileName = doc.stem().string() + "." + request.defaultExtension;
    request.overwritePrompt = true;
    request.fileMustExist = false;
    request.owner = ui::MainFrame();
    // Cancelling the file choice cancels the whole print, as nothing has been started yet.
    if (!ui::CurrentStandardDialogs().ChooseFile(request) || request.paths.empty()) return 0;
    m_strOutputFile = request.paths.front();
  }
  // Cut at a character boundary, counted as the double-byte code page counts.
  m_strDocName = plat::Format("%.31s", title);
  return 1;
}

void CPrintDib::EnableMainWindow(bool enable) {
  if (ui::FrameWindow* frame = ui::MainFrame()) frame->EnableWindow(enable);
}

// Opens the job and shows the abort dialog. On TRUE the job, the dialog and the disabled main
// window stay until EndPrinting; on FALSE all three have been undone here.
BOOL CPrintDib::StartPrinting(ui::View* view) {
  m_pView = view;
  const plat::PrintNames* names = m_pInfo ? m_pInfo->m_pd.names.get() : nullptr;
  const plat::PrintMode* mode = m_pInfo ? m_pInfo->m_pd.mode.get() : nullptr;
  // An output file is shown by its name without the folder, a printer by its port, each with its
  // own wording.
  if (!m_strOutputFile.empty()) {
    m_strDestination = std::filesystem::path(m_strOutputFile).filename().string();
    m_nDestFormat = kIdsPrintToFileFormat;
  } else {
    m_strDestination = names ? names->port : std::string();
    m_nDestFormat = kIdsPrintToPortFormat;
  }
  // Messages are pumped while the job runs, so the main window is disabled to keep its commands
  // from running in the middle of a print.
  EnableMainWindow(false);
  m_pAbortDlg = std::make_unique<CPrintAbortDialog>(ui::MainFrame());
  m_pAbortDlg->SetItemText(CPrintAbortDialog::kDocument, m_strDocName);
  m_pAbortDlg->SetItemText(CPrintAbortDialog::kPrinter, names ? names->device : std::string());
  m_pAbortDlg->SetItemText(CPrintAbortDialog::kDestination,
                           FormatString1(m_nDestFormat, m_strDestination));
  m_pAbortDlg->ShowWindow(ui::SW_SHOW);
  m_pAbortDlg->UpdateWindow();

  bool started = false;
  if (names) {
    // Exactly one of the two job pointers can be set from here, and the later methods tell the
    // routes apart by it or by the same option. That option must therefore not change during a
    // job.
    if (options_.m_bPrintDirect) {
      m_pRawPrinter = m_strOutputFile.empty()
                          ? plat::ThePrintSystem().StartRawJob(names->device, m_strDocName)
                          : plat::StartRawFile(m_strOutputFile);
      started = m_pRawPrinter != nullptr;
    } else if (std::optional<plat::PrintDestination> d = plat::ThePrintSystem().Find(names->device)) {
      const plat::PrintMode m = mode ? *mode : d->defaultMode;
      std::string error;
      m_pPageJob = ui::PageJob::Start(*d, m, m_strDocName, m_strOutputFile, &error);
      started = m_pPageJob != nullptr;
    }
  }
  if (!started) {
    // The main window takes input again and the dialog is gone before the message appears.
    EnableMainWindow(true);
    m_pAbortDlg->DestroyWindow();
    m_pAbortDlg.reset();
    m_pRawPrinter.reset();
    m_pPageJob.reset();
    ui::ShowMessage(kIdsPrintJobNotStarted, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

BOOL CPrintDib::ConfirmPrintableArea(img::CDib* image, int resolution) {
  // Only a page job with a nonzero scale mode is checked; in every other case the print goes on
  // without a question.
  if (options_.m_bPrintDirect || options_.m_nPrintScale == 0 || !m_pPageJob || !image) return TRUE;
  plat::HDC dc = m_pPageJob->DC();
  const int W = plat::GetDeviceCaps(dc, plat::HORZRES), H = plat::GetDeviceCaps(dc, plat::VERTRES);
  const int dx = plat::GetDeviceCaps(dc, plat::LOGPIXELSX), dy = plat::GetDeviceCaps(dc, plat::LOGPIXELSY);
  const int r = PrintResolution(resolution);
  // Sizes are compared in device pixels per axis, because a printer's horizontal and vertical
  // resolution may differ. An image exactly as large as the page passes.
  const int64_t w = ImagePixelsOnDevice(image->GetWidth(), dx, r, options_.m_nPrintScale, options_.m_nPrintScaleSize);
  const int64_t h = ImagePixelsOnDevice(image->GetHeight(), dy, r, options_.m_nPrintScale, options_.m_nPrintScaleSize);
  if (w <= W && h <= H) return TRUE;
  auto mm = [](int64_t pixels, int dpi) { return plat::Format("%.1f", PixelsToMillimetres(pixels, dpi)); };
  const int answer = ui::ShowMessage(kIdsImageExceedsPrintableArea, ui::MB_YESNO | ui::MB_ICONEXCLAMATION,
                                     mm(image->GetWidth(), r), mm(image->GetHeight(), r), mm(W, dx), mm(H, dy));
  return answer == ui::IDYES;
}

// Prints one page of a started job. The image is only borrowed and must outlive the call. FALSE
// means a failure or a cancel; the job stays open either way, and EndPrinting has to be told.
BOOL CPrintDib::PrintDib(img::CDib* image, int resolution, UINT page) {
  m_pDib = image;
  m_nResolution = PrintResolution(resolution);
  ShowPageNumber(page);
  if (options_.m_bPrintDirect) {
    const plat::PrintMode* mode = m_pInfo ? m_pInfo->m_pd.mode.get() : nullptr;
    // The raw route has no device context to handle orientation, so a landscape page is produced
    // by reading the image turned by 270 degrees.
    return WriteDirect(mode && mode->Landscape() ? 270 : 0);
  }
  if (!m_pPageJob) return FALSE;
  plat::HDC dc = m_pPageJob->DC();
  if (m_pView) m_pView->OnPrepareDC(dc, m_pInfo);
  if (m_pInfo) m_pInfo->m_rectDraw = {0, 0, plat::GetDeviceCaps(dc, plat::HORZRES), plat::GetDeviceCaps(dc, plat::VERTRES)};
  if (m_pPageJob->StartPage() < 0) return FALSE;
  // The view prepares the context a second time, so that attributes changed by the start of the
  // page are set again before drawing.
  if (m_pView) m_pView->OnPrepareDC(dc, m_pInfo);
  DrawPage(dc);
  if (m_pPageJob->EndPage() < 0) return FALSE;
  // Lets a waiting Cancel or Escape through, so that the abort shows in the result before the next
  // page begins.
  ui::PumpPending(ui::AbortOnEscape);
  return !ui::UserAbort();
}

// Collects page size, device resolution, image size and options for PlaceOnPage, which yields the
// source and target rectangles. Without an image the page stays blank.
void CPrintDib::DrawPage(plat::HDC dc) {
  if (!m_pDib) return;
  PrintLayoutInput in;
  in.pageWidth = plat::GetDeviceCaps(dc, plat::HORZRES);
  in.pageHeight = plat::GetDeviceCaps(dc, plat::VERTRES);
  in.dpiX = plat::GetDeviceCaps(dc, plat::LOGPIXELSX);
  in.dpiY = plat::GetDeviceCaps(dc, plat::LOGPIXELSY);
  in.imageWidth = m_pDib->GetWidth();
  in.imageHeight = m_pDib->GetHeight();
  in.resolution = m_nResolution;
  in.scaleMode = options_.m_nPrintScale;
  in.percent = options_.m_nPrintScaleSize;
  in.centre = options_.m_bPrintCenter;
  const PrintPlacement p = PlaceOnPage(in);
  m_pDib->Draw(dc, p.source, p.dest, plat::SRCCOPY, 1);
}

void CPrintDib::ShowPageNumber(UINT page) {
  if (m_pAbortDlg) m_pAbortDlg->SetItemText(CPrintAbortDialog::kPage, plat::FormatText(kIdsPrintPageNumber, page));
}

// Closes whichever job is open and does nothing for a route that was not used. Finishing is tried
// only after success; a failed print or a failed finish cancels the job instead.
void CPrintDib::EndPrinting(BOOL success) {
  if (m_pRawPrinter) {
    if (!success || !m_pRawPrinter->Finish()) m_pRawPrinter->Cancel();
    m_pRawPrinter.reset();
  }
  if (m_pPageJob) {
    if (!success || !m_pPageJob->EndDoc()) m_pPageJob->AbortDoc();
    m_pPageJob.reset();
  }
  EnableMainWindow(true);
  if (m_pAbortDlg) {
    m_pAbortDlg->DestroyWindow();
    m_pAbortDlg.reset();
  }
}

// A partial write counts as a failure, since the command stream cannot be resumed in the middle of
// a row.
bool CPrintDib::WriteRaw(const void* data, size_t size) {
  return m_pRawPrinter && m_pRawPrinter->Write(data, size) == size;
}

// Sends one page as header, compressed rows and trailer. Each row is read from the image, reduced
// to one bit per pixel and ink plane, compressed and written before the next is read, so memory
// holds single rows and not the page.
BOOL CPrintDib::WriteDirect(int rotation) {
  if (!m_pDib || !m_pRawPrinter) return FALSE;
  img::CDib& dib = *m_pDib;
  const int bpp = dib.GetBitCount();
  const int kind = dib.GetKindCode();
  const int language = std::clamp(options_.m_nPrintCommand, 0, 2);
  const bool turned = rotation == 90 || rotation == 270;
  // A quarter turn swaps the sides: the rows read are then as long as the image is high.
  const int fullWidth = turned ? dib.GetHeight() : dib.GetWidth();
  const int height = turned ? dib.GetWidth() : dib.GetHeight();
  const int width = std::min(fullWidth, kMaxRowPixels);
  const int rowBytes = (width + 7) / 8;
  // Only language 0 gets four ink planes, and only for images of kind 2 or 4; everything else is
  // printed as one black plane.
  const int planes = (kind == 2 || kind == 4) && language == 0 ? 4 : 1;
  const int r = PrintResolution(m_nResolution);

  std::vector<BYTE> source, bits, out, palette8, tables, inkRows;
  std::vector<RGBQUAD> palette;
  size_t bitStride = 0, inkStride = 0;
  try {
    // Rows are padded to 4 bytes: 100 pixels of 24 bits take (2400 + 31) / 32 * 4 = 300 bytes. The
    // full width is used and not the cut one, because ReadLines delivers whole rows.
    source.resize(static_cast<size_t>((int64_t{fullWidth} * std::max(bpp, 1) + 31) / 32 * 4));
    bitStride = static_cast<size_t>((int64_t{fullWidth} + 31) / 32 * 4);
    bits.resize(bitStride * static_cast<size_t>(planes));
    // One buffer serves both encoders, so it takes the larger need. The 16 extra bytes leave room
    // for the command in front of a PackBits row.
    out.resize(std::max(packbits::MaxEncodedSize(static_cast<size_t>(rowBytes)) + 16,
                        static_cast<size_t>(4 * int64_t{rowBytes} + 2)));
    if (bpp == 8) {
      palette.resize(256);
      dib.GetPalette(palette.data());
      tables.resize(256 * static_cast<size_t>(planes));
    }
    if (bpp == 24) {
      inkStride = static_cast<size_t>((width + 3) / 4 * 4);
      inkRows.resize(inkStride * static_cast<size_t>(planes));
    }
  } catch (const std::bad_alloc&) {
    ui::ShowMessage(kIdsNotEnoughMemory, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  auto fail = [] {
    ui::ShowMessage(kIdsPrintFailed, ui::MB_ICONEXCLAMATION);
    return FALSE;
  };

  const std::string header = language == 0 ? PclHeader(planes, static_cast<uint32_t>(height), static_cast<uint32_t>(width), r)
                                           : RasterHeader(language, static_cast<uint32_t>(height), static_cast<uint32_t>(width));
  if (!WriteRaw(header.data(), header.size())) return fail();

  if (!dib.BeginAccess(rotation, 0)) return fail();
  // Ends the image access on every way out of the function, including a cancel and the failures
  // inside the loop.
  struct AccessEnd {
    img::CDib& d;
    ~AccessEnd() { d.EndAccess(1); }
  } accessEnd{dib};
  plat::CProgressBar progress(plat::FormatText(kIdsPrintingProgress, m_strDocName), 100, height, true);

  std::vector<std::unique_ptr<imgops::CErrorDiffusion>> engines;
  imgops::CColorAdjust separation;
  if (bpp == 8 || bpp == 24) {
    if (bpp == 8) {
      for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = palette[static_cast<size_t>(i)];
        if (planes == 1) {
          tables[static_cast<size_t>(i)] = GreyInk(c);
        } else {
          // Splits a palette colour into black and the rest, with the tables in the order black,
          // cyan, magenta, yellow. Red 200, green 100, blue 50 has the maximum 200, which gives
          // black 55, cyan 0, magenta 100 and yellow 150.
          const int m = std::max({c.rgbRed, c.rgbGreen, c.rgbBlue});
          tables[static_cast<size_t>(i)] = static_cast<BYTE>(255 - m);
          tables[256 + static_cast<size_t>(i)] = static_cast<BYTE>(m - c.rgbRed);
          tables[512 + static_cast<size_t>(i)] = static_cast<BYTE>(m - c.rgbGreen);
          tables[768 + static_cast<size_t>(i)] = static_cast<BYTE>(m - c.rgbBlue);
        }
      }
    } else {
      separation.SetSeparation(planes == 4, TRUE);
    }
    // Error diffusion carries rounding errors on to neighbouring pixels, so every plane has its
    // own engine; a shared one would mix the errors of different inks.
    for (int p = 0; p < planes; ++p) {
      engines.push_back(std::make_unique<imgops::CErrorDiffusion>());
      imgops::ConvertDepthInfo info;
      info.height = height;
      info.width = width;
      info.bitsPerPixel = 8;
      if (bpp == 8) {
        // For 8-bit images the engine looks up the ink by palette index, so the source row can be
        // passed in directly. 24-bit rows are separated into ink values first and need no table.
        info.greyTable = &tables[256 * static_cast<size_t>(p)];
        info.paletteEntries = 256;
      } else {
        info.threshold = 127;
      }
      if (!engines.back()->Init(&info)) return fail();
    }
  }

  // Keeps the valid bits of the last byte: a width of 13 leaves 5 bits, and 0xFF << 3 cut to a
  // byte is 0xF8. A width divisible by 8 keeps the whole byte.
  const BYTE lastMask = static_cast<BYTE>(width % 8 ? 0xFF << (8 - width % 8) : 0xFF);
  for (int y = 0; y < height; ++y) {
    // Messages wait while the flag is clear, so that the abort dialog's Cancel and Escape get in.
    ui::PumpPending(ui::AbortOnEscape);
    // Returns without a message, because the user asked for the stop.
    if (ui::UserAbort()) return FALSE;
    if (dib.ReadLines(source.data(), 1) != 1) return fail();
    if (bpp == 1) {
      std::copy_n(source.data(), rowBytes, bits.data());
      // Clears padding and pixels beyond the cut width, which could otherwise print as dots at the
      // right edge.
      bits[static_cast<size_t>(rowBytes) - 1] &= lastMask;
    } else if (bpp == 8) {
      for (int p = 0; p < planes; ++p)
        engines[static_cast<size_t>(p)]->ConvertLine(&bits[bitStride * static_cast<size_t>(p)], source.data());
    } else {
      imgops::ColorPlanes rows;
      for (int p = 0; p < planes; ++p) rows.plane[p] = &inkRows[inkStride * static_cast<size_t>(p)];
      separation.SeparateLine(rows, source.data(), static_cast<UINT>(width));
      for (int p = 0; p < planes; ++p)
        engines[static_cast<size_t>(p)]->ConvertLine(&bits[bitStride * static_cast<size_t>(p)],
                                                    &inkRows[inkStride * static_cast<size_t>(p)]);
    }
    for (int p = 0; p < planes; ++p) {
      const BYTE* row = &bits[bitStride * static_cast<size_t>(p)];
      if (language == 0) {
        // The row is encoded 16 bytes into the buffer and the command is then copied right in
        // front of it, so both go out in one write. For 300 bytes the command is seven characters
        // long.
        const size_t n = img::CPackBitsComp::Encode(out.data() + 16, row, static_cast<size_t>(rowBytes));
        // V sends a plane with more to follow, W sends the last plane and completes the row. A
        // single plane therefore always uses W.
        const std::string prefix = plat::Format(p + 1 < planes ? "\33*b%dV" : "\33*b%dW", n);
        BYTE* start = out.data() + 16 - prefix.size();
        std::copy(prefix.begin(), prefix.end(), start);
        if (!WriteRaw(start, prefix.size() + n)) return fail();
      } else {
        // A new codec per row and plane means that no row is coded with state from an earlier one.
        img::CVelComp codec;
        codec.AllocBuffers(rowBytes);
        const int n = codec.EncodeLine(row, out.data(), rowBytes, 0);
        if (!WriteRaw(out.data(), static_cast<size_t>(n))) return fail();
      }
    }
    progress.StepIt();
  }
  // Reached only after all rows have been written, so a stopped page never gets its closing
  // command.
  const std::string trailer = Trailer(language);
  if (!WriteRaw(trailer.data(), trailer.size())) return fail();
  return TRUE;
}

}  // namespace kelda
