// A stand-in format plug-in for the dispatcher tests: its close reports 102, and built with
// FAKE_NO_WRITE it lacks FltWriteFile.

#include <new>

#include "filters/FltInstance.h"

extern "C" {

FLT_EXPORT int FltGetFileInfo(FltFileInfo* info) { return info->error = 0; }
FLT_EXPORT FLTHANDLE FltOpenFile(FltFileInfo* info) {
  info->error = 0;
  return new FltInstance(0x46414B45);
}
FLT_EXPORT int FltReadFile(FLTHANDLE, uint8_t*, unsigned, unsigned* done) { return *done = 7, 0; }
#ifndef FAKE_NO_WRITE
FLT_EXPORT int FltWriteFile(FLTHANDLE, const uint8_t*, unsigned, unsigned*) { return 0; }
#endif
FLT_EXPORT int FltNewPage(FLTHANDLE, FltFileInfo*) { return 0; }
FLT_EXPORT int FltCloseFile(FLTHANDLE handle, int) {
  delete handle;
  return FLT_ERR_WRITE;
}

}  // extern "C"
