/*
 * Turns drawing on a printer DC into a PDF, then either puts it in place as the chosen file or
 * sends it to a print destination. PageJob::Start works out the geometry and opens a QtPageJob,
 * which is the sink of its own DC, so drawing on the DC arrives in its drawing methods and goes to
 * one QPainter. StartPage moves to a new page, EndDoc completes and delivers the document, and
 * AbortDoc discards it. An active painter marks an open job; once it has ended, the page and
 * drawing calls report failure.
 */
#include "platform/ui/PageJob.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "platform/core/AtomicFile.h"
#include "platform/core/TempFile.h"

namespace ui {

namespace {

// An inch is 2540 hundredths of a millimetre: 21000 at 300 dpi is 2480.3, so 2480 pixels.
int ToPixels(int64_t hundredthsMm, int dpi) {
  return static_cast<int>(std::llround(static_cast<double>(hundredthsMm) * dpi / 2540.0));
}

struct Paper {
  int64_t width, length, left, top, right, bottom;  // hundredths of a millimetre
};

// Takes the size and margins from the destination's paper, then from the mode's own width and
// length, and last falls back to A4 without margins. The result is always unturned; landscape is
// dealt with by the callers.
Paper PaperOf(const plat::PrintDestination& d, const plat::PrintMode& mode) {
  if (const plat::PrintPaper* p = d.PaperFor(mode)) {
    // Prefers the finer measure and uses tenths of a millimetre when that is missing: 0 and 2100
    // give 21000.
    auto h = [](int hmm, int tenths) { return hmm > 0 || tenths == 0 ? int64_t{hmm} : int64_t{tenths} * 10; };
    return {h(p->widthHmm, p->width), h(p->lengthHmm, p->length), h(p->leftHmm, p->left),
            h(p->topHmm, p->top), h(p->rightHmm, p->right), h(p->bottomHmm, p->bottom)};
  }
  if ((mode.fields & plat::DM_PAPERWIDTH) && (mode.fields & plat::DM_PAPERLENGTH) && mode.paperWidth > 0 &&
      mode.paperLength > 0)
    return {int64_t{mode.paperWidth} * 10, int64_t{mode.paperLength} * 10, 0, 0, 0, 0};
  return {21000, 29700, 0, 0, 0, 0};
}

int ResolutionOf(const plat::PrintDestination& d, const plat::PrintMode& mode) {
  int r = d.ResolutionFor(mode);
  // Only a positive print quality is a dpi number; negative values name quality grades.
  if (r <= 0 && (mode.fields & plat::DM_PRINTQUALITY) && mode.printQuality > 0) r = mode.printQuality;
  return r > 0 ? r : 300;
}

// A band of a device-independent bitmap as a picture, top row first.
QImage PictureOf(const void* bits, const BITMAPINFO* info) {
  // An empty picture stands for anything not handled: no data, compressed bits, or a depth other
  // than 1, 8, 24 or 32.
  if (!bits || !info) return {};
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression != 0 || h.biWidth <= 0 || h.biHeight == 0) return {};
  const int width = h.biWidth;
  const int height = std::abs(h.biHeight);
  const int bpp = h.biBitCount;
  // Bitmap rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which take 32 bytes.
  const qsizetype stride = (static_cast<qsizetype>(width) * bpp + 31) / 32 * 4;
  QImage::Format format;
  switch (bpp) {
    case 1: format = QImage::Format_Mono; break;
    case 8: format = QImage::Format_Indexed8; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: return {};
  }
  // Only wraps the caller's memory, so both returns below hand out a copy that stays valid after
  // the call.
  QImage view(static_cast<const uchar*>(bits), width, height, stride, format);
  if (bpp <= 8) {
    // Zero used colours means the full table, 256 entries at 8 bits. The loop also stops there if
    // the header claims more.
    const int count = h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << bpp;
    QList<QRgb> colours;
    for (int i = 0; i < count && i < (1 << bpp); ++i) {
      const RGBQUAD& c = info->bmiColors[i];
      colours.push_back(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
    }
    view.setColorTable(colours);
  }
  // A bottom-up bitmap's first row in memory is its lowest.
  return h.biHeight > 0 ? view.mirrored(false, true) : view.copy();
}

class QtPageJob : public PageJob, public plat::CPrinterSink {
 public:
  QtPageJob(plat::PrinterGeometry geometry) : geometry_(geometry), printer_(QPrinter::ScreenResolution) {}
  // The painter must end while file_ is still open, because ending it writes to the file. Members
  // are destroyed in reverse order, file_ before painter_, so this cannot be left to them.
  ~QtPageJob() override {
    if (painter_.isActive()) AbortDoc();
    if (dc_) plat::DeleteDC(dc_);
  }

  // Expects the unturned paper, since the page layout applies the orientation itself, while
  // geometry_ is already turned.
  bool Open(const plat::PrintDestination& d, const plat::PrintMode& mode, const std::string& title,
            const std::string& outputFile, const Paper& paper, std::string* error) {
    destination_ = d.Name();
    title_ = title;
    toFile_ = !outputFile.empty();
    std::filesystem::path target = toFile_ ? std::filesystem::path(outputFile)
                                           : plat::TempFolder() / "kelda-pages.pdf";
    // The pages are written beside their place and become the file only at the end.
    if (!file_.Open(target, 0666)) {
      if (error) *error = "the output file cannot be made";
      return false;
    }
    printer_.setOutputFormat(QPrinter::PdfFormat);
    // The printer takes a path only, so it is given the path under which Linux exposes the open
    // descriptor. Its output thus lands in file_, which must stay open until the painter ends.
    printer_.setOutputFileName(QString::fromStdString("/proc/self/fd/" + std::to_string(file_.Fd())));
    printer_.setDocName(QString::fromStdString(title));
    printer_.setResolution(geometry_.dpiX);
    printer_.setFullPage(true);
    printer_.setCopyCount((mode.fields & plat::DM_COPIES) && mode.copies > 1 ? mode.copies : 1);
    const QSizeF mm(static_cast<double>(paper.width) / 100.0, static_cast<double>(paper.length) / 100.0);
    // Looks for a standard size close to the measures; the exact measures are used only if none
    // fits.
    QPageSize size(QPageSize::id(mm, QPageSize::Millimeter, QPageSize::FuzzyMatch));
    if (size.id() == QPageSize::Custom) size = QPageSize(mm, QPageSize::Millimeter);
    QPageLayout layout(size, mode.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    printer_.setPageLayout(layout);
    if (!painter_.begin(&printer_)) {
      file_.Abandon();
      if (error) *error = "the pages cannot be made";
      return false;
    }
    // Scaled pictures keep hard pixel edges instead of being blended.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The page layout starts at the paper's corner, but the DC's origin is the corner of the
    // printable area. Moving the origin comes before clipping, as the clip rectangle is given in
    // the moved coordinates.
    painter_.translate(geometry_.offsetX, geometry_.offsetY);
    painter_.setClipRect(QRect(0, 0, geometry_.width, geometry_.height));
    dc_ = plat::CreatePrinterDC(this, geometry_);
    return dc_ != nullptr;
  }

  plat::HDC DC() override { return dc_; }
  int StartPage() override {
    if (!painter_.isActive()) return -1;
    // Beginning the painter already opened the first page, so newPage is called from the second
    // on.
    if (pages_++ > 0 && !printer_.newPage()) return -1;
    painter_.setClipRect(QRect(0, 0, geometry_.width, geometry_.height));
    return 1;
  }
  // Nothing is written here: a page is closed by the next newPage or by the end of the document.
  int EndPage() override { return painter_.isActive() ? 1 : -1; }

  bool EndDoc() override {
    if (!painter_.isActive()) return false;
    // The PDF is complete only once the painter has ended, so this comes before committing or
    // reading back.
    if (!painter_.end()) {
      file_.Abandon();
      return false;
    }
    if (toFile_) return file_.Commit();
    // The pages go to the destination as one PDF document, read back from the unnamed file.
    struct Drop {
      plat::AtomicFile& f;
      ~Drop() { f.Abandon(); }
    } drop{file_};
    std::unique_ptr<plat::RawPrintJob> job =
        plat::ThePrintSystem().StartJob(destination_, title_, plat::PrintSystem::kPdfFormat);
    if (!job) return false;
    std::vector<char> buffer(1 << 16);
    // Reads by explicit offset, in blocks of up to 65536 bytes, so the descriptor's own position
    // does not matter. Zero bytes mean the end; a read error or a short write fails the job.
    for (off_t at = 0;;) {
      const ssize_t n = pread(file_.Fd(), buffer.data(), buffer.size(), at);
      if (n < 0) return false;
      if (n == 0) break;
      if (job->Write(buffer.data(), static_cast<size_t>(n)) != static_cast<size_t>(n)) return false;
      at += n;
    }
    return job->Finish();
  }

  // Ends the painter first, as that still writes to the file being dropped.
  void AbortDoc() override {
    if (painter_.isActive()) painter_.end();
    file_.Abandon();
  }

  int StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    const void* bits, const BITMAPINFO* info, DWORD rop) override {
    // Only plain copying is supported; other raster operations draw nothing and return 0.
    if (!painter_.isActive() || rop != plat::SRCCOPY) return 0;
    const QImage picture = PictureOf(bits, info);
    if (picture.isNull()) return 0;
    // In a bottom-up bitmap ySrc counts from the lowest row, but the picture is already flipped.
    // With height 100, ySrc 10 and 30 rows, the part starts at 100 - 10 - 30 = 60.
    const int top = info->bmiHeader.biHeight > 0 ? picture.height() - ySrc - srcHeight : ySrc;
    painter_.drawImage(QRect(x, y, width, height), picture, QRect(xSrc, top, srcWidth, srcHeight));
    return std::abs(srcHeight);
  }

  BOOL StretchBitmap(int x, int y, int width, int height, const plat::CBitmap& source, int xSrc, int ySrc,
                     int srcWidth, int srcHeight, DWORD rop) override {
    if (!painter_.isActive() || rop != plat::SRCCOPY) return FALSE;
    // Rows are copied top first, so ySrc needs no conversion here.
    QImage picture(source.Width(), source.Height(), QImage::Format_RGB32);
    for (int row = 0; row < source.Height(); ++row)
      for (int col = 0; col < source.Width(); ++col)
        picture.setPixel(col, row, 0xFF000000u | source.GetValue(col, row));
    painter_.drawImage(QRect(x, y, width, height), picture, QRect(xSrc, ySrc, srcWidth, srcHeight));
    return TRUE;
  }

  int FillRect(const RECT& r, COLORREF color) override {
    if (!painter_.isActive()) return 0;
    painter_.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                      QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    return 1;
  }

 private:
  plat::PrinterGeometry geometry_;
  QPrinter printer_;
  QPainter painter_;
  plat::AtomicFile file_;
  plat::HDC dc_ = nullptr;
  std::string destination_;
  std::string title_;
  bool toFile_ = false;
  int pages_ = 0;
};

}  // namespace

// Computes the page in device pixels. The printable size is rounded once from the millimetre
// difference, not from rounded margins, so it can differ by a pixel from physical size less
// offsets.
plat::PrinterGeometry PageJob::GeometryFor(const plat::PrintDestination& d, const plat::PrintMode& mode) {
  const Paper paper = PaperOf(d, mode);
  const int dpi = ResolutionOf(d, mode);
  plat::PrinterGeometry g;
  g.dpiX = g.dpiY = dpi;
  const bool landscape = mode.Landscape();
  // Turned, the paper's left edge is its former bottom.
  const int64_t w = landscape ? paper.length : paper.width, l = landscape ? paper.width : paper.length;
  // With margins left 500, top 300, right 400 and bottom 600, landscape gives left 600, top 500,
  // right 300 and bottom 400.
  const int64_t left = landscape ? paper.bottom : paper.left, top = landscape ? paper.left : paper.top;
  const int64_t right = landscape ? paper.top : paper.right, bottom = landscape ? paper.right : paper.bottom;
  g.physicalWidth = ToPixels(w, dpi);
  g.physicalHeight = ToPixels(l, dpi);
  g.offsetX = ToPixels(left, dpi);
  g.offsetY = ToPixels(top, dpi);
  g.width = ToPixels(w - left - right, dpi);
  g.height = ToPixels(l - top - bottom, dpi);
  return g;
}

// Returns null when margins leave no area or opening fails; the half-open job is then cleaned up
// by its destructor.
std::unique_ptr<PageJob> PageJob::Start(const plat::PrintDestination& destination, const plat::PrintMode& mode,
                                        const std::string& title, const std::string& outputFile,
                                        std::string* error) {
  const plat::PrinterGeometry g = GeometryFor(destination, mode);
  if (g.width <= 0 || g.height <= 0) {
    if (error) *error = "the paper has no printable area";
    return nullptr;
  }
  auto job = std::make_unique<QtPageJob>(g);
  if (!job->Open(destination, mode, title, outputFile, PaperOf(destination, mode), error)) return nullptr;
  return job;
}

}  // namespace ui
