// The filters the scanned lines pass on their way to the page: the moire filter on the raw
// colour lines, speck removal and the unsharp mask, the per-line converter to the output format,
// the palette statistics, and the bilevel speck removal and keystone correction just before the
// lines are passed on.

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "imageops/ConvertColorDepth.h"
#include "imageops/DecPaletteTreePalHue.h"
#include "imageops/DespeckleEx.h"
#include "imageops/DespeckleEx8Bpp.h"
#include "imageops/256ColorTo256Color.h"
#include "imageops/FullColorTo256Color.h"
#include "imageops/FullColorTo256ErrorDiff.h"
#include "imageops/GrayFilter.h"
#include "imageops/MoireFilter.h"
#include "imageops/UnsharpMask.h"
#include "imageops/image/4PCorrect.h"
#include "scan/ScanEngine.h"
#include "scan/ScanRules.h"

namespace scan {

// Prepares keystone and moire correction. The old objects go first, so a FALSE leaves none of an
// earlier run behind. m_bKeystone is set even where no corrector is built here; CreateScanImages
// reads that pair as a request to correct after the scan.
BOOL CScanEngine::CreateStartFilters() {
  const CScanSettings& s = m_settings;
  m_pKeystone.reset();
  m_pMoire.reset();
  m_pKeystoneBuf.clear();
  m_pMoireBuf.clear();
  const size_t bandBytes = static_cast<size_t>(kMaxBand) * m_nScanBytesPerLine;
  try {
    // Keystone: only a corner set that spans an area is corrected.
    m_bKeystone = 0;
    const int L = s.m_nTrapezoidLeftLength, R = s.m_nTrapezoidRightLength, W = s.m_nTrapezoidWidth;
    if (L && R && W && L != R) {
      // The lengths are hundredths of a millimetre, 2540 to the inch: 21000 at 300 dpi is 21000 *
      // 300 / 2540 = 2480 pixels. The product is taken in 64 bits so that it cannot overflow.
      auto px = [&](int v) { return int64_t{v} * m_nDeviceDpi / 2540; };
      const int64_t shortSide =
          KeystoneShortSideLines(m_nLines, m_nWidthPixels, px(std::max(L, R)), px(std::min(L, R)), px(W));
      m_bKeystone = shortSide >= 0;
      if (m_bKeystone && ImageBits(s) == 1) {
        // Bilevel pages are corrected while they stream: the longer side spans every line.
        auto keystone = std::make_unique<imgops::C4PCorrect>();
        // With 3000 lines, a short side of 2800 and L > R, the lower left corner lies at y 3000
        // and the lower right one at 2800; with R the longer they change places.
        const int leftExtent = L > R ? m_nLines : static_cast<int>(shortSide);
        const int rightExtent = L > R ? static_cast<int>(shortSide) : m_nLines;
        keystone->corners[0] = POINT{0, 0};
        keystone->corners[1] = POINT{m_nWidthPixels, 0};
        keystone->corners[2] = POINT{m_nWidthPixels, rightExtent};
        keystone->corners[3] = POINT{0, leftExtent};
        keystone->targetRect = RECT{0, 0, m_nWidthPixels, m_nLines};
        keystone->interpolate = 0;
        if (!keystone->SetUp(m_nLines, m_nWidthPixels)) return FALSE;
        // m_pKeystoneBuf is allocated for kMaxBand lines, so this cap and that size have to change
        // together.
        keystone->maxRowsPerCall = kMaxBand;
        keystone->srcRowBytes = keystone->destStride = m_nOutBytesPerLine;
        m_pKeystoneBuf.assign(bandBytes, 0);
        m_pKeystone = std::move(keystone);
      }
    }
    if (ScannerBits(s) == 24 && s.m_nColorMoireRadius != 0) {
      auto moire = std::make_unique<imgops::CMoireFilter>();
      if (!moire->Init(m_nWidthPixels, m_nLines, m_nScanBytesPerLine, s.m_nColorMoireRadius,
                       s.m_nColorMoireThreshold))
        return FALSE;
      m_pMoireBuf.assign(bandBytes, 0);
      m_pMoire = std::move(moire);
    }
    return TRUE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

// Finishes with the converter, so a converter that cannot be made fails the page filters too. For
// output 6 CreatePaletteMapper has to have run before.
BOOL CScanEngine::CreatePageFilters() {
  const CScanSettings& s = m_settings;
  const int output = s.m_nOutput;
  m_pDespeckle.reset();
  m_pUnsharp.reset();
  try {
    // Any one of the three switches turns speck removal on; the output, not the switch, then
    // decides which filter and which size setting apply.
    if (s.m_bAutoDespeckle || s.m_bGrayAutoDespeckle || s.m_bColorAutoDespeckle) {
      int size = s.m_nColorAutoDespeckleSize;
      if (output <= 1) {
        m_pDespeckle = std::make_unique<imgops::CDespeckleEx>();
        size = s.m_nAutoDespeckleSize;
      } else if (output == 2) {
        m_pDespeckle = std::make_unique<imgops::CDespeckleEx8Bpp>();
        size = s.m_nGrayAutoDespeckleSize;
      } else if (output == 3 && s.m_nReductionMethod != 1) {
        m_pDespeckle = std::make_unique<imgops::CDespeckleEx8Bpp>();
      } else {
        m_pDespeckle = std::make_unique<imgops::CDespeckleEx24Bpp>();
      }
      if (!m_pDespeckle->Init(m_nWidthPixels, m_nScanBytesPerLine, size, 0, 1)) return FALSE;
    }
    if (output == 2 && s.m_bGrayEdgeSharpening) {
      m_pUnsharp = std::make_unique<imgops::CUnsharpMask8BppCalc>();
    } else if (s.m_bColorEdgeSharpening && ((output == 3 && s.m_nReductionMethod == 1) || output >= 4)) {
      m_pUnsharp = std::make_unique<imgops::CUnsharpMask24BppCalc>();
    }
    if (m_pUnsharp && !m_pUnsharp->Init(m_nWidthPixels, ScanRun() ? m_nLines : m_nLines + 1, m_nScanBytesPerLine))
      return FALSE;
    return CreateConverter();
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

// Outputs up to 1 succeed with a null converter, which FilterBlock tests for. The member is set
// after InitConverter has accepted the settings, so a failure leaves it null.
BOOL CScanEngine::CreateConverter() {
  const CScanSettings& s = m_settings;
  const int output = s.m_nOutput;
  m_pColorConverter.reset();
  if (output <= 1) return TRUE;
  std::unique_ptr<imgops::CConvertDepth> converter;
  if (output == 2) {
    converter = std::make_unique<imgops::CGrayFilter>();
  } else if (output == 3 && s.m_nReductionMethod == 0) {
    // The scanner's own palette rows: each index goes to the entry nearest its adjusted colour.
    converter = std::make_unique<imgops::C256ColorTo256Color>();
  } else if (output == 4 || output == 5) {
    converter = std::make_unique<imgops::CConvertColorDepth>();
  } else {
    std::unique_ptr<imgops::CFullColorTo256Color> reduce;
    if (s.m_nReductionMethod == 1) reduce = std::make_unique<imgops::CFullColorTo256ErrorDiff>();
    else reduce = std::make_unique<imgops::CFullColorTo256Color>();
    if (output == 6) {
      // The mapper is moved into the converter and paletteMapper_ is null afterwards: another
      // converter for output 6 needs CreatePaletteMapper again.
      if (!paletteMapper_) return FALSE;
      reduce->SetConvertIndex(std::move(paletteMapper_));
    }
    converter = std::move(reduce);
  }
  if (!InitConverter(*converter)) return FALSE;
  m_pColorConverter = std::move(converter);
  return TRUE;
}

// Takes the adjustments from the settings afresh at each call, because FilterBlock calls it again
// on a converter in use when an adjustment has changed.
BOOL CScanEngine::InitConverter(imgops::CConvertDepth& converter) {
  const CScanSettings& s = m_settings;
  const int output = s.m_nOutput;
  imgops::ConvertDepthInfo info;
  info.height = m_nLines;
  info.width = m_nWidthPixels;
  info.palette = m_pPalette.empty() ? nullptr : m_pPalette.data();
  if (output == 2) {
    info.bitsPerPixel = 8;
    info.paletteEntries = 256;
    for (int c = 0; c < 3; ++c) {
      info.brightness[c] = s.m_nGrayBrightness;
      info.contrast[c] = s.m_nGrayContrast;
      info.gamma[c] = s.m_nGrayGamma;
    }
    info.whiteLevel = s.m_nGrayWhiteLevel;
    info.blackLevel = s.m_nGrayBlackLevel;
    return converter.Init(&info);
  }
  info.bitsPerPixel = output == 4 || output == 5 ? 24 : 8;
  for (int c = 0; c < 3; ++c) {
    info.brightness[c] = s.m_anColorBrightness[c];
    info.contrast[c] = s.m_anColorContrast[c];
    info.gamma[c] = s.m_anColorGamma[c];
    info.whiteThreshold[c] = s.m_anWhitePoint[c];
    info.blackThreshold[c] = s.m_anBlackPoint[c];
  }
  info.nearWhiteLevel = s.m_nColorFoldReduceThreshold;
  info.nearWhiteSpread = s.m_nColorFoldReduceStrength;
  info.paletteEntries = output == 3 || output == 6 ? 256 : s.m_nColorNumber;
  return converter.Init(&info);
}

// Outputs other than 6 return TRUE without a mapper, so TRUE alone does not mean there is one.
BOOL CScanEngine::CreatePaletteMapper() {
  paletteMapper_.reset();
  if (m_settings.m_nOutput != 6) return TRUE;
  try {
    // The palette file's colours are analysed once, before the scanner starts: the analysis takes
    // long and the scanner must not wait for its first read.
    imgops::CDecPaletteTreePalHue builder;
    if (m_pPalette.size() != 256 ||
        !builder.BeginWithPalette(m_nLines, m_nWidthPixels, m_nScanBytesPerLine, 256, m_pPalette.data()) ||
        !builder.Build(true))
      return FALSE;
    paletteMapper_ = builder.CreateConvertIndex();
    return paletteMapper_ != nullptr;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

// Changes both arguments: count becomes the lines that came out, which may differ from those read
// because the filter holds some back, and the end of the image may be postponed. A prescan or a
// run without the filter leaves both alone.
BOOL CScanEngine::FilterMoire(int* count, int* result) {
  if (!m_pMoire || m_bPrescan) return TRUE;
  const size_t stride = static_cast<size_t>(m_nScanBytesPerLine);
  int produced = 0;
  if (*count > 0) produced = m_pMoire->Process(m_pScanBuf.data(), m_pMoireBuf.data(), *count);
  if (*result == NK_ERR_END_OF_IMAGE) {
    // The lines the filter still holds come out before the end is taken; the next read ends again.
    const int room = kMaxBand - produced;
    const int drained = room > 0 ? m_pMoire->Process(nullptr, m_pMoireBuf.data() + produced * stride, room) : 0;
    produced += drained;
    // NK_OK lets these lines travel as a normal band; a band already full is treated alike, with
    // nothing drained yet. Once a read ends and no line is drained, the end stands.
    if (drained > 0 || (room <= 0 && produced > 0)) *result = NK_OK;
  }
  if (produced < 0) {
    nk_.NKScanStop();
    FinishScan(10);
    return FALSE;
  }
  std::memcpy(m_pScanBuf.data(), m_pMoireBuf.data(), static_cast<size_t>(produced) * stride);
  *count = produced;
  return TRUE;
}

// Filters the block in place and returns the lines now ready, or a negative value on failure. The
// stride depends on the caller: FilterBlock passes scanner lines, PassOn output lines.
int CScanEngine::Despeckle(int count, int stride, bool flush) {
  BYTE* lines = m_pScanBuf.data();
  const int room = static_cast<int>(m_pScanBuf.size() / static_cast<size_t>(stride));
  int n = count > 0 ? m_pDespeckle->ProcessLines(lines, count, 0) : 0;
  // The last lines of the page are held in the speck window until it is flushed.
  if (n >= 0 && flush) {
    const int held = m_pDespeckle->ProcessLines(lines + static_cast<int64_t>(n) * stride, room - n, 1);
    n = held < 0 ? held : n + held;
  }
  return n;
}

// The order matters: specks and sharpening see the scanner's values, then the conversion rewrites
// the lines in place and the palette statistics see adjusted colours. Returns the line count, or
// -1 without stopping the scan itself. Bilevel lines keep their specks until PassOn.
int CScanEngine::FilterBlock(int count, bool flush) {
  const int stride = m_nScanBytesPerLine;
  const int room = static_cast<int>(m_pScanBuf.size() / static_cast<size_t>(stride));
  BYTE* lines = m_pScanBuf.data();
  if (m_pDespeckle && ScannerBits(m_settings) != 1) {
    count = Despeckle(count, stride, flush);
    if (count < 0) return -1;
  }
  if (m_pUnsharp && count > 0) {
    count = m_pUnsharp->Run(lines, count, room);
    if (count < 0) return -1;
  }
  // Adjustments changed on the filter page during a prescan apply from this block on.
  if (m_pColorConverter && m_bPrescan && m_settings.m_bAdjustChanged) {
    // The flag is cleared after a successful setup, so one change costs one new setup.
    if (!InitConverter(*m_pColorConverter)) return -1;
    m_settings.m_bAdjustChanged = 0;
  }
  if (m_pColorConverter)
    for (int i = 0; i < count; ++i)
      m_pColorConverter->ConvertLine(lines + static_cast<int64_t>(i) * m_nOutBytesPerLine,
                                     lines + static_cast<int64_t>(i) * stride);
  // This steps by the scanner's stride, so it relies on the converted lines having kept that
  // stride.
  if (!m_bPrescan && m_pPaletteBuilder && count > 0)
    for (int i = 0; i < count; ++i)
      if (!m_pPaletteBuilder->AddLines(lines + static_cast<int64_t>(i) * stride, 1)) return -1;
  return count;
}

// Returns FALSE after a failed filter, with the scan already stopped and finished, or when
// OutputLines refuses the lines.
BOOL CScanEngine::PassOn(int count, bool last) {
  const int stride = m_nOutBytesPerLine;
  BYTE* lines = m_pScanBuf.data();
  if (m_pDespeckle && ScannerBits(m_settings) == 1) {
    count = Despeckle(count, stride, last);
    if (count < 0) {
      nk_.NKScanStop();
      FinishScan(10);
      return FALSE;
    }
  }
  // Counts the lines that leave speck removal, not those read, and runs down on a backward scan.
  m_nReadLine += m_settings.m_bForwardScan ? count : -count;
  if (!m_pKeystone || !ScanRun()) return count > 0 ? OutputLines(lines, count) : TRUE;
  // The corrector takes the block and gives its finished rows, a buffer at a time; at the end
  // of the page it gives the rest.
  const bool flush = last || m_nReadLine >= m_nLines;
  const BYTE* in = lines;
  int left = count;
  // A non-zero full asks for another round. If 40 of 64 rows were consumed, that round starts at
  // row 40 with 24 left; it also happens with left at 0 while finished rows are still waiting.
  for (;;) {
    int full = 0;
    const int out = m_pKeystone->ProcessLines(in, m_pKeystoneBuf.data(), left, &full, flush);
    if (out < 0) {
      nk_.NKScanStop();
      FinishScan(10);
      return FALSE;
    }
    in += static_cast<int64_t>(m_pKeystone->RowsConsumed()) * stride;
    left -= m_pKeystone->RowsConsumed();
    if (out > 0 && !OutputLines(m_pKeystoneBuf.data(), out)) return FALSE;
    if (!full) return TRUE;
  }
}

// clear() alone keeps the memory, hence shrink_to_fit. The keystone and moire objects themselves
// stay; CreateStartFilters drops both at its next call.
void CScanEngine::FreeLineFilters() {
  m_pKeystoneBuf.clear();
  m_pKeystoneBuf.shrink_to_fit();
  m_pMoireBuf.clear();
  m_pMoireBuf.shrink_to_fit();
  m_pDespeckle.reset();
  m_pUnsharp.reset();
  m_pColorConverter.reset();
  paletteMapper_.reset();
}

}  // namespace scan
