// The image side of a page: the images and working objects made before the scanner starts, the
// route of every scanned line, and the chain that finishes the page once all its lines are in
// (skew or keystone correction, output paper size, resolution, colour reduction, colour change,
// full colour).

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "image/NotSupportedException.h"
#include "image/PaletteFile.h"
#include "imageops/24BppColor.h"
#include "imageops/AutoDeg.h"
#include "imageops/DecPaletteTree.h"
#include "imageops/DecPaletteTreeHMed.h"
#include "imageops/DecPaletteTreeHue.h"
#include "imageops/Deskew.h"
#include "imageops/FullColorTo256Color.h"
#include "imageops/NeutralAdjust.h"
#include "imageops/FullColorTo256ErrorDiff.h"
#include "imageops/image/4PCorrect.h"
#include "imageops/image/ColorOperate.h"
#include "platform/core/ProgressBar.h"
#include "scan/OutputPaperTable.h"
#include "scan/ScanEngine.h"
#include "scan/ScanEngineImages.h"
#include "scan/ScanRules.h"
#include "scan/ScanStrings.h"

namespace scan {

// Gives an image of the right class, not yet created: the caller has to call Create before using
// it. At 8 bits output 2 is grey and the others carry a palette; depths other than 24 and 8 get
// the bilevel class.
std::unique_ptr<img::CDib> NewScanImage(int bits, int output) {
  if (bits == 24) return std::make_unique<img::CDib24Bpp>();
  if (bits == 8) {
    if (output == 2) return std::make_unique<img::CDib8Bpp>();
    return std::make_unique<img::CDib256Color>();
  }
  return std::make_unique<img::CDibMono>();
}

// The pixel value for areas that a correction or resize uncovers, in the page's own format: for
// outputs 3 and 6 the 255 is a palette index, so the fill takes the colour of the last entry.
int BackgroundValue(int output) {
  if (output <= 1) return 0;
  if (output == 2 || output == 3 || output == 6) return 255;
  return 0xFFFFFF;
}

namespace {

constexpr int kDeskewBlock = 128;

// A step of the chain that cannot go on; the chain's frame frees what the step made.
struct StepFailed {};
// Steps report failure by throwing, and PostProcess catches it; a function that uses this has to
// run beneath its try block.
void Require(bool ok) {
  if (!ok) throw StepFailed{};
}

std::string Text(int id) { return std::string(ScanStrings().Get(id)); }

// COLORREF keeps red in the low byte while RGBQUAD begins with blue: 0x000000FF, pure red, becomes
// {0, 0, 255, 0}.
RGBQUAD Quad(COLORREF c) {
  return RGBQUAD{static_cast<BYTE>((c >> 16) & 0xFF), static_cast<BYTE>((c >> 8) & 0xFF), static_cast<BYTE>(c & 0xFF),
                 0};
}

int PaletteEntries(img::CDib& image) { return image.GetHeader() ? image.GetHeader()->GetColorCount() : 0; }

bool Deskewing(const CScanSettings& s) { return s.m_bAutoDeskew || s.m_bGrayAutoDeskew || s.m_bColorAutoDeskew; }

// A line buffer for an image's rows, with room for the engines that write whole words.
std::vector<BYTE> RowBuffer(img::CDib& image) {
  return std::vector<BYTE>(static_cast<size_t>(image.LineStrideFor(image.GetWidth())) + 4, 0);
}

// Streams every line of `source` through `convert` into `result` (created, write open) and
// commits it; the old image is read top-down. False on a short read or write.
template <typename Convert>
bool CopyLines(img::CDib& source, img::CDib& result, plat::CProgressBar& bar, Convert convert) {
  std::vector<BYTE> in = RowBuffer(source), out = RowBuffer(result);
  if (!source.BeginAccess(0, 0)) return false;
  bool ok = true;
  for (int y = 0; ok && y < source.GetHeight(); ++y) {
    ok = source.ReadLines(in.data(), 1) == 1;
    if (ok) {
      // convert returns the line to write, so it may fill the output buffer or change the input in
      // place and return that.
      const BYTE* line = convert(out.data(), in.data());
      ok = result.WriteLines(line, 1) == 1;
    }
    if ((y + 1) % 10 == 0) bar.OffsetPos(10);
  }
  // The source is closed after a failure too. The result stays open here; the callers end it with
  // EndAccess(1) once it has become the page image.
  source.EndAccess(0);
  return ok;
}

}  // namespace

// Makes the page image and, where the settings need them, the palette builder, work image and skew
// detector. CreateStartFilters must have run, since it decides m_bKeystone and m_pKeystone. On
// failure the four are dropped together, so WriteScanLines finds no half-made set.
BOOL CScanEngine::CreateScanImages() {
  const CScanSettings& s = m_settings;
  m_pImage.reset();
  const int bits = ImageBits(s);
  const bool deskew = Deskewing(s);
  const RGBQUAD* palette = m_pPalette.empty() ? nullptr : m_pPalette.data();
  auto fail = [&]() {
    m_pImage.reset();
    m_pWorkImage.reset();
    m_pSkewDetector.reset();
    m_pPaletteBuilder.reset();
    return FALSE;
  };
  try {
    auto image = NewScanImage(bits, s.m_nOutput);
    // A page to be straightened is scanned with a margin that the page image lacks: 2600 pixels
    // with a margin of 120 give a page 2480 wide. The work image keeps the full size and
    // CorrectSkew trims it.
    const int width = deskew ? m_nWidthPixels - m_nDeskewMarginX : m_nWidthPixels;
    const int lines = deskew ? m_nLines - m_nDeskewMarginLines : m_nLines;
    // Output 4 is inverted by ReduceColours when it makes the palette image; inverting here as
    // well would undo that.
    const int invert = bits == 24 && s.m_nOutput == 4 ? 0 : s.m_bInvert;
    if (!image->Create(width, lines, palette, s.m_nRotate, invert, s.m_bMirror, m_nPromote, m_bRapidView, 0))
      return fail();
    m_pImage = std::move(image);
    if (s.m_nOutput == 4) {
      std::unique_ptr<imgops::CDecreasePalette> builder;
      if (s.m_nReductionMethod == 2 && s.m_nColorNumber <= 8) builder = std::make_unique<imgops::CDecPaletteTreeHue>();
      else if (s.m_nReductionMethod == 2) builder = std::make_unique<imgops::CDecPaletteTreeHMed>();
      else builder = std::make_unique<imgops::CDecPaletteTree>();
      // Set up with the scanned size, margins included, because FilterBlock feeds it lines before
      // any cropping.
      if (!builder->Init(m_nLines, m_nWidthPixels, m_nScanBytesPerLine, s.m_nColorNumber)) return fail();
      m_pPaletteBuilder = std::move(builder);
    }
    // The corrections after the scan need the page as scanned: not yet turned, mirrored or inverted.
    if (deskew || (m_bKeystone && !m_pKeystone)) {
      auto work = NewScanImage(bits, s.m_nOutput);
      if (!work->Create(m_nWidthPixels, m_nLines, palette, 0, 0, 0, m_nPromote, 0, 0)) return fail();
      m_pWorkImage = std::move(work);
    }
    if (deskew) {
      auto detector = std::make_unique<imgops::CAutoDeg>();
      if (!detector->Init(m_nWidthPixels, 4, m_nPromote == 3, 0)) return fail();
      m_pSkewDetector = std::move(detector);
    }
    return TRUE;
  } catch (const std::bad_alloc&) {
    return fail();
  }
}

// Routes lines by the objects CreateScanImages left: skew first, then keystone after the scan,
// else straight to the page image. PostProcess tests in the same order and the two have to agree.
// Returns the lines stored; an exception counts as 0.
int CScanEngine::WriteScanLines(const BYTE* buffer, int count) {
  try {
    if (m_pSkewDetector) {
      m_pSkewDetector->AddLines(buffer, count);
      return m_pWorkImage->WriteLines(buffer, count);
    }
    if (m_bKeystone && !m_pKeystone && m_pWorkImage) return m_pWorkImage->WriteLines(buffer, count);
    return m_pImage ? m_pImage->WriteLines(buffer, count) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// A null image throws before m_pImage is touched; otherwise the old page is freed here and
// references to it end.
BOOL CScanEngine::ReplaceImage(std::unique_ptr<img::CDib> image) {
  Require(image != nullptr);
  m_pImage = std::move(image);
  return TRUE;
}

// Steps 1 and 2 return the result so far (0: the chain stops).
int CScanEngine::CorrectSkew() {
  const CScanSettings& s = m_settings;
  img::CDib& work = *m_pWorkImage;
  // Writing has to be ended before the lines can be read back below.
  if (!work.EndAccess(1) || work.GetWidth() == 0 || work.GetHeight() == 0) return 0;
  double angle = s.m_dSkewAngle;
  // With any of the three flags set the angle comes from the settings; otherwise it is computed
  // from the lines collected during the scan.
  if (!(s.m_bHasSeriesDetect || s.m_bHasAutoDocSize || s.m_bHasEdgeDetect)) {
    m_pSkewDetector->Calculate();
    angle = m_pSkewDetector->GetAngle();
  }
  m_pSkewDetector.reset();

  const int output = s.m_nOutput;
  imgops::DeskewParam param;
  param.width = work.GetWidth();
  param.height = work.GetHeight();
  param.alignment = 4;
  param.fillValue = BackgroundValue(output);
  param.mode = output <= 1 ? 0 : m_bImageSmooth;
  std::array<RGBQUAD, 256> palette{};
  if (output == 2 || output == 3 || output == 6) {
    work.GetPalette(palette.data());
    param.paletteEntries = PaletteEntries(work);
    param.palette = palette.data();
  }
  param.linesPerBlock = kDeskewBlock;
  const int margin = m_nDeskewMarginX / 2;
  // Half the margin is cut on the left, in bytes of the page's format. A margin of 120 gives 60
  // pixels: 60 bytes at 8 bits, 180 at 24, and 7 at 1 bit, where whole bytes round the cut down to
  // 56 pixels.
  const int cropBytes = output <= 1 ? margin / 8 : (output == 4 || output == 5) ? margin * 3 : margin;

  std::unique_ptr<imgops::CDeskew> engine = work.CreateDeskewEngine();
  // An angle the engine cannot apply leaves the page as scanned, still cropped to its size.
  if (engine && engine->Init(angle, &param) != 0) engine.reset();

  plat::CProgressBar bar(Text(1503), 100, work.GetHeight(), false);
  const int64_t stride = engine ? engine->GetLineStride() : work.LineStrideFor(work.GetWidth());
  std::vector<BYTE> block(static_cast<size_t>(work.LineStrideFor(work.GetWidth())) * kDeskewBlock + 4, 0);
  // The page's line is copied out: its stride past the crop may reach beyond the source line.
  std::vector<BYTE> row = RowBuffer(*m_pImage);
  // Copies no more than the page line holds and no more than remains after the crop: at 8 bits,
  // with strides of 2480 and 2600 and a crop of 60, min(2480, 2540) = 2480.
  const size_t rowBytes = static_cast<size_t>(std::min<int64_t>(m_pImage->LineStrideFor(m_pImage->GetWidth()),
                                                                 stride - cropBytes));
  const int keep = m_nLines - m_nDeskewMarginLines;
  int written = 0;
  bool ok = work.BeginAccess(0, 0) != 0;
  for (int left = work.GetHeight(); ok && left > 0;) {
    const int n = std::min(kDeskewBlock, left);
    ok = work.ReadLines(block.data(), n) == n;
    if (!ok) break;
    // Buffers hold their lines bottom-up: the block's first line is its last row.
    const BYTE* lines = block.data();
    int count = n;
    if (engine) {
      // PutLines and Init report success as 0, unlike the image calls around them. The engine need
      // not return as many lines as it was given, and may return none, so count is read anew.
      ok = engine->PutLines(block.data(), n) == 0;
      count = engine->GetOutputLineCount();
      lines = engine->GetOutputLines();
      ok = ok && (count == 0 || lines);
    }
    // Walking from the last row to the first gives the lines in page order; output past the page's
    // height is dropped.
    for (int i = count - 1; ok && i >= 0 && written < keep; --i, ++written) {
      std::memcpy(row.data(), lines + i * stride + cropBytes, rowBytes);
      ok = m_pImage->WriteLines(row.data(), 1) == 1;
    }
    left -= n;
    bar.OffsetPos(n);
  }
  work.EndAccess(0);
  m_pWorkImage.reset();
  if (!ok) return 0;
  return m_pImage->EndAccess(1);
}

// Corrects the page after the scan, from the work image into the page image. With a streaming
// corrector the rows are already in place and just the commit is left.
int CScanEngine::CorrectKeystone() {
  const CScanSettings& s = m_settings;
  if (m_pKeystone) return m_pImage->EndAccess(1);
  img::CDib& work = *m_pWorkImage;
  const int64_t W = work.GetWidth(), H = work.GetHeight();
  if (!work.EndAccess(1) || W == 0 || H == 0) return 0;
  std::unique_ptr<imgops::C4PCorrect> engine;
  const int bits = work.GetBitCount();
  std::array<RGBQUAD, 256> palette{};
  if (bits == 1) {
    engine = std::make_unique<imgops::C4PCorrect>();
  } else if (bits == 8 && s.m_nOutput == 2) {
    engine = std::make_unique<imgops::C4PCorrect8Bpp>();
  } else if (bits == 8) {
    engine = std::make_unique<imgops::C4PCorrect8BppPal>();
    m_pImage->GetPalette(palette.data());
    engine->paletteEntries = PaletteEntries(*m_pImage);
    engine->palette = palette.data();
  } else {
    engine = std::make_unique<imgops::C4PCorrect24Bpp>();
  }
  engine->interpolate = m_bImageSmooth;
  const int64_t d = m_nDeviceDpi, L = s.m_nTrapezoidLeftLength, R = s.m_nTrapezoidRightLength;
  // Converts hundredths of a millimetre to pixels: M is the longer side, m the shorter one, T the
  // width.
  const int64_t M = d * std::max(L, R) / 2540, m = d * std::min(L, R) / 2540, T = d * s.m_nTrapezoidWidth / 2540;
  // The start refused corner sets without an area, so the denominator is not 0 here.
  const int64_t denominator = M * W + (T - W) * m;
  if (denominator == 0) return 0;
  // The length of the shorter side, scaled to the scanned page. When T equals W it reduces to H *
  // m / M: with H 3000, m 1600 and M 2000 it is 2400. The triple product needs the 64-bit
  // operands.
  const int sides = static_cast<int>(H * m * T / denominator);
  const int y0 = L > R ? static_cast<int>(H) : sides, y1 = L > R ? sides : static_cast<int>(H);
  engine->corners[0] = POINT{0, 0};
  engine->corners[1] = POINT{static_cast<int>(W), 0};
  engine->corners[2] = POINT{static_cast<int>(W), y1};
  engine->corners[3] = POINT{0, y0};
  engine->targetRect = RECT{0, 0, static_cast<int>(W), static_cast<int>(H)};
  if (!engine->Prepare(&work)) return 0;
  plat::CProgressBar bar(Text(1560), 100, m_pImage->GetHeight(), false);
  // Run ends the page image's writing with its result.
  const int result = engine->Run(&work, m_pImage.get(), &bar);
  engine.reset();
  m_pWorkImage.reset();
  return result;
}

BOOL CScanEngine::FitToPaperSize() {
  const CScanSettings& s = m_settings;
  const OutputPaperInfo* paper = GetOutputPaperInfo(s.m_nScanPaperSize);
  // The row of the scanned size has no size to fit to.
  if (!paper || paper->dWidth <= 0 || paper->dLength <= 0) return TRUE;
  // Paper sizes are in millimetres, and the device resolution applies because ResampleToResolution
  // comes later: 210 by 297 at 300 dpi gives 2480 by 3507, fractions cut off.
  const SIZE size{static_cast<int>(m_nDeviceDpi * paper->dWidth / 25.4),
                  static_cast<int>(m_nDeviceDpi * paper->dLength / 25.4)};
  if (size.cx == m_pImage->GetWidth() && size.cy == m_pImage->GetHeight()) return TRUE;
  plat::CProgressBar bar(Text(1515), 100, size.cy, false);
  return ReplaceImage(m_pImage->ResizeNearest(size, BackgroundValue(s.m_nOutput), 0, &bar));
}

BOOL CScanEngine::ResampleToResolution() {
  const CScanSettings& s = m_settings;
  if (m_nDeviceDpi <= 0 || m_nDeviceDpi == s.m_nResolution) return TRUE;
  // From 300 to 200 dpi a width of 2480 becomes 200 * 2480 / 300 = 1653. The product must fit an
  // unsigned int.
  const auto scale = [&](int v) {
    return static_cast<int>(static_cast<unsigned>(s.m_nResolution) * static_cast<unsigned>(v) /
                            static_cast<unsigned>(m_nDeviceDpi));
  };
  const SIZE size{scale(m_pImage->GetWidth()), scale(m_pImage->GetHeight())};
  plat::CProgressBar bar(Text(1515), 100, size.cy, false);
  // Palette pages keep their colours exactly; the others are interpolated.
  if (s.m_nOutput == 3 || s.m_nOutput == 6) return ReplaceImage(m_pImage->Resize(size));
  return ReplaceImage(m_pImage->ResizeBilinear(size, BackgroundValue(s.m_nOutput), 0, &bar));
}

// Turns the 24-bit page of output 4 into a palette page, using the statistics FilterBlock
// gathered. The builder has a fixed order: Build first, then the index lookup and the palette, and
// it is freed after both have been taken.
BOOL CScanEngine::ReduceColours() {
  const CScanSettings& s = m_settings;
  std::array<RGBQUAD, 256> palette;
  palette.fill(RGBQUAD{255, 255, 255, 0});
  Require(m_pPaletteBuilder->Build(true));
  std::unique_ptr<imgops::CFullColorTo256Color> converter;
  if (s.m_nReductionMethod == 0 || s.m_nReductionMethod == 2)
    converter = std::make_unique<imgops::CFullColorTo256Color>();
  else
    converter = std::make_unique<imgops::CFullColorTo256ErrorDiff>();
  if (std::unique_ptr<imgops::CConvertIndex> mapper = m_pPaletteBuilder->CreateConvertIndex())
    converter->SetConvertIndex(std::move(mapper));
  const int entries = m_pPaletteBuilder->GetPalette(palette.data());
  m_pPaletteBuilder.reset();
  Require(entries > 0);

  img::CDib& image = *m_pImage;
  imgops::ConvertDepthInfo info;
  info.height = image.GetHeight();
  info.width = image.GetWidth();
  info.bitsPerPixel = image.GetBitCount();
  info.foreColor = image.GetForeColor();
  // The colour adjustments were applied line by line during the scan; anything but neutral values
  // would apply them twice.
  imgops::SetNeutralAdjustments(info);
  info.palette = palette.data();
  info.paletteEntries = entries;
  Require(converter->Init(&info));

  auto reduced = std::make_unique<img::CDib256Color>();
  // Rotation and mirroring are already in the page, so they are 0 here; inversion was held back
  // for this image.
  Require(reduced->Create(image.GetWidth(), image.GetHeight(), palette.data(), 0, s.m_bInvert, 0, m_nPromote, 0, 0));
  reduced->SetForeColor(image.GetForeColor());
  reduced->SetBackColor(image.GetBackColor());
  plat::CProgressBar bar(Text(s.m_nOutput == 4 ? 1563 : 1562), 100, image.GetHeight(), false);
  Require(CopyLines(image, *reduced, bar, [&](BYTE* out, const BYTE* in) {
    converter->ConvertLine(out, in);
    return out;
  }));
  // All 256 lines are written: the colours found, then the white filler.
  if (s.m_bPaletteSave) img::CPaletteFile().Write(s.m_strSavePaletteFile, palette.data(), 256);
  // From here on the reference image dangles, as the old page is freed. If the commit fails,
  // PostProcess drops the new page.
  m_pImage = std::move(reduced);
  return m_pImage->EndAccess(1);
}

BOOL CScanEngine::ChangeColours() {
  CScanSettings& s = m_settings;
  // m_bSpecifyModifyFile skips the dialog. Cancel counts as success: TRUE leaves the page
  // unchanged and the chain goes on.
  if (!s.m_bSpecifyModifyFile && !host_.EditColorChanges(*m_pImage, s)) return TRUE;
  img::CDib& image = *m_pImage;
  const bool full = image.GetBitCount() == 24;
  std::unique_ptr<imgops::CColorOperate> operation;
  BOOL ready = FALSE;
  if (s.m_bModifyOtherColor) {
    // Matched colours take their new colour, every other colour the other colour.
    if (full) {
      auto extract = std::make_unique<imgops::CColorOperate24BppExtract>();
      extract->useDestination = TRUE;
      operation = std::move(extract);
    } else {
      auto extract = std::make_unique<imgops::CColorOperate8BppExtract>();
      extract->useDestination = TRUE;
      operation = std::move(extract);
    }
    ready = operation->SetupWithColor(s.m_aColorModify, &image, s.m_clrOtherColor);
  } else {
    if (full) operation = std::make_unique<imgops::CColorOperate24BppModify>();
    else operation = std::make_unique<imgops::CColorOperate8BppModify>();
    ready = operation->Setup(s.m_aColorModify, &image, 255);
  }
  Require(ready);
  std::unique_ptr<img::CDib> changed = image.NewSameKind();
  Require(changed->Create(image.GetWidth(), image.GetHeight(), operation->GetNewPalette(), 0, 0, 0, m_nPromote, 0, 0));
  plat::CProgressBar bar(Text(1558), 100, image.GetHeight(), false);
  // ProcessRow changes the input line itself, so that line is returned and the output buffer goes
  // unused.
  Require(CopyLines(image, *changed, bar, [&](BYTE*, BYTE* in) {
    operation->ProcessRow(in, 0);
    return in;
  }));
  m_pImage = std::move(changed);
  return m_pImage->EndAccess(1);
}

BOOL CScanEngine::ConvertToFullColour() {
  const CScanSettings& s = m_settings;
  img::CDib& image = *m_pImage;
  std::array<RGBQUAD, 256> palette{};
  const int bits = image.GetBitCount();
  // PostProcess keeps output 5 out and output 4 is down to 8 bits by now, so the other branch
  // serves bilevel pages: two entries, foreground at index 0 and background at 1.
  if (bits == 8) {
    image.GetPalette(palette.data());
  } else {
    palette[0] = Quad(image.GetForeColor());
    palette[1] = Quad(image.GetBackColor());
  }
  auto full = std::make_unique<img::CDib24Bpp>();
  Require(full->Create(image.GetWidth(), image.GetHeight(), nullptr, 0, s.m_nOutput <= 1 ? s.m_bInvert : 0, 0,
                       m_nPromote, 0, 0));
  full->SetForeColor(image.GetForeColor());
  full->SetBackColor(image.GetBackColor());
  imgops::ConvertDepthInfo info;
  info.height = image.GetHeight();
  info.width = image.GetWidth();
  info.bitsPerPixel = bits;
  info.foreColor = image.GetForeColor();
  imgops::SetNeutralAdjustments(info);
  info.palette = palette.data();
  info.paletteEntries = bits == 8 ? 256 : 2;
  imgops::C24BppColor converter;
  Require(converter.Init(&info));
  plat::CProgressBar bar(Text(1567), 100, image.GetHeight(), false);
  Require(CopyLines(image, *full, bar, [&](BYTE* out, const BYTE* in) {
    converter.ConvertLine(out, in);
    return out;
  }));
  m_pImage = std::move(full);
  return m_pImage->EndAccess(1);
}

// Runs the finishing chain on a page. TRUE leaves the result in m_pImage; FALSE means the page and
// the chain's working objects are gone. A zero process takes that way at once, so this is also how
// a page is dropped.
BOOL CScanEngine::PostProcess(BOOL process) {
  const CScanSettings& s = m_settings;
  auto discard = [&]() {
    m_pSkewDetector.reset();
    m_pKeystone.reset();
    if (m_pWorkImage) m_pWorkImage->EndAccess(0);
    m_pWorkImage.reset();
    if (m_pImage) m_pImage->EndAccess(0);
    m_pImage.reset();
    m_pPaletteBuilder.reset();
    m_pColorConverter.reset();
    return FALSE;
  };
  if (!process || !m_pImage) return discard();
  try {
    int result = 0;
    if (m_pSkewDetector && m_pWorkImage) result = CorrectSkew();
    else if (m_bKeystone && (m_pKeystone || m_pWorkImage)) result = CorrectKeystone();
    else result = m_pImage->EndAccess(1);
    if (!result) return discard();
    // The results of these two need no check: ReplaceImage throws when a resize gives no image.
    if (s.m_nScanPaperSize != 0) FitToPaperSize();
    ResampleToResolution();
    // Reduction follows the size steps: ResizeBilinear mixes neighbouring pixel values, which
    // suits 24-bit colours but would blend palette indexes into unrelated colours.
    if (m_pPaletteBuilder) Require(ReduceColours());
    // The colour change needs the reduced palette page of output 4, and full colour comes last
    // because it gives up the palette.
    if (s.m_bColorModify && s.m_nOutput >= 3 && s.m_nOutput <= 6) Require(ChangeColours());
    if (s.m_bSaveFullColor && s.m_nOutput != 5) Require(ConvertToFullColour());
    return TRUE;
  } catch (const StepFailed&) {
  } catch (const std::bad_alloc&) {
  } catch (const img::CNotSupportedException&) {
  }
  return discard();
}

}  // namespace scan
