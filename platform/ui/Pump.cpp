/*
 * Delivers Qt events from inside long work and runs idle handlers when the event loop is about to
 * sleep. Filters form a stack that follows the nesting of pumps, and a counter beside the
 * documents' own busy flags tells whether any is guarded. Apart from the abort flag, which is
 * atomic, the shared state has no locking and belongs to the UI thread.
 */
#include "platform/ui/Pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/ui/Document.h"

namespace ui {
namespace {

std::vector<const InputFilter*> filters;
std::atomic<bool> userAbort{false};
int busyCount = 0;
struct IdleEntry {
  const void* key;
  std::function<void()> handler;
};
std::vector<IdleEntry>& IdleHandlers() {
  static std::vector<IdleEntry> handlers;
  return handlers;
}
bool idleDone = false;

}  // namespace

namespace detail {

bool FilterInput(const Message& msg) {
  // An innermost pump without a filter lets input through; the outer pumps' filters are not asked.
  if (filters.empty() || !*filters.back()) return false;
  return (*filters.back())(msg);
}

void InstallIdleHook() {
  static bool installed = false;
  auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  // Without a dispatcher nothing is marked as installed, so a later AddIdleHandler tries again.
  if (installed || !dispatcher) return;
  installed = true;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
    if (idleDone) return;
    // Set before the handlers run, so reaching the blocking point again before the loop wakes does
    // not repeat them.
    idleDone = true;
    RunIdle();
  });
  QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { idleDone = false; });
}

}  // namespace detail

void PumpPending(const InputFilter& filter) {
  // Only the address is kept, which is enough because the filter outlives this call.
  filters.push_back(&filter);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  filters.pop_back();
}

bool UserAbort() { return userAbort.load(); }
void SetUserAbort(bool abort) { userAbort.store(abort); }

bool AbortOnEscape(const Message& m) {
  if (m.message == WM_KEYDOWN && m.key == VK_ESCAPE) {
    SetUserAbort(true);
    return true;
  }
  return false;
}

// A guard on an already busy document holds nothing, so its end does not clear the flag of the
// outer guard.
BusyGuard::BusyGuard(Document& doc) : doc_(doc), held_(!doc.IsBusy()) {
  if (!held_) return;
  doc_.busy_ = true;
  ++busyCount;
}

BusyGuard::~BusyGuard() {
  if (!held_) return;
  doc_.busy_ = false;
  --busyCount;
}

bool AnyDocumentBusy() { return busyCount > 0; }

void WaitPumping(uint64_t ms, uint64_t sliceMs) {
  const uint64_t start = plat::TickMs();
  for (;;) {
    PumpPending();
    const uint64_t spent = plat::TickMs() - start;
    if (spent >= ms) return;
    // With ms 25 and slices of 10 the sleeps are 10, 10 and 5, if pumping takes no time. A slice
    // of 0 is raised to 1 so that the loop does not spin.
    plat::SleepMs(std::min(std::max<uint64_t>(sliceMs, 1), ms - spent));
  }
}

void RunIdle() {
  // A handler may add or remove handlers (a frame that closes): run a copy, skipping the removed.
  const std::vector<IdleEntry> handlers = IdleHandlers();
  for (const IdleEntry& e : handlers) {
    const auto& now = IdleHandlers();
    if (std::any_of(now.begin(), now.end(), [&e](const IdleEntry& n) { return n.key == e.key; })) e.handler();
  }
}

void AddIdleHandler(const void* key, std::function<void()> handler) {
  // Adding a key again replaces its handler and moves it to the end of the order.
  RemoveIdleHandler(key);
  IdleHandlers().push_back({key, std::move(handler)});
  detail::InstallIdleHook();
}

void RemoveIdleHandler(const void* key) {
  auto& h = IdleHandlers();
  h.erase(std::remove_if(h.begin(), h.end(), [key](const IdleEntry& e) { return e.key == key; }), h.end());
}

}  // namespace ui
