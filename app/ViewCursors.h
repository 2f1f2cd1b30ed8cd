#pragma once
// The main view's own cursor pictures (loupe 4000, point 4001, tool 4023, tool with a point
// placed 4024, pan 4035), registered once with the window framework.

namespace kelda {

enum : int {
  kCursorLoupe = 4000,
  kCursorPoint = 4001,
  kCursorTool = 4023,
  kCursorToolPlaced = 4024,
  kCursorPan = 4035,
};

void RegisterViewCursors();

}  // namespace kelda
