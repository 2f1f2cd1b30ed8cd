/*
 * Recolours images from a list of colour-change entries, pixel by pixel for 24-bit rows and
 * through a 256-entry index table for 8-bit ones. For 8-bit images Setup does all the matching: it
 * loads the palette, decides where each index goes and, except when the palette must stay,
 * compacts it, which leaves ProcessRow a plain lookup. RunColorOperation needs an engine already
 * set up for the same source, because it creates the result with the engine's palette before the
 * first row is processed.
 */
#include "imageops/image/ColorOperate.h"

#include <cstring>
#include <vector>

#include "image/Dib.h"
#include "platform/core/ProgressBar.h"

namespace imgops {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

// The fourth byte takes part, so two entries of equal colour can still differ here; CompactPalette
// later merges them by colour alone.
bool SameBytes(const RGBQUAD& a, const RGBQUAD& b) { return std::memcmp(&a, &b, sizeof(RGBQUAD)) == 0; }

}  // namespace

CColorOperate::~CColorOperate() = default;

BOOL CColorOperate::SetupWithColor(const CColorModifyDataArray& list, img::CDib* image, COLORREF replacement) {
  // Setup is virtual, so the derived class's version runs. The 8-bit delete and extract classes
  // override this method instead, because they can make a palette slot for a replacement the image
  // does not have.
  return Setup(list, image, image->ColorToValue(replacement));
}

BOOL CColorOperate::Setup(const CColorModifyDataArray&, img::CDib* image, int) {
  lineBytes = image->GetLineBytes();
  lineStride = image->GetLineStride();
  return TRUE;
}

int CColorOperate::FirstMatch(const CColorModifyDataArray& list, COLORREF color) {
  for (int64_t i = 0; i < list.GetSize(); ++i)
    if (img::CDib::CompareColorTolerance(color, list[i].crBefore, list[i].nRange) >= 0) return int(i);
  return -1;
}

int CColorOperate::BestMatch(const CColorModifyDataArray& list, COLORREF color) {
  int best = -1, bestDistance = 0;
  for (int64_t i = 0; i < list.GetSize(); ++i) {
    const int d = img::CDib::CompareColorTolerance(color, list[i].crBefore, list[i].nRange);
    // A negative distance means no match. The strict comparison leaves a tie with the earlier
    // entry: distances 5, 3, 3 choose index 1.
    if (d >= 0 && (best < 0 || d < bestDistance)) best = int(i), bestDistance = d;
  }
  return best;
}

// ---- 24-bit ----

BOOL CColorOperate24Bpp::Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue) {
  CColorOperate::Setup(list, image, replacementValue);
  // ProcessRow works from this copy of the entries, so later changes to the caller's list have no
  // effect.
  list_ = list;
  PutColor(replacement, image->ValueToColor(replacementValue));
  width = image->GetWidth();
  return TRUE;
}

// The value has blue in its low byte, the reverse of a COLORREF, so 0x0000FF is blue here. The
// count must be 1: with 0 ProcessRow would run over a whole row's width, far past this three-byte
// buffer.
int CColorOperate24Bpp::MapValue(int value) {
  BYTE pixel[3] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16)};
  ProcessRow(pixel, 1);
  return pixel[0] | pixel[1] << 8 | pixel[2] << 16;
}

void CColorOperate24Bpp::PutReplacement(BYTE* pixel) const { std::memcpy(pixel, replacement, 3); }

void CColorOperate24Bpp::PutColor(BYTE* pixel, COLORREF color) {
  pixel[0] = GetBValue(color);
  pixel[1] = GetGValue(color);
  pixel[2] = GetRValue(color);
}

COLORREF CColorOperate24Bpp::ColorAt(const BYTE* pixel) { return RGB(pixel[2], pixel[1], pixel[0]); }

BOOL CColorOperate24BppDelete::ProcessRow(BYTE* row, int count) {
  const int pixels = Pixels(count);
  for (int x = 0; x < pixels; ++x, row += 3)
    if (FirstMatch(list_, ColorAt(row)) >= 0) PutReplacement(row);
  return TRUE;
}

BOOL CColorOperate24BppExtract::ProcessRow(BYTE* row, int count) {
  const int pixels = Pixels(count);
  for (int x = 0; x < pixels; ++x, row += 3) {
    const int e = BestMatch(list_, ColorAt(row));
    // A matching pixel keeps its exact source colour unless useDestination is set.
    if (e < 0)
      PutReplacement(row);
    else if (useDestination)
      PutColor(row, list_[e].crAfter);
  }
  return TRUE;
}

BOOL CColorOperate24BppModify::ProcessRow(BYTE* row, int count) {
  const int pixels = Pixels(count);
  for (int x = 0; x < pixels; ++x, row += 3) {
    const int e = BestMatch(list_, ColorAt(row));
    if (e >= 0) PutColor(row, list_[e].crAfter);
  }
  return TRUE;
}

// ---- 8-bit ----

CColorOperate8Bpp::CColorOperate8Bpp() {
  for (int i = 0; i < 256; ++i) indexMap[i] = i;
}

BOOL CColorOperate8Bpp::ProcessRow(BYTE* row, int count) {
  const int pixels = count > 0 ? count : lineBytes;
  for (int x = 0; x < pixels; ++x) row[x] = BYTE(indexMap[row[x]]);
  return TRUE;
}

// Every derived Setup starts here. The identity map means that indices it does not touch stay as
// they are, and that nothing remains from an earlier setup.
void CColorOperate8Bpp::BeginSetup(img::CDib* image) {
  CColorOperate::Setup(CColorModifyDataArray(), image, 0);
  // Every entry is tested, but the image fills only its own count.
  for (RGBQUAD& entry : newPalette) entry = RGBQUAD{255, 255, 255, 0};
  imageColors_ = image->GetPalette(newPalette);
  for (int i = 0; i < 256; ++i) indexMap[i] = i;
}

COLORREF CColorOperate8Bpp::EntryColor(int i) const {
  return RGB(newPalette[i].rgbRed, newPalette[i].rgbGreen, newPalette[i].rgbBlue);
}

void CColorOperate8Bpp::SetEntryColor(int i, COLORREF color) {
  newPalette[i].rgbRed = GetRValue(color);
  newPalette[i].rgbGreen = GetGValue(color);
  newPalette[i].rgbBlue = GetBValue(color);
}

int CColorOperate8Bpp::FindColor(COLORREF color) const {
  // Only the image's own entries are searched, so the white filler past its count is not taken for
  // a colour the image has.
  for (int i = 0; i < imageColors_ && i < 256; ++i)
    if (EntryColor(i) == color) return i;
  return -1;
}

// Leaves each colour once at the front of the palette and redirects the map to match. Every slot
// first takes the colour its index maps to, read from a copy because earlier slots are already
// overwritten. Each slot then joins an equal colour before it or moves to position n. With colours
// A, B, A, C, white filler behind them and an identity map, the palette becomes A, B, C, white,
// the map starts 0, 1, 0, 2, and 4 is returned: the filler counts as a colour.
int CColorOperate8Bpp::CompactPalette() {
  RGBQUAD before[256];
  std::memcpy(before, newPalette, sizeof before);
  for (int m = 0; m < 256; ++m) {
    const RGBQUAD& from = before[indexMap[m]];
    newPalette[m].rgbBlue = from.rgbBlue;
    newPalette[m].rgbGreen = from.rgbGreen;
    newPalette[m].rgbRed = from.rgbRed;
  }
  int n = 1;
  for (int k = 1; k < 256; ++k) {
    int j = 0;
    while (j < n && EntryColor(j) != EntryColor(k)) ++j;
    if (j == n) {
      SetEntryColor(n, EntryColor(k));
      ++n;
    }
    // Starting at j is enough: a slot mapped to k shows k's colour, and j is the first place of
    // that colour. As j is never above k, an index redirected here is not picked up again by a
    // later k.
    for (int m = j; m < 256; ++m)
      if (indexMap[m] == k) indexMap[m] = j;
  }
  for (int i = n; i < 256; ++i) SetEntryColor(i, kWhite);
  return n;
}

BOOL CColorOperate8BppDelete::Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue) {
  BeginSetup(image);
  for (int i = 0; i < 256; ++i)
    if (FirstMatch(list, EntryColor(i)) >= 0) indexMap[i] = replacementValue & 0xFF;
  paletteCount = CompactPalette();
  return TRUE;
}

BOOL CColorOperate8BppDelete::SetupWithColor(const CColorModifyDataArray& list, img::CDib* image,
                                             COLORREF replacement) {
  BeginSetup(image);
  int r = FindColor(replacement);
  for (int i = 0; i < 256; ++i) {
    if (FirstMatch(list, EntryColor(i)) < 0) continue;
    // The palette lacks the replacement, so the first matching entry is recoloured and becomes the
    // target for itself and all later matches. No spare slot is needed.
    if (r < 0) {
      SetEntryColor(i, replacement);
      r = i;
    }
    indexMap[i] = r;
  }
  paletteCount = CompactPalette();
  return TRUE;
}

void CColorOperate8BppExtract::Extract(const CColorModifyDataArray& list, COLORREF replacement, bool mergeMatched) {
  bool matched[256] = {}, merged[256] = {};
  for (int i = 0; i < 256; ++i) {
    const int e = BestMatch(list, EntryColor(i));
    if (e < 0) continue;
    matched[i] = true;
    if (useDestination) SetEntryColor(i, list[e].crAfter);
  }
  // Searched after the recolouring, so a destination colour equal to the replacement can serve as
  // its slot.
  int r = FindColor(replacement);
  for (int i = 0; i < 256; ++i) {
    if (!matched[i]) {
      if (r < 0) {
        SetEntryColor(i, replacement);
        r = i;
      }
      indexMap[i] = r;
      continue;
    }
    if (merged[i]) continue;
    indexMap[i] = i;
    if (!mergeMatched) continue;
    for (int j = i + 1; j < 256; ++j)
      if (!merged[j] && SameBytes(newPalette[j], newPalette[i])) merged[j] = true, indexMap[j] = i;
  }
  paletteCount = CompactPalette();
}

BOOL CColorOperate8BppExtract::SetupWithColor(const CColorModifyDataArray& list, img::CDib* image,
                                              COLORREF replacement) {
  BeginSetup(image);
  Extract(list, replacement, true);
  return TRUE;
}

BOOL CColorOperate8BppExtract::Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue) {
  BeginSetup(image);
  // The index becomes a colour before Extract recolours entries, which could change what that
  // index stands for.
  Extract(list, EntryColor(replacementValue & 0xFF), false);
  return TRUE;
}

BOOL CColorOperate8BppModify::Setup(const CColorModifyDataArray& list, img::CDib* image, int) {
  BeginSetup(image);
  for (int i = 0; i < 256; ++i) {
    const int e = BestMatch(list, EntryColor(i));
    if (e >= 0) SetEntryColor(i, list[e].crAfter);
  }
  bool merged[256] = {};
  for (int i = 0; i < 256; ++i) {
    if (merged[i]) continue;
    indexMap[i] = i;
    for (int j = i + 1; j < 256; ++j)
      if (!merged[j] && SameBytes(newPalette[j], newPalette[i])) merged[j] = true, indexMap[j] = i;
  }
  paletteCount = CompactPalette();
  return TRUE;
}

// Changes only the map. With useDestination a match goes to the image's index for crAfter; with
// neither flag it goes to the replacement; with mapUnmatched alone it stays put. Whenever
// mapUnmatched is set, the indices without a match go to the replacement.
BOOL CColorOperate8BppCngIndex::Setup(const CColorModifyDataArray& list, img::CDib* image, int replacementValue) {
  BeginSetup(image);
  for (int i = 0; i < 256; ++i) {
    const int e = BestMatch(list, EntryColor(i));
    if (e >= 0) {
      if (useDestination)
        indexMap[i] = image->ColorToValue(list[e].crAfter) & 0xFF;
      else if (!mapUnmatched)
        indexMap[i] = replacementValue & 0xFF;
    } else if (mapUnmatched) {
      indexMap[i] = replacementValue & 0xFF;
    }
  }
  return TRUE;
}

std::unique_ptr<img::CDib> RunColorOperation(img::CDib& source, CColorOperate& engine, plat::CProgressBar* progress) {
  std::vector<BYTE> row(size_t(source.GetLineStride()));
  std::unique_ptr<img::CDib> result = source.NewSameKind();
  if (!result || !result->Create(source.GetWidth(), source.GetHeight(), engine.GetNewPalette(), 0, 0, 0,
                                 source.GetReductionMode(), 0, 0))
    return nullptr;
  result->SetBackColor(source.GetBackColor());
  if (!source.BeginAccess(0, 0)) return nullptr;
  bool ok = true;
  for (int y = 0; ok && y < source.GetHeight(); ++y) {
    // The chain stops at the first step that fails, and the loop ends with it; the source's read
    // is still ended below before null is returned.
    ok = source.ReadLines(row.data(), 1) == 1 && engine.ProcessRow(row.data(), 0) &&
         result->WriteLines(row.data(), 1) == 1;
    if (progress) progress->StepIt();
  }
  source.EndAccess(1);
  if (!ok || !result->EndAccess(1)) return nullptr;
  return result;
}

}  // namespace imgops
