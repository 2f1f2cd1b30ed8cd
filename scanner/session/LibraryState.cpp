#include "scanner/session/LibraryState.h"

#include "scanner/session/Scanner.h"

namespace nk {

// Never destroyed: the unload handler closes the scanner after static objects may be gone.
LibraryState& Library() {
  static LibraryState* const state = new LibraryState();
  return *state;
}

void SetRawProtocolForTests(bool on) {
  if (on) {
    Library().flags |= kFlagRawProtocol;
  } else {
    Library().flags &= ~kFlagRawProtocol;
  }
}

}  // namespace nk
