// Painting a whole board, against a plain memset of the same bitmap in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/rows.h"
#include "life/board.h"
#include "view/board_view.h"

namespace {

// Two successive generations painted in turn, so every paint really changes pixels.
void BM_DrawBoard(benchmark::State& state) {
  const auto columns = static_cast<std::int32_t>(state.range(0));
  const auto rows = static_cast<std::int32_t>(state.range(1));
  life::TBoard even, odd;
  even.FillRandom(columns, rows, 2026);
  odd.FillRandom(columns, rows, 2026);
  // A young soup changes about half its cells each step; a settled one only a few.
  for (int64_t i = 0; i < state.range(2); ++i) even.NextGeneration();
  for (int64_t i = 0; i <= state.range(2); ++i) odd.NextGeneration();
  graphics::TBitmap bitmap;
  bool flip = false;
  for (auto _ : state) {
    view::DrawBoard(flip ? odd : even, bitmap, 874, 607);
    flip = !flip;
    benchmark::DoNotOptimize(bitmap.Pixel(0, 0));
  }
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(columns) * rows * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height()) +
                 " px, generation " + std::to_string(state.range(2)));
}

// The floor: writing every pixel of the same picture once.
void BM_Memset(benchmark::State& state) {
  const auto width = state.range(0), height = state.range(1);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
  int value = 0;
  for (auto _ : state) {
    std::memset(pixels.data(), value ^= 0xff, pixels.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + " px");
}

// The picture turned into rows for display, as a young soup sends it whole at every step.
void BM_CopyRows(benchmark::State& state) {
  const auto columns = static_cast<std::int32_t>(state.range(0));
  const auto rows = static_cast<std::int32_t>(state.range(1));
  life::TBoard board;
  board.FillRandom(columns, rows, 2026);
  graphics::TBitmap bitmap;
  view::DrawBoard(board, bitmap, 874, 607);
  const graphics::TRect whole{0, 0, bitmap.Width(), bitmap.Height()};
  std::vector<graphics::TPixel> out(static_cast<std::size_t>(whole.Right) *
                                    static_cast<std::size_t>(whole.Bottom));
  for (auto _ : state) {
    graphics::CopyRows(bitmap, whole, out.data(), whole.Right);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(whole.Right) + "x" + std::to_string(whole.Bottom) + " px");
}

}  // namespace

BENCHMARK(BM_CopyRows)->Args({874, 607})->Args({437, 303})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBoard)
    ->Args({874, 607, 0})
    ->Args({874, 607, 1000})
    ->Args({437, 303, 0})
    ->Args({437, 303, 1000})
    ->Args({60, 60, 0})
    ->Args({60, 60, 1000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memset)->Args({874, 607})->Args({600, 600})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
