#pragma once
// The editing operations' own cursor pictures (4001, 4002, 4005, 4009 to 4021, 4036), registered
// once with the window framework under their ids.

namespace kelda {

void RegisterEditCursors();

}  // namespace kelda
