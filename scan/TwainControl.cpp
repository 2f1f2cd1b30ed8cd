/*
 * Drives a TWAIN session as a client: it loads the source manager, opens and enables a source,
 * follows its events and reads image data through memory blocks. Start climbs these stages in
 * order and the closing methods go down in reverse, each guarded by the flags of the stages around
 * it. ProcessEvent marks a transfer as ready, which GetImageInfo and ReadMemoryBlock require, and
 * tears the session down when the source asks to close. The calls to the manager pass through
 * CallDSM, which also keeps the status of a call that did not succeed.
 */
#include "scan/TwainControl.h"

#include <algorithm>
#include <cstring>

namespace scan {

using namespace twain;

namespace {

void SetText(TW_STR32& target, const char* text, const char* fallback) {
  std::memset(target, 0, sizeof(target));
  // TWAIN's TW_STR32 holds 34 bytes; copying at most 33 into the zeroed field leaves a terminating
  // null.
  std::strncpy(target, text ? text : fallback, 33);
}

// The fraction counts in 65536ths: Whole 300 with Frac 32768 is 300.5.
double Fix32ToFloat(const TW_FIX32& fix) { return fix.Whole + fix.Frac / 65536.0; }

// The current value of a one-value capability of the open source, read from its container.
TW_UINT16 GetCurrent(CTwainControl& control, TW_IDENTITY* app, TW_IDENTITY* source, TW_UINT16 cap,
                     TW_UINT16& conType, TW_UINT32& item) {
  TW_CAPABILITY capability{};
  capability.Cap = cap;
  // Lets the source pick the container type; the type it chose goes back to the caller through
  // conType.
  capability.ConType = TWON_DONTCARE16;
  capability.hContainer = nullptr;
  TW_UINT16 rc = control.CallDSM(app, source, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &capability);
  conType = capability.ConType;
  item = 0;
  if (capability.hContainer) {
    if (rc == TWRC_SUCCESS) {
      const auto* one = static_cast<const TW_ONEVALUE*>(LockContainer(capability.hContainer));
      item = one->Item;
      UnlockContainer(capability.hContainer);
    }
    // Under TWAIN the application frees the container the source allocated, so this happens for a
    // failed call too.
    FreeContainer(capability.hContainer);
  }
  return rc;
}

}  // namespace

CTwainControl::CTwainControl() { Init(nullptr); }

CTwainControl::~CTwainControl() = default;

// Resets flags, handles and identities without telling the source manager, so it must not run
// while a session is open.
void CTwainControl::Init(void* hOwnerWnd, const char* info, const char* productName,
                         const char* productFamily, const char* manufacturer) {
  m_bDSMOpen = 0;
  m_bSourceOpen = 0;
  m_bSourceEnabled = 0;
  m_bStarted = 0;
  m_bTransferReady = 0;
  m_nBlockCount = 0;
  std::memset(&m_appIdentity, 0, sizeof(m_appIdentity));
  std::memset(&m_sourceIdentity, 0, sizeof(m_sourceIdentity));
  std::memset(&m_userInterface, 0, sizeof(m_userInterface));
  std::memset(&m_imageRecord, 0, sizeof(m_imageRecord));
  std::memset(&m_memTransfer, 0, sizeof(m_memTransfer));
  std::memset(&m_setupMemTransfer, 0, sizeof(m_setupMemTransfer));
  std::memset(&m_status, 0, sizeof(m_status));
  m_pDSMEntry = nullptr;
  m_hDSMLibrary = nullptr;
  m_hOwnerWnd = hOwnerWnd;

  m_appIdentity.Id = 0;
  m_appIdentity.Version.MajorNum = 1;
  m_appIdentity.Version.MinorNum = 703;
  m_appIdentity.Version.Language = TWLG_JAPANESE;
  m_appIdentity.Version.Country = TWCY_JAPAN;
  SetText(m_appIdentity.Version.Info, info, "Orvanta Copy Ver.1.10");
  m_appIdentity.ProtocolMajor = 1;
  m_appIdentity.ProtocolMinor = 8;
  m_appIdentity.SupportedGroups = DG_CONTROL | DG_IMAGE;
  SetText(m_appIdentity.Manufacturer, manufacturer, "VELTRANE CORP.");
  SetText(m_appIdentity.ProductFamily, productFamily, "Orvanta");
  SetText(m_appIdentity.ProductName, productName, "Orvanta Copy");
}

TW_UINT16 CTwainControl::CallDSM(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest, TW_UINT32 DG, TW_UINT16 DAT,
                                 TW_UINT16 MSG, TW_MEMREF pData) {
  if (!m_pDSMEntry) return TWRC_FAILURE;
  const TW_UINT16 rc = m_pDSMEntry(pOrigin, pDest, DG, DAT, MSG, pData);
  // TWRC_CANCEL and TWRC_XFERDONE also count as "not success" here, so the status is fetched for
  // them as well; the caller still gets the first result. Events are left out because their usual
  // results are not TWRC_SUCCESS, and each message would cost a second call.
  if (rc != TWRC_SUCCESS && DAT != DAT_EVENT) {
    m_pDSMEntry(pOrigin, pDest, DG_CONTROL, DAT_STATUS, MSG_GET, &m_status);
  }
  return rc;
}

BOOL CTwainControl::OpenDSM() {
  if (m_bDSMOpen) return TRUE;
  // The linked source manager stands for the library in the system folder.
  m_hDSMLibrary = LoadSourceManager();
  if (!m_hDSMLibrary) return FALSE;
  // Must be set before the next call, since CallDSM fails without an entry point; a refused open
  // clears it again.
  m_pDSMEntry = m_hDSMLibrary;
  void* parent = m_hOwnerWnd;
  const TW_UINT16 rc = CallDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
  m_bDSMOpen = rc == TWRC_SUCCESS;
  if (!m_bDSMOpen) {
    m_pDSMEntry = nullptr;
    m_hDSMLibrary = nullptr;
  }
  return m_bDSMOpen;
}

BOOL CTwainControl::CloseDSM() {
  // The manager cannot close over an open source. A refusal or a failed call leaves the flags
  // alone, so closing can be tried again.
  if (!m_bDSMOpen || m_bSourceOpen) return FALSE;
  void* parent = m_hOwnerWnd;
  if (CallDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent) != TWRC_SUCCESS) {
    return FALSE;
  }
  m_bDSMOpen = 0;
  m_hDSMLibrary = nullptr;
  m_pDSMEntry = nullptr;
  m_sourceIdentity.Id = 0;
  return TRUE;
}

BOOL CTwainControl::OpenSource() {
  if (m_bDSMOpen && !m_bSourceOpen) {
    if (CallDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &m_sourceIdentity) ==
        TWRC_SUCCESS) {
      m_bSourceOpen = 1;
    }
  }
  return m_bSourceOpen;
}

BOOL CTwainControl::CloseSource() {
  // An enabled source must go through DisableSource first.
  if (!m_bSourceOpen || m_bSourceEnabled) return FALSE;
  if (CallDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m_sourceIdentity) !=
      TWRC_SUCCESS) {
    return FALSE;
  }
  m_bSourceOpen = 0;
  m_sourceIdentity.Id = 0;
  m_sourceIdentity.ProductName[0] = '\0';
  return TRUE;
}

BOOL CTwainControl::EnableSource(BOOL bShowUI) {
  // A source already enabled gives FALSE here, which is why Start checks the flag before calling.
  if (!m_bSourceOpen || m_bSourceEnabled) return FALSE;
  m_userInterface.ShowUI = static_cast<TW_BOOL>(bShowUI);
  m_userInterface.ModalUI = 0;
  m_userInterface.hParent = m_hOwnerWnd;
  if (CallDSM(&m_appIdentity, &m_sourceIdentity, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS,
              &m_userInterface) == TWRC_SUCCESS) {
    m_bSourceEnabled = 1;
  }
  return m_bSourceEnabled;
}

BOOL CTwainControl::DisableSource() {
  if (!m_bSourceEnabled) return FALSE;
  TW_USERINTERFACE ui{};
  ui.ShowUI = 255;
  ui.ModalUI = 0;
  ui.hParent = m_hOwnerWnd;
  if (CallDSM(&m_appIdentity, &m_sourceIdentity, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) !=
      TWRC_SUCCESS) {
    return FALSE;
  }
  m_bSourceEnabled = 0;
  return TRUE;
}

// Sends the mechanism in a one-value container that is freed whatever the source answers. TWAIN
// negotiates capabilities after opening and before enabling, and a fresh Start calls this at that
// point.
TW_UINT16 CTwainControl::SetTransferMechanism(TW_UINT16 mechanism) {
  TW_CAPABILITY capability{};
  capability.Cap = ICAP_XFERMECH;
  capability.ConType = TWON_ONEVALUE;
  capability.hContainer = AllocContainer(sizeof(TW_ONEVALUE));
  if (!capability.hContainer) return TWRC_FAILURE;
  auto* one = static_cast<TW_ONEVALUE*>(LockContainer(capability.hContainer));
  one->ItemType = TWTY_UINT16;
  one->Item = mechanism;
  UnlockContainer(capability.hContainer);
  const TW_UINT16 rc =
      CallDSM(&m_appIdentity, &m_sourceIdentity, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  FreeContainer(capability.hContainer);
  return rc;
}

BOOL CTwainControl::Start(BOOL bShowUI, TW_UINT16 mechanism) {
  if (!m_bSourceOpen) {
    m_sourceIdentity.Id = 0;
    // With an empty product name TWAIN opens the default source. A source that is still open keeps
    // its identity, which later calls need as their destination.
    m_sourceIdentity.ProductName[0] = '\0';
    m_appIdentity.Id = 0;
  }
  m_bStarted = 0;
  if (!OpenDSM()) return FALSE;
  if (!OpenSource()) {
    CloseDSM();
    return FALSE;
  }
  if (SetTransferMechanism(mechanism) != TWRC_SUCCESS) {
    if (CloseSource() && CloseDSM()) m_bStarted = 0;
    return FALSE;
  }
  BOOL result = m_bSourceEnabled ? TRUE : EnableSource(bShowUI);
  m_bStarted = 1;
  if (!result) {
    // The manager is closed only after the source has closed; if either step fails, m_bStarted
    // stays set.
    if (CloseSource() && CloseDSM()) m_bStarted = 0;
  }
  return result;
}

BOOL CTwainControl::ProcessEvent(void* message) {
  if (!m_bDSMOpen || !m_bSourceOpen) return FALSE;
  TW_EVENT event{};
  event.pEvent = message;
  // Preset so that a call which reports nothing falls into the default case.
  event.TWMessage = MSG_NULL;
  const TW_UINT16 rc =
      CallDSM(&m_appIdentity, &m_sourceIdentity, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
  switch (event.TWMessage) {
    case MSG_XFERREADY:
      // Ignored until Start has marked the session as started. The zeroed block count makes the
      // next ReadMemoryBlock set up its buffer description afresh.
      if (m_bStarted) m_bTransferReady = 1;
      m_nBlockCount = 0;
      break;
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK:
      // Down the stages in order; a step that fails stops the ones after it.
      if (DisableSource() && CloseSource()) CloseDSM();
      break;
    default:
      break;
  }
  // TRUE means the source consumed the message and the caller should not dispatch it.
  return rc == TWRC_DSEVENT;
}

BOOL CTwainControl::GetImageInfo(TwainImageRecord& record) {
  if (!m_bTransferReady) return FALSE;
  std::memset(&record, 0, sizeof(record));
  TW_IMAGEINFO info{};
  if (CallDSM(&m_appIdentity, &m_sourceIdentity, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
    return FALSE;
  }
  CallDSM(&m_appIdentity, &m_sourceIdentity, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &m_setupMemTransfer);
  record.nWidth = info.ImageWidth;
  record.nHeight = info.ImageLength;
  record.nBitsPerPixel = info.BitsPerPixel;
  record.nPreferredSize = static_cast<int32_t>(m_setupMemTransfer.Preferred);
  // Rounds a row up to a multiple of 4 bytes: 101 pixels of 24 bits are 2424 bits, which gives 76
  // words or 304 bytes. The 64-bit product keeps wide images from overflowing.
  record.nBytesPerLine = static_cast<int32_t>(
      (static_cast<int64_t>(info.ImageWidth) * info.BitsPerPixel + 31) / 32 * 4);

  TW_UINT16 conType = 0;
  TW_UINT32 item = 0;
  if (GetCurrent(*this, &m_appIdentity, &m_sourceIdentity, ICAP_UNITS, conType, item) != TWRC_SUCCESS) {
    return FALSE;
  }
  const TW_UINT16 unit = static_cast<TW_UINT16>(item & 0xffff);
  double x = Fix32ToFloat(info.XResolution);
  double y = Fix32ToFloat(info.YResolution);
  // Brings dots per centimetre to dots per inch: 100 becomes 254. Other units pass unchanged, and
  // the casts below drop the fraction.
  if (unit == TWUN_CENTIMETERS) {
    x *= 2.54;
    y *= 2.54;
  }
  record.nXResolution = static_cast<int32_t>(x);
  record.nYResolution = static_cast<int32_t>(y);

  record.nPixelType = info.PixelType;
  auto entry = [&record](int i, BYTE r, BYTE g, BYTE b) {
    // RGBQUAD stores blue first, so the red, green, blue arguments are turned round here.
    record.palette[i] = RGBQUAD{b, g, r, 0};
  };
  switch (info.PixelType) {
    case TWPT_BW: {
      record.nColorCount = 2;
      const TW_UINT16 rc =
          GetCurrent(*this, &m_appIdentity, &m_sourceIdentity, ICAP_PIXELFLAVOR, conType, item);
      // Anything but a clear answer, such as a failed query or another container type, is taken as
      // chocolate, where 0 is black. For 1-bit images PrepareTransfer sets its own palette in
      // place of this one.
      if (rc == TWRC_SUCCESS && conType == TWON_ONEVALUE && (item & 0xffff) != TWPF_CHOCOLATE) {
        entry(0, 255, 255, 255);
        entry(1, 0, 0, 0);
      } else {
        entry(0, 0, 0, 0);
        entry(1, 255, 255, 255);
      }
      record.nReserved = 0;
      break;
    }
    case TWPT_GRAY:
      record.nColorCount = 256;
      for (int i = 0; i < 256; ++i) entry(i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
      break;
    case TWPT_RGB:
      break;
    default: {
      TW_PALETTE8 palette{};
      if (CallDSM(&m_appIdentity, &m_sourceIdentity, DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) ==
          TWRC_SUCCESS) {
        record.nColorCount = palette.NumColors;
        // The record keeps the reported count, but no more than 256 entries are copied.
        const int n = std::min<int>(palette.NumColors, 256);
        for (int i = 0; i < n; ++i) {
          entry(i, palette.Colors[i].Channel1, palette.Colors[i].Channel2, palette.Colors[i].Channel3);
        }
      } else {
        record.nColorCount = 256;
        const int n = std::min<int>(palette.NumColors, 256);
        for (int i = 0; i < n; ++i) entry(i, static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i));
      }
      break;
    }
  }
  return TRUE;
}

// Each call fetches one block and returns its byte count. The buffer must have room for the
// preferred size, which is the length told to the source. The failure status is set first, so
// every early return reports it with 0 bytes.
int CTwainControl::ReadMemoryBlock(BYTE* buffer, int& nPending, int& nStatus) {
  nStatus = kTwainRequestFailed;
  nPending = 0;
  if (!m_bTransferReady) return 0;
  if (m_nBlockCount == 0) {
    if (CallDSM(&m_appIdentity, &m_sourceIdentity, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET,
                &m_setupMemTransfer) != TWRC_SUCCESS) {
      return 0;
    }
    std::memset(&m_memTransfer, 0, sizeof(m_memTransfer));
    m_memTransfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    m_memTransfer.Memory.Length = m_setupMemTransfer.Preferred;
  }
  // Set for each block, because the caller reads behind a carried part line and the address
  // changes.
  m_memTransfer.Memory.TheMem = buffer;
  const TW_UINT16 rc =
      CallDSM(&m_appIdentity, &m_sourceIdentity, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &m_memTransfer);
  if (rc == TWRC_SUCCESS) {
    nStatus = kTwainBlockRead;
    m_nBlockCount += 1;
    return static_cast<int>(m_memTransfer.BytesWritten);
  }
  // The image has ended, by completion, cancel or failure, and TWAIN wants that acknowledged
  // before the session can go on. Clearing the ready flag makes further reads fail until a new
  // "transfer ready" event.
  TW_PENDINGXFERS pending{};
  const TW_UINT16 end =
      CallDSM(&m_appIdentity, &m_sourceIdentity, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
  m_nBlockCount = 0;
  m_bTransferReady = 0;
  if (rc == TWRC_CANCEL) {
    nStatus = kTwainCancelled;
    return 0;
  }
  if (rc == TWRC_XFERDONE) {
    // Without the acknowledgement the image counts as failed, even though its data arrived.
    if (end != TWRC_SUCCESS) return 0;
    nStatus = kTwainComplete;
    // Read as signed, because TWAIN reports an unknown number of further images as 65535, which
    // becomes -1.
    nPending = static_cast<int16_t>(pending.Count);
    return static_cast<int>(m_memTransfer.BytesWritten);
  }
  return 0;
}

BOOL CTwainControl::SelectSource() {
  if (m_bSourceOpen || !OpenDSM()) return FALSE;
  TW_IDENTITY chosen{};
  CallDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &chosen);
  const TW_UINT16 rc = CallDSM(&m_appIdentity, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &chosen);
  CloseDSM();
  // A cancelled dialog returns TRUE and leaves the former choice in place; other failures return
  // FALSE.
  if (rc != TWRC_SUCCESS) return rc == TWRC_CANCEL;
  // Copied after CloseDSM, which clears the Id of the stored identity.
  m_sourceIdentity = chosen;
  return TRUE;
}

BOOL CTwainControl::EndSession() {
  // A source that is not enabled, or refuses to be disabled, ends this at once with m_bStarted
  // unchanged.
  if (!DisableSource()) return FALSE;
  if (!CloseSource()) {
    m_bStarted = 0;
    return FALSE;
  }
  const BOOL result = CloseDSM();
  m_bStarted = 0;
  return result;
}

}  // namespace scan
