// The device-list exports. Handles are checked against the lists this library handed out: a
// pointer that did not come from here is refused, never read.

#include <memory>
#include <new>
#include <set>

#include "scanner/exports/DeviceList.h"
#include "scanner/exports/ExportGuard.h"
#include "scanner/transport/LibraryClock.h"
#include "scanner/transport/StillImageToolKit.h"
#include "scanner/include/norvik32.h"

struct NKDeviceList {
  nk::CDeviceList list;
};

namespace {

constexpr uint32_t kDeleteWaitMs = 100;

// The set is built on first use inside the function, so it does not depend on the order in which
// globals are constructed.
std::set<NKDeviceList*>& Handles() {
  static std::set<NKDeviceList*> handles;
  return handles;
}

bool IsHandle(NKDeviceListHandle list) { return list && Handles().count(list) != 0; }

}  // namespace

extern "C" {

NK_EXPORT NKDeviceListHandle NKCreateDeviceList(const NKDeviceFilter* filter) {
  return nk::Guarded<NKDeviceListHandle>([&]() -> NKDeviceListHandle {
    // No list is made while a session exists. The caller sees a null handle, the same answer as
    // for lack of memory or a failed enumeration.
    if (nk::SessionExists()) return nullptr;
    std::unique_ptr<NKDeviceList> handle(new (std::nothrow) NKDeviceList());
    std::unique_ptr<nk::CStillImageToolKit> transport(new (std::nothrow) nk::CStillImageToolKit(NK_INTERFACE_STI_USB));
    if (!handle || !transport) return nullptr;
    // A filter with another signature is ignored rather than refused, so the enumeration then runs
    // without one.
    if (filter && filter->signature == NK_DEVICE_FILTER_SIGNATURE) handle->list.SetFilter(*filter);
    const int32_t result = transport->EnumerateDevices(&handle->list);
    // The not-identified result still yields a handle, so callers have to look at the list size
    // too.
    if (result != nk::kTkOk && result != nk::kTkNotIdentified) return nullptr;
    // The unique_ptr owns the list until it is registered; if the insertion throws, returning
    // frees it and no unregistered pointer gets out.
    try {
      Handles().insert(handle.get());
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return handle.release();
  });
}

NK_EXPORT int32_t NKGetDeviceListSize(NKDeviceListHandle list, int32_t* count) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    if (!count) return NK_ERR_ARGUMENT;
    *count = 0;
    if (!IsHandle(list)) return NK_ERR_ARGUMENT;
    *count = list->list.GetCount();
    return NK_OK;
  });
}

NK_EXPORT int32_t NKGetDeviceInfo(NKDeviceListHandle list, uint32_t index, NKDeviceInfo* info) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    if (!IsHandle(list)) return NK_ERR_ARGUMENT;
    return list->list.GetAt(index, info);
  });
}

NK_EXPORT int32_t NKDeleteDeviceList(NKDeviceListHandle list) {
  return nk::Guarded<int32_t>([&]() -> int32_t {
    nk::WaitMilliseconds(kDeleteWaitMs);
    if (!IsHandle(list)) return NK_ERR_ARGUMENT;
    // A pointer left in the set would pass IsHandle after its memory was freed.
    Handles().erase(list);
    delete list;
    return NK_OK;
  });
}

}  // extern "C"
