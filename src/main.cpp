#include <string>
#include <vector>

#include "core/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  (void)args;
  return 0;
}
