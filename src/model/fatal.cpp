#include "model/fatal.h"

#include <cstdio>
#include <cstdlib>

void fatal_exit(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}
