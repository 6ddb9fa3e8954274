// Painting a whole board and copying the picture out, in colours and in black and white, against
// a plain memset of the same picture in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/rows.h"
#include "life/board.h"
#include "view/board_view.h"

namespace {

// Two successive generations painted in turn, so every paint really changes pixels, and every
// cell is painted (neither board is the other's step); through one picture kept with the bitmap,
// as the main window paints.
void DrawBoard(benchmark::State& state, graphics::TBitmapFormat format) {
  const auto columns = static_cast<std::int32_t>(state.range(0));
  const auto rows = static_cast<std::int32_t>(state.range(1));
  life::TBoard even, odd;
  even.FillRandom(columns, rows, 2026);
  odd.FillRandom(columns, rows, 2026);
  // A young soup changes about half its cells each step; a settled one only a few.
  for (int64_t i = 0; i < state.range(2); ++i) even.NextGeneration();
  for (int64_t i = 0; i <= state.range(2); ++i) odd.NextGeneration();
  graphics::TBitmap bitmap(format);
  view::TBoardPicture picture(bitmap);
  bool flip = false;
  for (auto _ : state) {
    view::DrawBoard(flip ? odd : even, picture, 874, 607);
    flip = !flip;
    benchmark::DoNotOptimize(bitmap.Pixel(0, 0));
  }
  state.counters["cells/s"] = benchmark::Counter(
      static_cast<double>(columns) * rows * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height()) +
                 " px, generation " + std::to_string(state.range(2)));
}

void BM_DrawBoard(benchmark::State& state) {
  DrawBoard(state, graphics::TBitmapFormat::kColors);
}
void BM_DrawBoardBits(benchmark::State& state) {
  DrawBoard(state, graphics::TBitmapFormat::kBlackWhite);
}

// A run as the main window makes it: a step, then the picture of the new generation, which
// paints only the tiles the step changed (or, where range(4) is 0, every cell: an empty bracket
// tells the picture its bitmap was written by other hands). Over generations range(2) to
// range(3) - 1 of a random board, filled again (outside the timing) when it gets there; one pixel
// a cell.
void BM_StepAndDraw(benchmark::State& state) {
  const auto columns = static_cast<std::int32_t>(state.range(0));
  const auto rows = static_cast<std::int32_t>(state.range(1));
  const auto first = state.range(2), last = state.range(3);
  const bool onlyChanges = state.range(4) != 0;
  life::TBoard board;
  graphics::TBitmap bitmap(graphics::TBitmapFormat::kBlackWhite);
  view::TBoardPicture picture(bitmap);
  auto start = [&] {
    board.FillRandom(columns, rows, 2026);
    for (int64_t i = 0; i < first; ++i) board.NextGeneration();
    view::DrawBoard(board, picture, columns, rows);
  };
  start();
  int64_t generation = first;
  for (auto _ : state) {
    if (generation == last) {
      state.PauseTiming();
      start();
      generation = first;
      state.ResumeTiming();
    }
    board.NextGeneration();
    if (!onlyChanges) {
      bitmap.BeginUpdate();
      bitmap.EndUpdate();
    }
    view::DrawBoard(board, picture, columns, rows);
    ++generation;
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(columns) + "x" + std::to_string(rows) + ", generations " +
                 std::to_string(first) + " to " + std::to_string(last) +
                 (onlyChanges ? "" : ", every cell painted"));
}

// A run's picture going into the image shared with the X server after each step: the parts the
// picture announced, every row of them, or (where range(2) is 1) only the rows of sixteen pixels
// whose bits changed. The copy alone is timed, over a random board's first 5,000 generations
// (filled again when it gets there); one pixel a cell.
void BM_CopyRunsParts(benchmark::State& state) {
  const auto columns = static_cast<std::int32_t>(state.range(0));
  const auto rows = static_cast<std::int32_t>(state.range(1));
  const bool changedRows = state.range(2) != 0;
  life::TBoard board;
  graphics::TBitmap bitmap(graphics::TBitmapFormat::kBlackWhite);
  view::TBoardPicture picture(bitmap);
  std::vector<graphics::TRect> parts;
  bitmap.OnChange = [&](const graphics::TBitmapChange& change) {
    parts.insert(parts.end(), change.repaint.begin(), change.repaint.end());
  };
  // Rows of whole cache lines, starting on one, as in the shared image; black, as it starts.
  const std::ptrdiff_t stride = (columns + 15) / 16 * 16;
  std::vector<graphics::TPixel> image(static_cast<std::size_t>(stride * rows + 16));
  graphics::TPixel* const first =
      image.data() + (16 - reinterpret_cast<std::uintptr_t>(image.data()) / 4 % 16) % 16;
  graphics::TRowsShown shown(columns, rows);
  auto copy = [&] {
    for (const graphics::TRect& r : parts) {
      const graphics::TRect part = graphics::Intersect(r, {0, 0, bitmap.Width(), bitmap.Height()});
      if (part.IsEmpty()) continue;
      graphics::TPixel* const at = first + part.Top * stride + part.Left;
      if (changedRows)
        shown.Copy(bitmap, part, at, stride);
      else
        graphics::CopyRows(bitmap, part, at, stride, true);
    }
    parts.clear();
  };
  auto start = [&] {
    board.FillRandom(columns, rows, 2026);
    view::DrawBoard(board, picture, columns, rows);
    copy();
  };
  start();
  int64_t generation = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (generation == 5000) {
      start();
      generation = 0;
    }
    board.NextGeneration();
    view::DrawBoard(board, picture, columns, rows);
    ++generation;
    state.ResumeTiming();
    copy();
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(columns) + "x" + std::to_string(rows) +
                 ", generations 0 to 5000, " +
                 (changedRows ? "the rows that changed" : "every row of the parts changed"));
}

// The floor: writing every pixel of the same picture once, at 32 bits a pixel or at 1.
void Memset(benchmark::State& state, int bitsPerPixel) {
  const auto width = state.range(0), height = state.range(1);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * bitsPerPixel / 8));
  int value = 0;
  for (auto _ : state) {
    std::memset(pixels.data(), value ^= 0xff, pixels.size());
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(width) + "x" + std::to_string(height) + " px");
}
void BM_Memset(benchmark::State& state) {
  Memset(state, 32);
}
void BM_MemsetBits(benchmark::State& state) {
  Memset(state, 1);
}

// How the picture goes out for display.
enum class TCopyWay {
  kPixelRows,     // rows of pixels, one after the other
  kAroundCaches,  // rows of pixels around the caches, as into the image shared with the X server
  kBits,          // rows of bits, as through the socket
};

// The picture turned into rows for display, as a young soup sends it whole at every step.
void CopyRows(benchmark::State& state, graphics::TBitmapFormat format, TCopyWay way) {
  const auto columns = static_cast<std::int32_t>(state.range(0));
  const auto rows = static_cast<std::int32_t>(state.range(1));
  life::TBoard board;
  board.FillRandom(columns, rows, 2026);
  graphics::TBitmap bitmap(format);
  view::DrawBoard(board, bitmap, 874, 607);
  const graphics::TRect whole{0, 0, bitmap.Width(), bitmap.Height()};
  // Rows of whole cache lines, starting on one, as in the shared image.
  const std::ptrdiff_t stride = (whole.Right + 15) / 16 * 16,
                       byteStride = (whole.Right + 31) / 32 * 4;
  std::vector<graphics::TPixel> out(static_cast<std::size_t>(stride * whole.Bottom + 16));
  graphics::TPixel* const first =
      out.data() + (16 - reinterpret_cast<std::uintptr_t>(out.data()) / 4 % 16) % 16;
  for (auto _ : state) {
    switch (way) {
      case TCopyWay::kPixelRows:
        graphics::CopyRows(bitmap, whole, out.data(), whole.Right, false);
        break;
      case TCopyWay::kAroundCaches:
        graphics::CopyRows(bitmap, whole, first, stride, true);
        break;
      case TCopyWay::kBits:
        graphics::CopyRowBits(bitmap, whole, reinterpret_cast<std::uint8_t*>(first), byteStride,
                              false);
        break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(whole.Right) + "x" + std::to_string(whole.Bottom) + " px" +
                 (way == TCopyWay::kAroundCaches ? ", around the caches"
                  : way == TCopyWay::kBits       ? ", as bits"
                                                 : ""));
}
void BM_CopyRows(benchmark::State& state) {
  CopyRows(state, graphics::TBitmapFormat::kColors, TCopyWay::kPixelRows);
}
void BM_CopyRowsAroundCaches(benchmark::State& state) {
  CopyRows(state, graphics::TBitmapFormat::kColors, TCopyWay::kAroundCaches);
}
void BM_CopyRowBits(benchmark::State& state) {
  CopyRows(state, graphics::TBitmapFormat::kColors, TCopyWay::kBits);
}
void BM_BitsCopyRows(benchmark::State& state) {
  CopyRows(state, graphics::TBitmapFormat::kBlackWhite, TCopyWay::kPixelRows);
}
void BM_BitsCopyRowsAroundCaches(benchmark::State& state) {
  CopyRows(state, graphics::TBitmapFormat::kBlackWhite, TCopyWay::kAroundCaches);
}
void BM_BitsCopyRowBits(benchmark::State& state) {
  CopyRows(state, graphics::TBitmapFormat::kBlackWhite, TCopyWay::kBits);
}

}  // namespace

void CopyRowsCases(benchmark::internal::Benchmark* b) {
  b->Args({874, 607})->Args({437, 303});
}
void DrawBoardCases(benchmark::internal::Benchmark* b) {
  b->Args({874, 607, 0})
      ->Args({874, 607, 1000})
      ->Args({437, 303, 0})
      ->Args({437, 303, 1000})
      ->Args({60, 60, 0})
      ->Args({60, 60, 1000});
}

BENCHMARK(BM_CopyRows)->Apply(CopyRowsCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyRowsAroundCaches)->Apply(CopyRowsCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyRowBits)->Apply(CopyRowsCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitsCopyRows)->Apply(CopyRowsCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitsCopyRowsAroundCaches)->Apply(CopyRowsCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitsCopyRowBits)->Apply(CopyRowsCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBoard)->Apply(DrawBoardCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBoardBits)->Apply(DrawBoardCases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepAndDraw)
    ->Args({874, 607, 0, 5000, 1})
    ->Args({874, 607, 0, 5000, 0})
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyRunsParts)
    ->Args({874, 607, 0})
    ->Args({874, 607, 1})
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memset)->Args({874, 607})->Args({600, 600})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemsetBits)->Args({874, 607})->Args({600, 600})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
