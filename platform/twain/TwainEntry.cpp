/*
 * Keeps the installed entry point in one atomic pointer and backs containers with plain heap
 * blocks, so a handle is simply the block's address.
 */
#include "platform/twain/Twain.h"

#include <atomic>

namespace twain {

namespace {
std::atomic<DSMENTRYPROC> g_entry{nullptr};
}

// A request for zero bytes still allocates one, so null can only mean that memory ran out.
TW_HANDLE AllocContainer(size_t bytes) { return std::calloc(1, bytes == 0 ? 1 : bytes); }
void* LockContainer(TW_HANDLE handle) { return handle; }
void UnlockContainer(TW_HANDLE) {}
void FreeContainer(TW_HANDLE handle) { std::free(handle); }

void InstallSourceManager(DSMENTRYPROC entry) { g_entry.store(entry); }
DSMENTRYPROC LoadSourceManager() { return g_entry.load(); }

}  // namespace twain
