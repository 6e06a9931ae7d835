#include "driver/driver.hpp"

#include <cstdio>

namespace zok {

int run_program(int, char**) {
  std::puts("ZOK_DOS 1.35 beta 1 [DOS32]");
  return 0;
}

}  // namespace zok
