// The device-list exports. Handles are checked against the lists this library handed out.

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "scanner/ExportGuard.h"
#include "scanner/LibraryClock.h"
#include "scanner/include/norvik32.h"

// Starts with no records and a filter that already has a valid size and signature, so a list made
// without a usable caller filter still carries a complete one.
struct NKDeviceList {
  std::vector<NKDeviceInfo> records;
  NKDeviceFilter filter{sizeof(NKDeviceFilter), NK_DEVICE_FILTER_SIGNATURE, 2, {}};
};

namespace {

constexpr uint32_t kDeleteWaitMs = 100;
// Copying stops where the reserved field begins, so that part of the caller's structure keeps its
// contents.
constexpr size_t kCopiedInfoBytes = offsetof(NKDeviceInfo, reserved);

std::set<NKDeviceList*>& Handles() {
  static std::set<NKDeviceList*> handles;
  return handles;
}

// Compares the pointer value only and never reads through it, so a null, foreign or already
// deleted handle is refused without touching its memory.
bool IsHandle(NKDeviceListHandle list) { return list && Handles().count(list) != 0; }

}  // namespace

extern "C" {

NK_EXPORT NKDeviceListHandle NKCreateDeviceList(const NKDeviceFilter* filter) {
  if (nk::SessionExists()) return nullptr;
  std::unique_ptr<NKDeviceList> list(new (std::nothrow) NKDeviceList());
  if (!list) return nullptr;
  // A filter of another size or signature is ignored rather than refused, and the default filter
  // stays in place.
  if (filter && filter->size == sizeof(NKDeviceFilter) && filter->signature == NK_DEVICE_FILTER_SIGNATURE)
    std::memcpy(&list->filter, filter, sizeof(NKDeviceFilter));
  // Filling the list from the Still Image device list comes with the device-list commands.
  Handles().insert(list.get());
  // The caller holds the list from here on and gives it back through NKDeleteDeviceList.
  return list.release();
}

NK_EXPORT int32_t NKGetDeviceListSize(NKDeviceListHandle list, int32_t* count) {
  if (!count) return NK_ERR_ARGUMENT;
  *count = 0;
  if (!IsHandle(list)) return NK_ERR_ARGUMENT;
  *count = static_cast<int32_t>(list->records.size());
  return NK_OK;
}

NK_EXPORT int32_t NKGetDeviceInfo(NKDeviceListHandle list, uint32_t index, NKDeviceInfo* info) {
  // The handle is tested first because the index check reads the list; an empty list refuses index
  // 0 too.
  if (!IsHandle(list) || !info || index >= list->records.size()) return NK_ERR_ARGUMENT;
  std::memcpy(info, &list->records[index], kCopiedInfoBytes);
  return NK_OK;
}

NK_EXPORT int32_t NKDeleteDeviceList(NKDeviceListHandle list) {
  // The wait comes before the handle check, so a refused handle takes the 100 ms as well.
  nk::WaitMilliseconds(kDeleteWaitMs);
  if (!IsHandle(list)) return NK_ERR_ARGUMENT;
  // Leaves the set before the memory goes, so the set holds no pointer to a deleted list.
  Handles().erase(list);
  delete list;
  return NK_OK;
}

}  // extern "C"
