// A second process for the library tests: opens a scanner through the library, reports the result
// on its standard output and keeps the scanner open until its standard input is closed.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "scanner/include/norvik32.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  NKSelectInterface(std::atoi(argv[1]), nullptr, 0);
  const int32_t result = NKOpen(argv[2], 0, nullptr);
  std::printf("%d\n", result);
  std::fflush(stdout);
  char byte;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  NKClose();
  return 0;
}
