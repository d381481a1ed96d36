// orbeck_floor STEP...: the floor of a command run as a process of its own (see floor.h), so
// that a floor held against a whole run of orbeck starts and ends a process as orbeck does. The
// steps are those the benchmark runs in its own process for a command on the screen.
//   orbeck_floor read BOOK.ORK replace BOOK.ASC 4194304
// orbeck_floor --terminal KEY FRAME STEP...: the floor of a command on the screen, run on a
// terminal: the steps at the key KEY (a character code), then a frame of FRAME bytes.
//   orbeck_floor --terminal 13 1106 read BOOK.ORK append PRINTER.OUT 2198249
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "floor.h"

int main(int argc, char** argv) {
  using namespace orbeck::bench;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    if (arguments.size() >= 3 && arguments[0] == "--terminal") {
      const char key = static_cast<char>(std::stoi(arguments[1]));
      const std::size_t frameBytes = std::stoul(arguments[2]);
      AnswerKeyWithFloor(ParseFloorArguments({arguments.begin() + 3, arguments.end()}), key,
                         frameBytes);
    } else {
      RunFloor(ParseFloorArguments(arguments));
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "orbeck_floor: %s\n", failure.what());
    return 1;
  }
  return 0;
}
