// kelda: the image and scanning program.

#include "app/QUILLARNApp.h"

int main(int argc, char** argv) {
  kelda::CQUILLARNApp app(argc, argv);
  return app.Run();
}
