#pragma once
// The six functions of the filter dispatcher as the document calls them. Every read and write of
// an image file goes through this table; it points at libimgfilter.so's exports, and tests put a
// recording or failing table in front of them.

#include <string>

#include "filters/include/imgfilter.h"

namespace kelda {

struct FilterApi {
  int (*getFileInfo)(FltFileInfo* info);
  FLTHANDLE (*openFile)(FltFileInfo* info);
  int (*readFile)(FLTHANDLE handle, uint8_t* rows, unsigned count, unsigned* done);
  int (*writeFile)(FLTHANDLE handle, const uint8_t* rows, unsigned count, unsigned* done);
  int (*newPage)(FLTHANDLE handle, FltFileInfo* next);
  int (*closeFile)(FLTHANDLE handle, int commit);
};

// The dispatcher's own functions.
const FilterApi& DispatcherApi();
// The table in use; SetFilterApi(nullptr) restores the dispatcher's.
const FilterApi& Filters();
void SetFilterApi(const FilterApi* api);

// Whether a path fits the record's path field with its terminating zero. A longer one would be
// cut into the name of another file.
bool FitsPathField(const std::string& path);

}  // namespace kelda
