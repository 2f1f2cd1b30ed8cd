#pragma once
// The checks every export of the library applies before it acts.

#include <new>
#include <type_traits>

#include "scanner/include/norvik32.h"
#include "scanner/session/LibraryState.h"
#include "scanner/session/Scanner.h"

namespace nk {

// The open session, or null when no scanner is open.
inline CScanner* OpenSession() {
  LibraryState& state = Library();
  if (!state.openMarker.IsHeld() || !state.session) return nullptr;
  return state.session.get();
}

inline bool SessionExists() { return Library().openMarker.IsHeld() || Library().session != nullptr; }

// The open session when it is neither scanning nor in diagnostics.
inline CScanner* IdleSession() {
  CScanner* session = OpenSession();
  return (session && !session->IsScanning() && !session->InDiagnostics()) ? session : nullptr;
}

// Runs the body of an export: nothing is thrown across the C interface. Memory exhaustion answers
// 10, anything else 9 (the library cannot act now); a handle export answers null, a void one
// nothing.
template <class R, class F>
R Guarded(F&& body) noexcept {
  auto fail = [](int32_t code) -> R {
    if constexpr (std::is_void_v<R>) {
      static_cast<void>(code);
    } else if constexpr (std::is_pointer_v<R>) {
      return nullptr;
    } else {
      return static_cast<R>(code);
    }
  };
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return fail(NK_ERR_MEMORY);
  } catch (...) {
    return fail(NK_ERR_NOT_READY);
  }
}

}  // namespace nk
