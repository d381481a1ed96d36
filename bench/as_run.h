#pragma once

#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace orbeck::bench {

// The bulk commands of the program at orbeck as a user runs them on the largest book: on the
// screen, from the last key written to its pseudo-terminal to the last byte of the frame that
// ends the command; and the verbs, each a whole process. Each is held against its floor (the
// system calls it cannot do without, see floor.h), measured as the command is: for a command on
// the screen, the steps run at the same key by a program of their own (floorBinary) waiting on
// a terminal, which answers with a frame of the command's size, timed from the key to the
// frame; for a verb, the steps in a process of its own, timed whole. Command and floor run in
// turn, each after the same preparation, so both see the machine as it is over the same
// stretch of time. Only the figures wanted returns true for run.
std::vector<Row> CommandsAsRun(const std::string& orbeck, const std::string& floorBinary,
                               const std::function<bool(const std::string&)>& wanted);

}  // namespace orbeck::bench
