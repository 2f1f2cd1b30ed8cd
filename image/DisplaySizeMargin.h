#pragma once
// Pixels added to the screen's width and height when the whole-image display bitmap is sized;
// set once at start-up (the command line's "ViewAll").

namespace img {

inline int DisplaySizeMargin = 0;

}  // namespace img
