#pragma once
// Long work on the UI thread: the pump that keeps windows alive between blocks of work, the
// process-wide user-abort flag, the busy guard of a document and waits that keep pumping.

#include <cstdint>
#include <functional>

#include "platform/ui/Window.h"

namespace ui {

class Document;

// True takes the message (it reaches no window).
using InputFilter = std::function<bool(const Message&)>;

// Delivers the queued events (posted input, posted commands, repaints); each input message is
// offered to the filter first. Nested pumps use the innermost filter.
void PumpPending(const InputFilter& filter = {});

// The process-wide user-abort flag (a view sets it on Escape; long work reads it between blocks).
bool UserAbort();
void SetUserAbort(bool abort);
// A filter that raises the flag on Escape and takes the key.
bool AbortOnEscape(const Message& msg);

// While held, every command whose route reaches the document is refused (and shown disabled),
// closing a frame of it or the main frame is refused, and a second guard of it is not held.
class BusyGuard {
 public:
  explicit BusyGuard(Document& doc);
  ~BusyGuard();
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  bool Held() const { return held_; }

 private:
  Document& doc_;
  bool held_;
};
// True while some document is under a guard.
bool AnyDocumentBusy();

// Waits on the current clock in slices, pumping between them.
void WaitPumping(uint64_t ms, uint64_t sliceMs = 10);

// The idle updates (bar buttons, pane controls, indicators): run when the loop is about to block,
// once per drain, and on demand by tests. A key removes its handler again.
void RunIdle();
void AddIdleHandler(const void* key, std::function<void()> handler);
void RemoveIdleHandler(const void* key);

namespace detail {
bool FilterInput(const Message& msg);
void InstallIdleHook();
}  // namespace detail

}  // namespace ui
