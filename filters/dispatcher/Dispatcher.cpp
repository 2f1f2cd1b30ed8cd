// The six exports of libimgfilter.so: each file's calls go to the plug-in of its type code, loaded
// for that file from the dispatcher's own folder and unloaded when the file is closed.

#include <dlfcn.h>
#include <limits.h>

#include <string>

#include "filters/FltInstance.h"
#include "filters/dispatcher/FilterLibrary.h"
#include "filters/include/imgfilter.h"

namespace {

class Library {
 public:
  explicit Library(void* handle) : handle_(handle) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  template <class Fn>
  Fn Bind(const char* name) const {
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }
  // The open file keeps the library from here on.
  void* Release() {
    void* h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  void* handle_;
};

// The plug-in of a type code, or the record's error: 130 for a code the dispatcher does not know,
// 131 for a plug-in that is missing or cannot be loaded.
int LoadFilter(const FltFileInfo* info, void** handle) {
  *handle = nullptr;
  if (info->type < 0 || info->type >= FLT_TYPE_LIMIT) return FLT_ERR_PARAM;
  static const int anchor = 0;
  // The dispatcher's folder does not move while it is loaded; finding it resolves every part of its
  // path, which would cost each open more than reading a small file.
  static const std::string folder = flt::ModuleFolder(&anchor);
  std::string path = flt::FilterLibraryPath(folder, info->type, PATH_MAX);
  if (path.empty()) return FLT_ERR_LIBRARY;
  *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return *handle ? FLT_OK : FLT_ERR_LIBRARY;
}

}  // namespace

extern "C" {

FLT_EXPORT int FltGetFileInfo(FltFileInfo* info) {
  if (!info) return FLT_ERR_PARAM;
  void* handle = nullptr;
  if (int r = LoadFilter(info, &handle)) return info->error = r;
  Library lib(handle);
  auto getInfo = lib.Bind<int (*)(FltFileInfo*)>("FltGetFileInfo");
  if (!getInfo) return info->error = FLT_ERR_LIBRARY;
  return getInfo(info);
}

FLT_EXPORT FLTHANDLE FltOpenFile(FltFileInfo* info) {
  if (!info) return nullptr;
  void* handle = nullptr;
  if (int r = LoadFilter(info, &handle)) {
    info->error = r;
    return nullptr;
  }
  Library lib(handle);
  auto open = lib.Bind<FltOpenFn>("FltOpenFile");
  auto close = lib.Bind<FltCloseFn>("FltCloseFile");
  auto newPage = lib.Bind<FltNewPageFn>("FltNewPage");
  auto read = lib.Bind<FltReadFn>("FltReadFile");
  auto write = lib.Bind<FltWriteFn>("FltWriteFile");
  if (!open || !close || !newPage || !read || !write) {
    info->error = FLT_ERR_LIBRARY;
    return nullptr;
  }
  FLTHANDLE file = open(info);
  if (!file) return nullptr;
  file->pfnOpen = open;
  file->pfnClose = close;
  file->pfnNewPage = newPage;
  file->pfnRead = read;
  file->pfnWrite = write;
  file->filterModule = lib.Release();
  return file;
}

FLT_EXPORT int FltReadFile(FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done) {
  if (!handle) return FLT_ERR_PARAM;
  return handle->pfnRead(handle, rows, count, done);
}

FLT_EXPORT int FltWriteFile(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done) {
  if (!handle) return FLT_ERR_PARAM;
  return handle->pfnWrite(handle, rows, count, done);
}

FLT_EXPORT int FltNewPage(FLTHANDLE handle, FltFileInfo* next) {
  if (!handle || !next) return FLT_ERR_PARAM;
  return handle->pfnNewPage(handle, next);
}

FLT_EXPORT int FltCloseFile(FLTHANDLE handle, int commit) {
  if (!handle) return FLT_ERR_PARAM;
  FltCloseFn close = handle->pfnClose;
  Library lib(handle->filterModule);  // unloaded once the filter has freed its instance
  return close(handle, commit);
}

}  // extern "C"
