/*
 * Keeps a constant default table and a pointer to the one in use; the pointer is borrowed, so a
 * replacement table must outlive its use.
 */
#include "app/FilterApi.h"

namespace kelda {

namespace {
const FilterApi kDispatcher{FltGetFileInfo, FltOpenFile, FltReadFile, FltWriteFile, FltNewPage, FltCloseFile};
const FilterApi* current = &kDispatcher;
}  // namespace

const FilterApi& DispatcherApi() { return kDispatcher; }
const FilterApi& Filters() { return *current; }
void SetFilterApi(const FilterApi* api) { current = api ? api : &kDispatcher; }

bool FitsPathField(const std::string& path) { return path.size() < FLT_PATH_MAX; }

}  // namespace kelda
