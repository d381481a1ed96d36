// A driver for profilers (valgrind --tool=callgrind, perf record): the main loop answering
// presses of one key on the sample book, each frame presented through the real Presenter into a
// byte sink, as the "next record" figure does. It prints the frames, their bytes and the time
// per press.
//   orbeck_keys_driver [PRESSES] [next|down|downup]
// "down" is the figure's floor (after the 16th press every Down only beeps at the last item);
// "downup" alternates Down and Up, so that every press moves the bar.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_loop.h"
#include "core/program.h"
#include "harness.h"
#include "platform/key_codes.h"
#include "presenting_platform.h"
#include "sample_books.h"

int main(int argc, char** argv) {
  using namespace orbeck;
  const int presses = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::string what = argc > 2 ? argv[2] : "next";
  bench::WorkDir dir;
  bench::WriteFile("BOOK.ORK", bench::SampleBook(32767));
  Program program;
  program.bookFileName = "BOOK.ORK";
  OpenBook(program);
  bench::PresentingPlatform platform;
  for (int i = 0; i < presses; ++i) {
    if (what == "next") platform.AddKeys({'G'});
    else if (what == "down") platform.AddKeys({key::kDown});
    else platform.AddKeys({i % 2 == 0 ? key::kDown : key::kUp});
  }
  platform.AddKeys({key::kEsc, ' '});
  const auto start = std::chrono::steady_clock::now();
  RunMainLoop(program, platform);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  std::size_t bytes = 0;
  for (const auto& frame : platform.frames()) bytes += frame.bytes;
  std::printf("%zu frames, %zu bytes, %.2f us per press\n", platform.frames().size(), bytes,
              took.count() / std::max(presses, 1));
}
