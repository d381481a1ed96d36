// orbeck_floor STEP...: the floor of a command run as a process of its own (see floor.h), so
// that a floor held against a whole run of orbeck starts and ends a process as orbeck does. The
// steps are those the benchmark runs in its own process for a command on the screen.
//   orbeck_floor read BOOK.ORK replace BOOK.ASC 4194304
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "floor.h"

int main(int argc, char** argv) {
  try {
    orbeck::bench::RunFloor(
        orbeck::bench::ParseFloorArguments(std::vector<std::string>(argv + 1, argv + argc)));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "orbeck_floor: %s\n", failure.what());
    return 1;
  }
  return 0;
}
