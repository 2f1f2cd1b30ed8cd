#pragma once
// A filter table in front of the dispatcher for the browser's tests: counts opens and header
// reads, and runs a hook per read.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/FilterApi.h"

namespace browsetest {

// Stands in front of the dispatcher: counts opens and header reads, and runs a hook per read.
class CountingFilters {
 public:
  CountingFilters() {
    active = this;
    kelda::SetFilterApi(&api_);
  }
  ~CountingFilters() {
    kelda::SetFilterApi(nullptr);
    active = nullptr;
  }
  int opens = 0;
  int infos = 0;
  std::vector<std::string> opened;
  std::function<void()> onRead;
  std::function<void(FltFileInfo*)> onInfo;  // may change what the header says
  static inline CountingFilters* active = nullptr;

 private:
  static const kelda::FilterApi& Real() { return kelda::DispatcherApi(); }
  static int GetInfo(FltFileInfo* info) {
    ++active->infos;
    const int r = Real().getFileInfo(info);
    if (active->onInfo) active->onInfo(info);
    return r;
  }
  static FLTHANDLE Open(FltFileInfo* info) {
    ++active->opens;
    active->opened.push_back(std::filesystem::path(info->path).filename().string());
    FLTHANDLE h = Real().openFile(info);
    if (h && active->onInfo) active->onInfo(info);
    return h;
  }
  static int Read(FLTHANDLE h, uint8_t* rows, unsigned count, unsigned* done) {
    if (active->onRead) active->onRead();
    return Real().readFile(h, rows, count, done);
  }
  static int Write(FLTHANDLE h, const uint8_t* rows, unsigned count, unsigned* done) {
    return Real().writeFile(h, rows, count, done);
  }
  static int NewPage(FLTHANDLE h, FltFileInfo* info) { return Real().newPage(h, info); }
  static int Close(FLTHANDLE h, int commit) { return Real().closeFile(h, commit); }
  kelda::FilterApi api_{GetInfo, Open, Read, Write, NewPage, Close};
};

}  // namespace browsetest
