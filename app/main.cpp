// kelda: the image and scanning program. Without a display it says so in one line instead of
// failing in the window system's plug-in loader.

#include <cstdio>

#include "app/DisplayCheck.h"
#include "app/QUILLARNApp.h"
#include "platform/twain/SaneSourceManager.h"

int main(int argc, char** argv) {
  if (const auto missing = kelda::MissingDisplayMessage()) {
    std::fprintf(stderr, "%s\n", missing->c_str());
    return kelda::kNoDisplayExitCode;
  }
  twain::InstallSourceManager(&twain::SaneEntry);
  kelda::CQUILLARNApp app(argc, argv);
  return app.Run();
}
