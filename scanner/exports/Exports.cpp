// The session and frame exports: interface selection, enumeration, open and close.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "scanner/exports/ExportGuard.h"
#include "scanner/model/ModelTable.h"
#include "scanner/exports/SharedScanners.h"
#include "scanner/include/norvik32.h"

using nk::CScanner;
using nk::Library;
using nk::LibraryState;

namespace {

constexpr int32_t kMaxInterface = 6;
// FindScanners fills at most one slot for each id, so kMaxTarget + 1 must not exceed this.
constexpr int kEnumSlots = 256;

// The records given to the caller point into these arrays, so the texts must outlive the call. The
// next enumeration overwrites them from slot 0.
char gEnumVendors[kEnumSlots][9];
char gEnumModels[kEnumSlots][17];

// Copies a caller's text into a fixed buffer: whole when it fits, else cut two short of the size.
void CopyClamped(char* out, size_t size, const char* text) {
  // With size 9, a text of 8 characters is copied whole, while one of 9 or more gives n = 7.
  // `size` must be at least 2, or the subtraction below would wrap.
  const size_t length = strnlen(text, size);
  const size_t n = length <= size - 1 ? length : size - 2;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// Runs before a step that can fail, so the caller reads 0 and not old values after an error.
// Either pointer may be null.
void ZeroOutputs(int32_t* bytesNeeded, uint32_t* count) {
  if (bytesNeeded) *bytesNeeded = 0;
  if (count) *count = 0;
}

// Takes the library mutex and makes a session, as an open or an enumeration does first.
int32_t BeginSession() {
  LibraryState& state = Library();
  // A held marker or an existing session alone is enough to refuse, so an enumeration cannot run
  // while a scanner is open.
  if (nk::SessionExists()) return NK_ERR_BUSY;
  if (!state.openMarker.Create()) return NK_ERR_BUSY;
  // The interface is fixed when the session is made, which is why NKSelectInterface refuses to
  // change it while one exists.
  state.session.reset(new (std::nothrow) CScanner(state.selectedInterface));
  if (!state.session) {
    // The marker was taken first, so it must be given back here, or every later open would answer
    // busy.
    state.openMarker.Close();
    return NK_ERR_MEMORY;
  }
  // Hands over a mode that may have been set before there was a session.
  state.session->SetLoggingMode(state.loggingMode);
  return NK_OK;
}

// The session goes before the marker, so the marker is still held while the session's destructor
// runs.
void EndSession() {
  Library().session.reset();
  Library().openMarker.Close();
}

// Opens every row of the model table at each id; the first that opens is the scanner at that id.
int32_t FindScanners(CScanner& session, NKScannerInfo* found, int* foundCount) {
  // From NK_INTERFACE_STI_USB upwards only id 0 is tried; the other interfaces are searched up to
  // and including kMaxTarget.
  const int32_t lastId = Library().selectedInterface >= NK_INTERFACE_STI_USB ? 0 : nk::kMaxTarget;
  for (int32_t id = 0; id <= lastId; ++id) {
    for (const nk::ModelRow& row : nk::ModelTable()) {
      const int32_t result = session.Open(row.name, id);
      // "No scanner" only means that this row does not fit, so the next is tried. Any other error
      // ends the whole search, and NKEnumScanner then reports none of the scanners found so far.
      if (result == NK_ERR_NO_SCANNER) continue;
      if (result != NK_OK) return result;
      const int slot = *foundCount;
      CopyClamped(gEnumVendors[slot], sizeof gEnumVendors[slot], session.VendorText());
      CopyClamped(gEnumModels[slot], sizeof gEnumModels[slot], session.ModelText());
      found[slot] = NKScannerInfo{static_cast<uint16_t>(id), gEnumVendors[slot], gEnumModels[slot],
                                  session.FirmwareVersion(), session.PartnerByte()};
      ++*foundCount;
      // Frees the session for the next id, since one session object serves the whole search; the
      // texts were copied above while it was still open.
      session.Close();
      break;
    }
  }
  return NK_OK;
}

}  // namespace

extern "C" {

NK_EXPORT int32_t NKSelectInterface(int32_t type, const NKSelectInterfaceRecord* record, int32_t size) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    LibraryState& state = Library();
    if (nk::SessionExists()) return NK_ERR_BUSY;
    // Only the low 16 bits count, read as signed: 0x10002 selects 2, and 0xFFFF becomes -1 and is
    // refused.
    const int16_t selected = static_cast<int16_t>(type & 0xFFFF);
    if (selected < 0 || selected > kMaxInterface) return NK_ERR_ARGUMENT;
    if (selected == NK_INTERFACE_SHARING) {
      // The size must be right both as the argument and inside the record. Nothing is stored until
      // all checks pass, so a refused call keeps the earlier selection.
      if (!record || size != static_cast<int32_t>(sizeof(NKSelectInterfaceRecord)) ||
          record->size != sizeof(NKSelectInterfaceRecord) || !record->host || !record->name)
        return NK_ERR_ARGUMENT;
      CopyClamped(state.sharingServer, sizeof state.sharingServer, record->host);
      CopyClamped(state.sharingClient, sizeof state.sharingClient, record->name);
    }
    state.selectedInterface = selected;
    return NK_OK;
  });
}

NK_EXPORT int32_t NKEnumScanner(void* buffer, uint32_t bufferBytes, int32_t* bytesNeeded, uint32_t* count) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    ZeroOutputs(bytesNeeded, count);
    const int32_t begun = BeginSession();
    if (begun != NK_OK) return begun;
    NKScannerInfo found[nk::kMaxTarget + 1] = {};
    int foundCount = 0;
    const int32_t result = FindScanners(*Library().session, found, &foundCount);
    // The session ends before the result is looked at, so the error path and the buffer check
    // below leave no marker held.
    EndSession();
    if (result != NK_OK) return result;

    const uint32_t needed = static_cast<uint32_t>(sizeof(NKScannerInfo)) * static_cast<uint32_t>(foundCount);
    if (bytesNeeded) *bytesNeeded = static_cast<int32_t>(needed);
    // The needed size is already reported here while the count stays 0. A caller that asks for the
    // size first therefore runs the full search twice. A null buffer gets this answer even when no
    // scanner was found.
    if (!buffer || bufferBytes < needed) return NK_ERR_BUFFER_SMALL;
    std::memcpy(buffer, found, needed);
    if (count) *count = static_cast<uint32_t>(foundCount);
    return NK_OK;
  });
}

NK_EXPORT int32_t NKEnumScannerEx(int32_t kind, void* buffer, int32_t bufferBytes, int32_t* bytesNeeded,
                                  uint32_t* count) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    // A negative size becomes 0, as the unsigned cast would otherwise turn it into a huge buffer.
    if (kind == 1) return NKEnumScanner(buffer, bufferBytes < 0 ? 0 : static_cast<uint32_t>(bufferBytes), bytesNeeded, count);
    if (kind != 2 || Library().selectedInterface != NK_INTERFACE_SHARING) return NK_ERR_ARGUMENT;
    ZeroOutputs(bytesNeeded, count);
    const int32_t begun = BeginSession();
    if (begun != NK_OK) return begun;
    std::vector<BYTE> data;
    uint32_t entries = 0;
    if (!nk::QuerySharingPackage(&data, &entries)) {
      EndSession();
      return NK_ERR_SHARING_PACKAGE;
    }
    // Static, so the tables outlive the call; a later call uses the same ones.
    static nk::SharedScannerTables tables;
    const size_t kept = nk::CollectSharedScanners(data, entries, tables);
    EndSession();
    const uint32_t needed = static_cast<uint32_t>(sizeof(NKEnumRecordEx) * kept);
    if (bytesNeeded) *bytesNeeded = static_cast<int32_t>(needed);
    if (!buffer || bufferBytes < 0 || static_cast<uint32_t>(bufferBytes) < needed) return NK_ERR_BUFFER_SMALL;
    std::memcpy(buffer, tables.records, needed);
    if (count) *count = static_cast<uint32_t>(kept);
    return NK_OK;
  });
}

NK_EXPORT int32_t NKOpen(const char* modelName, int32_t id, NKScannerInfo* info) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    LibraryState& state = Library();
    const int32_t begun = BeginSession();
    if (begun != NK_OK) return begun;
    const int32_t result = state.session->Open(modelName, id);
    if (result != NK_OK) {
      // A failed open must drop the session and marker, or the next try would answer busy.
      EndSession();
      return result;
    }
    // The copies live in the library state, so the pointers put into `info` remain usable after
    // the return. A later successful open overwrites the texts.
    CopyClamped(state.vendor, sizeof state.vendor, state.session->VendorText());
    CopyClamped(state.model, sizeof state.model, state.session->ModelText());
    if (info) {
      *info = NKScannerInfo{static_cast<uint16_t>(state.session->TargetId()), state.vendor, state.model,
                            state.session->FirmwareVersion(), state.session->PartnerByte()};
    }
    // The status is asked for once and its answer dropped: the open succeeds whatever the status
    // is.
    NKGetScannerStatus();
    return NK_OK;
  });
}

NK_EXPORT void NKClose(void) {
  nk::Guarded<void>([&] {
    LibraryState& state = Library();
    if (state.session) {
      // Does nothing unless a scan is running outside diagnostics, so it can be called without a
      // check. It must come before Close, while the session still exists.
      NKScanStop();
      state.session->Close();
      state.session.reset();
    }
    // Outside the condition, so the marker is released even when there is no session.
    state.openMarker.Close();
  });
}

NK_EXPORT int32_t NKInquiryOption(void) { return nk::Guarded<int32_t>([&]() -> int32_t { return nk::OpenSession() ? NK_INQUIRY_OPEN : NK_ERR_NOT_OPEN; }); }

NK_EXPORT void NKSetLoggingMode(int32_t mode) {
  nk::Guarded<void>([&] {
    // Kept for sessions made later, then passed to the present one, if any.
    Library().loggingMode = mode;
    if (Library().session) Library().session->SetLoggingMode(mode);
  });
}

}  // extern "C"
