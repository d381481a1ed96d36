#include <benchmark/benchmark.h>

#include "platform/presenter.h"

namespace orbeck {
namespace {

// A frame after one status counter changed, as during a scan of a large book.
void BM_PresentOneChangedCell(benchmark::State& state) {
  std::size_t sent = 0;
  Presenter presenter([&](std::string_view bytes) { sent += bytes.size(); }, 256);
  presenter.Resize(25, 80);
  VideoBuffer buffer;
  presenter.Present(buffer, 0);
  std::uint8_t digit = '0';
  for (auto _ : state) {
    buffer.at(20, 50).ch = digit = digit == '9' ? '0' : static_cast<std::uint8_t>(digit + 1);
    presenter.Present(buffer, 0);
  }
  benchmark::DoNotOptimize(sent);
}
BENCHMARK(BM_PresentOneChangedCell);

// A whole repaint in changing colours, as after a resize.
void BM_PresentRepaint(benchmark::State& state) {
  std::size_t sent = 0;
  Presenter presenter([&](std::string_view bytes) { sent += bytes.size(); }, 256);
  VideoBuffer buffer;
  for (std::size_t i = 0; i < buffer.cells.size(); ++i) {
    buffer.cells[i] = Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 80)};
  }
  for (auto _ : state) {
    presenter.Resize(25, 80);
    presenter.Present(buffer, 0);
  }
  benchmark::DoNotOptimize(sent);
}
BENCHMARK(BM_PresentRepaint);

}  // namespace
}  // namespace orbeck
