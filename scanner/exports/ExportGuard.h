#pragma once
// The checks every export of the library applies before it acts.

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

}  // namespace nk
