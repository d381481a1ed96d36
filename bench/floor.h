#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orbeck::bench {

// A file is read in blocks of this many bytes into one buffer, as `dd bs=128k` reads it: a block
// the processor's nearer caches hold. A read of the whole file in one go into memory of its size
// costs a page fault for every 4 KiB of it, which only a command that must hold the whole file
// has to pay (FloorStep::Kind::load).
inline constexpr std::size_t kFloorReadBlock = 128 * 1024;

// The floor of a command: the system calls it cannot do without, on as many bytes as the command
// moves: each file it reads read once, each file it writes written by one write. What a write
// costs depends on how many bytes it takes, not on what they are.
struct FloorStep {
  enum class Kind {
    read,     // the whole file, in blocks of kFloorReadBlock
    load,     // the whole file, one read into fresh memory of its size: for a command that must
              // hold all of it at once, as a sort does
    replace,  // one write to a new file beside path, fsync, rename over path, fsync of the directory
    synced,   // one write to path (created or emptied), fdatasync
    append,   // one write appended to path
    write,    // one write to path (created or emptied)
    overwrite,  // one write over the first size bytes of path (the rest kept), fdatasync
    // Every file of the folder path: opened in it (openat), one fstat, one read each.
    readFolder,
    // count files of size bytes into the folder path (made when missing): each one write to a
    // new temporary file, then one syncfs, each renamed to its name, one fsync of the folder.
    batch,
  };
  Kind kind;
  std::string path;
  std::size_t size = 0;  // the bytes written (a read or a load takes the whole file)
  std::size_t count = 0;  // the files of a batch
};

// Runs the steps in order and yields the milliseconds they took. Their one buffer, as large as
// the largest write (and at least a read block), is mapped and filled before the first step and
// outside that time, as a program has its bytes in memory before it writes them.
double RunFloor(const std::vector<FloorStep>& steps);

// The floor of a command on the screen, run as a program on a terminal (bench/orbeck_floor
// --terminal): with its buffer filled, it waits in poll() for keys on standard input and answers
// each with one byte, until key comes; that one it answers by running the steps and then
// writing frameBytes bytes, the size of the frame the command ends with. So a key's way to an
// idle program and its answer's way back cost the floor what they cost the command. Returns
// when standard input ends.
void AnswerKeyWithFloor(const std::vector<FloorStep>& steps, char key, std::size_t frameBytes);

// What the steps do, in words to redo them by with dd or a few lines of C: "read BOOK.ORK
// (8388352 B) in 128 KiB blocks; one write of 2198249 B appended to PRINTER.OUT".
std::string DescribeFloor(const std::vector<FloorStep>& steps);
// The same for the steps run at a key on a terminal, and the frame written after them.
std::string DescribeFloorAtKey(const std::vector<FloorStep>& steps, std::size_t frameBytes);

// The same steps as the arguments of bench/orbeck_floor, the floor of a command run as a
// process of its own, and back: "read PATH", "replace PATH SIZE", "batch DIR SIZE COUNT", and so on.
std::vector<std::string> FloorArguments(const std::vector<FloorStep>& steps);
std::vector<FloorStep> ParseFloorArguments(const std::vector<std::string>& arguments);

}  // namespace orbeck::bench
