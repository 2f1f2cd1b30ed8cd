#pragma once
// A frame of paper size, given by its size in pixels and its centre in image coordinates, that
// cuts a page image to exactly that size: what lies beyond the image is padded with the fill
// value. Holds the table of the built-in paper sizes of the crop commands.

#include <memory>

#include "platform/core/ProgressBar.h"
#include "platform/core/Types.h"

namespace img {
class CDib;
}

namespace kelda {

class CCropFrame {
 public:
  static constexpr int kFirstPaperId = 33226;
  static constexpr int kLastPaperId = 33281;
  static constexpr int kPaperCount = kLastPaperId - kFirstPaperId + 1;
  static constexpr unsigned kProgressLabelId = 1507;

  struct PaperSize {
    double widthMm, heightMm;
  };
  static const PaperSize kPapers[kPaperCount];

  // Sets the resolution and the fill value; clears the image size, frame size and centre.
  void Init(int resolution, int fillValue);
  void SetFrame(POINT centre, int width, int height);
  // resolution x mm / 25.4, truncated toward zero.
  int MmToPixels(double mm) const;
  // The frame of the paper of a crop command, centred on (0, 0); FALSE (nothing changed) for an
  // id without a paper.
  BOOL SetPaperSize(int commandId);
  SIZE GetSize() const { return SIZE{frameWidth_, frameHeight_}; }
  POINT GetCentre() const { return POINT{centreX_, centreY_}; }

  // A new image of the frame's size; null when the frame misses the image or the crop fails.
  // The source is never changed.
  std::unique_ptr<img::CDib> Crop(img::CDib& source) { return CropWithProgress(source); }
  std::unique_ptr<img::CDib> CropWithProgress(img::CDib& source);

 private:
  std::unique_ptr<img::CDib> RunCrop(img::CDib& source, plat::CProgressBar& bar);
  // Writes frame-height rows of the fill into the image being made; false when a write fails.
  bool Fill(img::CDib& target, plat::CProgressBar& bar) const;

  int resolution_ = 0;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  int centreX_ = 0;
  int centreY_ = 0;
  int fillValue_ = 0;
};

}  // namespace kelda
