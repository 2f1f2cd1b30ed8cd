#pragma once
// Unwinds a long operation after its failure has been reported (or after the user cancelled it):
// callers catch it and show nothing more.

namespace kelda {

struct CUserException {};

}  // namespace kelda
