/*
 * Keeps the one library-wide state, built on first use, and lets tests switch its raw-protocol
 * flag.
 */
#include "scanner/LibraryState.h"

#include "scanner/Scanner.h"

namespace nk {

LibraryState& Library() {
  static LibraryState state;
  return state;
}

void SetRawProtocolForTests(bool on) {
  if (on) {
    Library().flags |= kFlagRawProtocol;
  } else {
    Library().flags &= ~kFlagRawProtocol;
  }
}

}  // namespace nk
