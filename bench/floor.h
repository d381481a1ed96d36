#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orbeck::bench {

// The floor of a command: the system calls it cannot do without, each made once, on as many
// bytes as the command moves. The bytes written are those read (or, past them, untouched fresh
// memory): what a write costs depends on how many bytes it takes, not on what they are.
struct FloorStep {
  enum class Kind {
    read,     // the whole file, one read into fresh memory
    replace,  // one write to a new file beside path, fsync, rename over path, fsync of the directory
    synced,   // one write to path (created or emptied), fdatasync
    append,   // one write appended to path
    write,    // one write to path (created or emptied)
    // Every file of the folder path: opened in it (openat), one fstat, one read each.
    readFolder,
    // count files of size bytes into the folder path (made when missing): each one write to a
    // new temporary file, then one syncfs, each renamed to its name, one fsync of the folder.
    batch,
  };
  Kind kind;
  std::string path;
  std::size_t size = 0;  // the bytes written (a read takes the whole file)
  std::size_t count = 0;  // the files of a batch
};

// Runs the steps in order, in one buffer of fresh memory as large as the largest of them.
void RunFloor(const std::vector<FloorStep>& steps);

// The same steps as the arguments of bench/orbeck_floor, the floor of a command run as a
// process of its own, and back: "read PATH", "replace PATH SIZE", "batch DIR SIZE COUNT", and so on.
std::vector<std::string> FloorArguments(const std::vector<FloorStep>& steps);
std::vector<FloorStep> ParseFloorArguments(const std::vector<std::string>& arguments);

}  // namespace orbeck::bench
