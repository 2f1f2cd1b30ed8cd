/*
 * Runs a modal TWAIN acquisition: it pumps messages until the source offers an image, reads that
 * image block by block and inserts the finished page into a target document or a new one.
 * PrepareTransfer sets up the line buffer, palette, document and image, TransferImage cuts the
 * blocks into lines, EndTransfer frees the buffer and reports failures, and InsertInto hands the
 * image over. The host's client holds the session and the image record these steps share, so
 * ReadImageInfo must run before each transfer. A new document stays in m_pNewDoc until its page is
 * placed; if that fails, Acquire deletes it.
 */
#include "scan/ScanTwain.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/ImageFilter.h"
#include "app/QUILLARNDoc.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "platform/core/Clock.h"
#include "platform/ui/Prompter.h"
#include "scan/ScanRules.h"
#include "scan/ScanStrings.h"

namespace scan {

namespace {

// Travels through EndTransfer and ShowError beside the kTwain statuses, so it must differ from
// each of them.
constexpr int kNoMemory = 10;
constexpr int kIdsNoMemory = 1106;
constexpr int kIdsNoMemoryOrDisk = 1244;
constexpr int kIdsTwainDeviceError = 1231;
constexpr int kIdsTwainUnsupported = 1232;
constexpr int kIdsMaker = 121;
constexpr int kIdsSoftware = 122;

// The kinds the page images take: black and white at any depth, grey or palette with 8 bits, RGB
// with 24.
bool Supported(const TwainImageRecord& r) {
  return r.nPixelType == twain::TWPT_BW || (r.nPixelType == twain::TWPT_GRAY && r.nBitsPerPixel == 8) ||
         (r.nPixelType == twain::TWPT_PALETTE && r.nBitsPerPixel == 8) ||
         (r.nPixelType == twain::TWPT_RGB && r.nBitsPerPixel == 24);
}

}  // namespace

ITwainHost::ITwainHost() = default;
ITwainHost::~ITwainHost() = default;

void ITwainHost::PumpMessages() {
  CTwainControl& twain = Twain();
  // There is no window message to pass on here, so a null one is offered; this call is how
  // "transfer ready" and close requests reach the client.
  if (twain.IsSourceOpen()) twain.ProcessEvent(nullptr);
}

kelda::CQUILLARNDoc* ITwainHost::CreateDocument() {
  documents_.push_back(std::make_unique<kelda::CQUILLARNDoc>());
  return documents_.back().get();
}

void ITwainHost::DeleteDocument(kelda::CQUILLARNDoc* doc) {
  // Erasing the entry destroys the document; a pointer that is not in the list removes nothing.
  std::erase_if(documents_, [doc](const auto& d) { return d.get() == doc; });
}

bool ITwainHost::ShowDocument(kelda::CQUILLARNDoc* doc) { return doc != nullptr; }

void ITwainHost::Message(int id, const std::string& text) {
  (void)id;
  ui::MessageBox(text, ui::MB_ICONEXCLAMATION);
}

CScanTwain::CScanTwain(ITwainHost& host) : host_(host) {}

CScanTwain::~CScanTwain() {
  // Acquire clears m_pNewDoc after each image, so this catches a document whose acquisition never
  // got that far.
  if (m_pNewDoc) host_.DeleteDocument(m_pNewDoc);
}

void CScanTwain::Pump() { host_.PumpMessages(); }

BOOL CScanTwain::Acquire() {
  CTwainControl& twain = host_.Twain();
  // Each return below must enable the main window again, or the program stays locked.
  host_.EnableMainWindow(false);
  twain.Init(host_.MainWindow());
  if (!twain.Start(TRUE, twain::TWSX_MEMORY)) {
    twain.Close();
    ShowError(kTwainStartFailed);
    host_.EnableMainWindow(true);
    return FALSE;
  }
  BOOL result = TRUE;
  for (;;) {
    while (!twain.IsTransferReady() && !twain.IsSessionClosed()) {
      Pump();
      // Tested again after the pump, so that an event it just brought in is handled without the
      // delay.
      if (!twain.IsTransferReady() && !twain.IsSessionClosed()) plat::SleepMs(1);
    }
    if (twain.IsSessionClosed()) {
      result = TRUE;
      break;
    }
    twain.ReadImageInfo();
    if (!Supported(twain.GetImageRecord())) {
      ShowError(kTwainUnsupported);
      twain.Close();
      host_.EnableMainWindow(true);
      return FALSE;
    }
    result = TransferImage();
    // On success the pointer is already null, because the document was kept; a document still here
    // has no page and is dropped.
    if (!result && m_pNewDoc) host_.DeleteDocument(m_pNewDoc);
    m_pNewDoc = nullptr;
    if (!(m_bContinuous && result)) break;
  }
  twain.Close();
  host_.EnableMainWindow(true);
  host_.ActivateMainWindow();
  return result;
}

BOOL CScanTwain::CreateImage() {
  const TwainImageRecord& r = host_.Twain().GetImageRecord();
  try {
    std::unique_ptr<img::CDib> image;
    switch (r.nPixelType) {
      case twain::TWPT_PALETTE: image = std::make_unique<img::CDib256Color>(); break;
      case twain::TWPT_GRAY: image = std::make_unique<img::CDib8Bpp>(); break;
      case twain::TWPT_RGB: image = std::make_unique<img::CDib24Bpp>(); break;
      default: image = std::make_unique<img::CDibMono>(); break;
    }
    // Stored before Create runs, so that after a failed Create EndTransfer can still ask the image
    // whether it is a large one and choose the message by it.
    m_pImage = std::move(image);
    if (!m_pImage->Create(m_nWidth, m_nHeight, m_palette, 0, 0, 0, host_.PromoteOption(), 0, 0)) return FALSE;
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

BOOL CScanTwain::PrepareTransfer() {
  const TwainImageRecord& r = host_.Twain().GetImageRecord();
  m_nWidth = r.nWidth;
  m_nHeight = r.nHeight;
  if (!Supported(r)) {
    ShowError(kTwainUnsupported);
    return FALSE;
  }
  kelda::CImageFilter().ChangeExtension(m_strFileName, m_nFileType);
  m_nBytesPerLine = r.nBytesPerLine;
  try {
    // One line plus one block of the source's preferred size. A negative size counts as 0, since
    // it would turn into a huge size_t.
    m_pLineBuffer.assign(static_cast<size_t>(std::max(r.nBytesPerLine, 0)) +
                             static_cast<size_t>(std::max(r.nPreferredSize, 0)), 0);
  } catch (const std::bad_alloc&) {
    EndTransfer(kNoMemory);
    return FALSE;
  }
  std::memset(m_palette, 0, sizeof(m_palette));
  if (r.nBitsPerPixel == 8) {
    // The record's count comes from the source and may exceed the 256 entries of either array.
    std::copy_n(r.palette, std::clamp(r.nColorCount, 0, 256), m_palette);
  } else if (r.nBitsPerPixel == 1) {
    // The data are inverted while they are written: 1 is black whatever the source's flavour.
    m_palette[0] = RGBQUAD{255, 255, 255, 0};
    m_palette[1] = RGBQUAD{0, 0, 0, 0};
  }
  // A text missing from the table leaves the member as it was.
  if (ScanStrings().Contains(kIdsMaker)) m_strMake = std::string(ScanStrings().Get(kIdsMaker));
  if (ScanStrings().Contains(kIdsSoftware)) m_strSoftware = std::string(ScanStrings().Get(kIdsSoftware));
  if (!m_pTargetDoc) {
    m_pNewDoc = host_.CreateDocument();
    if (!m_pNewDoc) {
      EndTransfer(kNoMemory);
      return FALSE;
    }
  }
  // The size used here is the announced one; TransferImage may build the image again once the true
  // row size is known.
  if (!CreateImage()) {
    EndTransfer(kNoMemory);
    return FALSE;
  }
  m_bImageReady = 1;
  return TRUE;
}

BOOL CScanTwain::TransferImage() {
  CTwainControl& twain = host_.Twain();
  if (!PrepareTransfer()) return FALSE;
  const TwainImageRecord& record = twain.GetImageRecord();
  const bool invert = record.nBitsPerPixel == 1;
  int status = kTwainBlockRead;
  size_t carry = 0;
  int linesDone = 0;
  bool rowKnown = false;
  try {
    // On kTwainComplete the body still runs to its end, because the last block arrives together
    // with that status; the loop stops afterwards.
    while (status != kTwainComplete) {
      Pump();
      int n = 0;
      int pending = 0;
      if (twain.IsSessionClosed()) {
        status = kTwainCancelled;
      } else {
        // Reads behind the part line left from the previous block, so that the line continues
        // without a gap.
        n = twain.ReadMemoryBlock(m_pLineBuffer.data() + carry, pending, status);
      }
      if (status != kTwainBlockRead && status != kTwainComplete) {
        EndTransfer(status);
        return FALSE;
      }
      if (!rowKnown) {
        const twain::TW_IMAGEMEMXFER& block = twain.GetMemoryTransfer();
        // A source that reports no row size gives nothing to cut the data by.
        if (block.BytesPerRow == 0 || block.BytesPerRow > (1u << 28)) {
          EndTransfer(kTwainRequestFailed);
          return FALSE;
        }
        m_nBytesPerLine = static_cast<int>(block.BytesPerRow);
        int width = m_nWidth;
        // The pixels a delivered row can hold: 300 bytes give 100 RGB pixels, 2400 black and white
        // ones or 300 with 8 bits. If that is less than the announced width, the image is rebuilt
        // narrower, so that no line is read past its row.
        switch (record.nPixelType) {
          case twain::TWPT_RGB: width = m_nBytesPerLine / 3; break;
          case twain::TWPT_BW: width = m_nBytesPerLine * 8; break;
          default: width = m_nBytesPerLine; break;
        }
        if (width < m_nWidth) {
          m_nWidth = width;
          // Frees the first image before the second is allocated, so that both never need memory
          // at once.
          m_pImage.reset();
          if (!CreateImage()) {
            EndTransfer(kNoMemory);
            return FALSE;
          }
        }
        // Room for a carried part line in front of a whole block of the source's size.
        const size_t need = static_cast<size_t>(m_nBytesPerLine) + block.Memory.Length;
        if (m_pLineBuffer.size() < need) m_pLineBuffer.resize(need);
        rowKnown = true;
      }
      // With rows of 100 bytes, a block of 250 gives 2 lines and carries 50; a next block of 250
      // makes 300, which is 3 lines and no carry.
      const size_t have = static_cast<size_t>(n) + carry;
      const size_t row = static_cast<size_t>(m_nBytesPerLine);
      const size_t lines = have / row;
      carry = have % row;
      // Rounded up to whole bytes: 100 pixels take 13. Padding bytes behind them are not inverted.
      const size_t monoBytes = static_cast<size_t>(m_nWidth + 7) / 8;
      for (size_t i = 0; i < lines; ++i) {
        BYTE* line = m_pLineBuffer.data() + i * row;
        if (invert) {
          for (size_t b = 0; b < monoBytes && b < row; ++b) line[b] = static_cast<BYTE>(~line[b]);
        } else if (record.nPixelType == twain::TWPT_RGB) {
          SwapRedBlue(line, m_nWidth);
        }
        // Lines beyond the announced length have no place in the image.
        if (linesDone + static_cast<int>(i) < m_nHeight) m_pImage->WriteLines(line, 1);
      }
      linesDone += static_cast<int>(lines);
      // The carry moves to the front, where the next read appends to it. When no line was whole,
      // source and target are the same address, which memmove allows.
      if (carry) std::memmove(m_pLineBuffer.data(), m_pLineBuffer.data() + lines * row, carry);
    }
  } catch (...) {
    EndTransfer(kNoMemory);
    return FALSE;
  }
  // Must come before InsertInto, which moves the image out of m_pImage; EndAccess needs it still
  // here.
  EndTransfer(kTwainComplete);

  const int resolution = record.nXResolution;
  if (m_pNewDoc) {
    kelda::CQUILLARNDoc* doc = m_pNewDoc;
    if (doc->GetPageCount() == 0) {
      doc->SetPathName(m_strFolder + m_strFileName, FALSE);
      doc->SetMakeText(m_strMake.c_str());
      doc->SetSoftwareText(m_strSoftware.c_str());
      doc->SetModelText(m_strModel.c_str());
      doc->SetModifiedFlag(TRUE);
    }
    // A page the document refuses is not lost unreported.
    if (!InsertInto(*doc, doc->GetCurrentPage() < 0 ? 0 : doc->GetCurrentPage(), resolution)) return FALSE;
    // A document that could not be shown is kept all the same; clearing the pointer below stops
    // Acquire from deleting it.
    if (host_.ShowDocument(doc)) {
      doc->SetNegativeFlag(FALSE);
      doc->SetMirrorFlag(FALSE);
    }
    m_pNewDoc = nullptr;
  } else if (m_pTargetDoc) {
    if (!InsertInto(*m_pTargetDoc, m_nInsertPage, resolution)) return FALSE;
    // The next image of a continuous run goes behind this one.
    m_nInsertPage += 1;
  }
  // Single-page files need a new name for each image; a multi-page file keeps its name.
  if (!IsMultiPageFileType(m_nFileType)) m_strFileName = IncrementFileNumber(m_strFileName);
  return TRUE;
}

BOOL CScanTwain::InsertInto(kelda::CQUILLARNDoc& doc, int index, int resolution) {
  BOOL inserted = FALSE;
  // A page position the document does not have is a refusal too.
  if (index >= 0 && index <= doc.GetPageCount()) {
    try {
      inserted = doc.InsertPage(index, std::move(m_pImage), m_nFileType, resolution);
    } catch (...) {
      inserted = FALSE;
    }
  }
  if (!inserted) {
    m_pImage.reset();
    ShowError(kNoMemory);
  }
  return inserted;
}

void CScanTwain::EndTransfer(int status) {
  m_pLineBuffer.clear();
  m_pLineBuffer.shrink_to_fit();
  if (status == kNoMemory && m_pImage && m_pImage->IsLargeImage()) {
    // A large image gets its own text, which covers disk space as well as memory.
    host_.Message(kIdsNoMemoryOrDisk, std::string(ScanStrings().Get(kIdsNoMemoryOrDisk)));
  } else if (status != kTwainCancelled && status != kTwainComplete) {
    ShowError(status);
  }
  // The image is told of success only if the transfer completed and PrepareTransfer had finished;
  // each other ending passes false.
  if (m_pImage) m_pImage->EndAccess(status == kTwainComplete && m_bImageReady);
  m_bImageReady = 0;
}

void CScanTwain::ShowError(int status) {
  const int id = status == kNoMemory ? kIdsNoMemory : status == kTwainUnsupported ? kIdsTwainUnsupported
                                                                                : kIdsTwainDeviceError;
  host_.Message(id, std::string(ScanStrings().Get(static_cast<uint32_t>(id))));
}

}  // namespace scan
