/*
 * Cuts a frame of fixed pixel size out of a page image and pads whatever lies outside the image.
 * Init sets resolution and fill and clears the frame, so it must come before SetFrame or
 * SetPaperSize. CropWithProgress takes the image size afresh from each source, and RunCrop clips
 * the frame against it. A frame wholly inside is a plain crop; otherwise a filled image is made
 * and the clipped part pasted into it.
 */
#include "frame/CropFrame.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "image/Dib.h"
#include "platform/core/StringTable.h"

namespace kelda {

// Indexed by command id minus kFirstPaperId, so the order must follow the ids: 33234 gives entry
// 8, the 297 x 210 sheet. Inserting a row shifts every later paper.
const CCropFrame::PaperSize CCropFrame::kPapers[kPaperCount] = {
    // A0 and A1 carrier sheets, landscape and portrait.
    {1250, 896}, {896, 1250}, {860, 596}, {596, 860},
    // JIS A0-A4 and B0-B4 landscape.
    {1189, 841}, {841, 594}, {594, 420}, {420, 297}, {297, 210},
    {1456, 1030}, {1030, 728}, {728, 515}, {515, 364}, {364, 257},
    // JIS A0-A4 and B0-B4 portrait.
    {841, 1189}, {594, 841}, {420, 594}, {297, 420}, {210, 297},
    {1030, 1456}, {728, 1030}, {515, 728}, {364, 515}, {257, 364},
    // ANSI E, D, C, B, A landscape, then portrait.
    {1117.6, 863.6}, {863.6, 558.8}, {558.8, 431.8}, {431.8, 279.4}, {279.4, 215.9},
    {863.6, 1117.6}, {558.8, 863.6}, {431.8, 558.8}, {279.4, 431.8}, {215.9, 279.4},
    // ARCH E1, E, D, C, B, A landscape, then portrait.
    {1066.8, 762}, {1219.2, 914.4}, {914.4, 609.6}, {609.6, 457.2}, {457.2, 304.8}, {304.8, 228.6},
    {762, 1066.8}, {914.4, 1219.2}, {609.6, 914.4}, {457.2, 609.6}, {304.8, 457.2}, {228.6, 304.8},
    // DIN A0-A4 landscape, then portrait.
    {1230, 880}, {880, 625}, {625, 450}, {450, 330}, {330, 240},
    {880, 1230}, {625, 880}, {450, 625}, {330, 450}, {240, 330},
};

void CCropFrame::Init(int resolution, int fillValue) {
  resolution_ = resolution;
  fillValue_ = fillValue;
  imageWidth_ = imageHeight_ = 0;
  frameWidth_ = frameHeight_ = 0;
  centreX_ = centreY_ = 0;
}

void CCropFrame::SetFrame(POINT centre, int width, int height) {
  centreX_ = centre.x;
  centreY_ = centre.y;
  frameWidth_ = width;
  frameHeight_ = height;
}

// At resolution 400, 210 mm is 3307.08 and gives 3307.
int CCropFrame::MmToPixels(double mm) const { return static_cast<int>(resolution_ * mm / 25.4); }

// Only the size is final here: with the centre left at (0, 0), half the frame lies left of and
// above the image.
BOOL CCropFrame::SetPaperSize(int commandId) {
  if (commandId < kFirstPaperId || commandId > kLastPaperId) return FALSE;
  const PaperSize& paper = kPapers[commandId - kFirstPaperId];
  SetFrame(POINT{0, 0}, MmToPixels(paper.widthMm), MmToPixels(paper.heightMm));
  return TRUE;
}

std::unique_ptr<img::CDib> CCropFrame::CropWithProgress(img::CDib& source) {
  imageWidth_ = source.GetWidth();
  imageHeight_ = source.GetHeight();
  plat::CProgressBar bar(std::string(plat::LoadText(kProgressLabelId)), 100, frameHeight_, false);
  return RunCrop(source, bar);
}

std::unique_ptr<img::CDib> CCropFrame::RunCrop(img::CDib& source, plat::CProgressBar& bar) {
  // Right and bottom are derived from left and top, so an odd size keeps its full extent: width
  // 101 centred on 50 spans 0 to 101.
  const int left0 = centreX_ - frameWidth_ / 2;
  const int top0 = centreY_ - frameHeight_ / 2;
  RECT r{left0, top0, left0 + frameWidth_, top0 + frameHeight_};
  bool padded = false;
  if (r.right > imageWidth_) r.right = imageWidth_, padded = true;
  if (r.bottom > imageHeight_) r.bottom = imageHeight_, padded = true;
  if (r.left < 0) r.left = 0, padded = true;
  if (r.top < 0) r.top = 0, padded = true;
  // Clamping leaves a frame that lies wholly outside recognisable: past the right edge its left
  // still exceeds the image width, and before the left edge its right is still negative.
  if (r.left > imageWidth_ || r.top > imageHeight_ || r.right < 0 || r.bottom < 0) return nullptr;

  try {
    if (!padded) {
      bar.SetStep(1);
      return source.Crop(r, &bar);
    }
    // Fill steps once per frame row; the clipped height is counted twice more, for Crop and Paste,
    // which share the bar.
    bar.SetRange(0, frameHeight_ + 2 * (r.bottom - r.top), 1);
    std::unique_ptr<img::CDib> copy = source.Crop(r, &bar);
    if (!copy) return nullptr;
    std::unique_ptr<img::CDib> framed =
        copy->CreateCompatible(frameWidth_, frameHeight_, 0, copy->IsNegative(), copy->IsMirrored(), 0);
    if (!framed) return nullptr;
    if (!Fill(*framed, bar)) {
      framed->EndAccess(0);
      return nullptr;
    }
    framed->EndAccess(1);
    // Only a side cut at zero needs an offset, which equals minus left0 or top0. Width 1000
    // centred on 300 starts at -200, so the copy goes to x = 200.
    const POINT at{left0 < 0 ? frameWidth_ / 2 - centreX_ : 0, top0 < 0 ? frameHeight_ / 2 - centreY_ : 0};
    if (!framed->Paste(at, *copy, &bar, 0)) return nullptr;
    return framed;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Builds one row for the target's bit depth and writes it frameHeight_ times.
bool CCropFrame::Fill(img::CDib& target, plat::CProgressBar& bar) const {
  std::vector<BYTE> row(static_cast<size_t>(target.GetLineStride()), 0);
  switch (target.GetBitCount()) {
    case 1:
      std::fill(row.begin(), row.end(), BYTE(fillValue_ ? 0xFF : 0x00));
      break;
    // Two pixels share a byte, so the index goes into both halves: 5 becomes 0x55. This depth uses
    // the image's background colour, not fillValue_; a negative index gives 0xFF.
    case 4: {
      const int index = target.ColorToValue(target.GetBackColor());
      std::fill(row.begin(), row.end(), index < 0 ? BYTE(0xFF) : BYTE((index & 0x0F) << 4 | (index & 0x0F)));
      break;
    }
    case 8:
      std::fill(row.begin(), row.end(), BYTE(fillValue_ & 0xFF));
      break;
    // Three bytes per pixel in blue, green, red order; stride bytes beyond the last pixel stay
    // zero.
    default: {
      const COLORREF color = target.ValueToColor(fillValue_);
      for (int x = 0; x < frameWidth_; ++x) {
        row[3 * size_t(x)] = GetBValue(color);
        row[3 * size_t(x) + 1] = GetGValue(color);
        row[3 * size_t(x) + 2] = GetRValue(color);
      }
      break;
    }
  }
  bar.SetStep(1);
  for (int y = 0; y < frameHeight_; ++y) {
    if (target.WriteLines(row.data(), 1) != 1) return false;
    bar.StepIt();
  }
  return true;
}

}  // namespace kelda
