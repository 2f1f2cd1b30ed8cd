#pragma once
// The TWAIN client: opens the source manager and a source, enables it, answers its events and
// moves the image by buffered memory transfer. One lives in the application object; the
// acquisition and the model set-up dialog use it, all on the user-interface thread.

#include "platform/core/Types.h"
#include "platform/twain/Twain.h"

namespace scan {

// The pending image as the acquisition uses it; palette entries blue, green, red, 0.
struct TwainImageRecord {
  int32_t nWidth;
  int32_t nHeight;
  int32_t nBytesPerLine;
  int32_t nPreferredSize;
  int32_t nPixelType;
  int32_t nReserved;
  int32_t nXResolution;
  int32_t nYResolution;
  int32_t nBitsPerPixel;
  int32_t nColorCount;
  RGBQUAD palette[256];
};

// Statuses of a transfer block.
constexpr int kTwainBlockRead = 400;
constexpr int kTwainStartFailed = 401;
constexpr int kTwainRequestFailed = 402;
constexpr int kTwainCancelled = 403;
constexpr int kTwainComplete = 404;
constexpr int kTwainUnsupported = 405;

class CTwainControl {
 public:
  CTwainControl();
  virtual ~CTwainControl();

  // Null texts keep the defaults; each text keeps at most 33 characters.
  void Init(void* hOwnerWnd, const char* info = nullptr, const char* productName = nullptr,
            const char* productFamily = nullptr, const char* manufacturer = nullptr);
  twain::TW_UINT16 CallDSM(twain::TW_IDENTITY* pOrigin, twain::TW_IDENTITY* pDest, twain::TW_UINT32 DG,
                           twain::TW_UINT16 DAT, twain::TW_UINT16 MSG, twain::TW_MEMREF pData);

  BOOL OpenDSM();
  BOOL CloseDSM();
  BOOL OpenSource();
  BOOL CloseSource();
  BOOL EnableSource(BOOL bShowUI);
  BOOL DisableSource();
  twain::TW_UINT16 SetTransferMechanism(twain::TW_UINT16 mechanism);
  BOOL Start(BOOL bShowUI, twain::TW_UINT16 mechanism);
  // TRUE when the source consumed the message.
  BOOL ProcessEvent(void* message);

  BOOL IsTransferReady() const { return m_bTransferReady; }
  BOOL IsDSMOpen() const { return m_bDSMOpen; }
  BOOL IsSourceOpen() const { return m_bSourceOpen; }
  BOOL IsSourceEnabled() const { return m_bSourceEnabled; }
  BOOL IsSessionClosed() const { return !m_bDSMOpen || !m_bSourceOpen; }

  BOOL GetImageInfo(TwainImageRecord& record);
  BOOL ReadImageInfo() { return GetImageInfo(m_imageRecord); }
  const TwainImageRecord& GetImageRecord() const { return m_imageRecord; }
  const twain::TW_IMAGEMEMXFER& GetMemoryTransfer() const { return m_memTransfer; }
  // Bytes delivered into the buffer, which holds at least the source's preferred block size.
  int ReadMemoryBlock(BYTE* buffer, int& nPending, int& nStatus);

  BOOL SelectSource();
  BOOL EndSession();
  BOOL Close() { return EndSession(); }

  const twain::TW_STATUS& GetStatus() const { return m_status; }
  const twain::TW_IDENTITY& GetAppIdentity() const { return m_appIdentity; }
  const twain::TW_IDENTITY& GetSourceIdentity() const { return m_sourceIdentity; }

 private:
  BOOL m_bDSMOpen = 0;
  BOOL m_bSourceOpen = 0;
  BOOL m_bSourceEnabled = 0;
  twain::TW_IDENTITY m_appIdentity{};
  twain::TW_IDENTITY m_sourceIdentity{};
  twain::DSMENTRYPROC m_pDSMEntry = nullptr;
  twain::TW_STATUS m_status{};
  // The loaded manager; the entry point stands for the library handle.
  twain::DSMENTRYPROC m_hDSMLibrary = nullptr;
  void* m_hOwnerWnd = nullptr;
  uint16_t m_bStarted = 0;
  BOOL m_bTransferReady = 0;
  int m_nBlockCount = 0;
  twain::TW_USERINTERFACE m_userInterface{};
  twain::TW_IMAGEMEMXFER m_memTransfer{};
  twain::TW_SETUPMEMXFER m_setupMemTransfer{};
  TwainImageRecord m_imageRecord{};
};

}  // namespace scan
