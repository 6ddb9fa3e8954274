// Generation speed: the rule written literally (every neighbour read at wrapped coordinates
// with %, then the new board copied over the old) next to Board::NextGeneration with each kernel
// (the plan's choice, "planned", and each step it chooses from), on random boards of the same
// sizes, and a plain copy of as many cells: what any step must at least move, which bounds a board
// larger than the caches. items_per_second is cell updates (or cells copied) per second. The steps
// run the copy built for the widest vectors this processor has, up to ORVANTO_WIDEST_VECTORS: `make
// bench` measures each level.
//
// Fill speed: FillRandom again at the size the board has (what "Casuale" does most of the time),
// FillRandom of a new size (the first fill: the boards are allocated), and, as the bound both
// are measured against, drawing the same number of outputs from std::mt19937. items_per_second
// is cells (or outputs) per second.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "life/board.h"
#include "life/test_support.h"

namespace {

using life::testing::TColumns;

constexpr std::uint32_t kSeed = 20240601u;

const std::pair<std::int32_t, std::int32_t> kSizes[] = {
    {60, 60}, {874, 607}, {4096, 4096}, {1, 100000}, {100000, 1}};

// The same random board for every contender of a size. Made once per size: the benchmark
// library calls each benchmark function several times while it settles the iteration count,
// and drawing 16 million cells each time would dominate the run.
const TColumns& RandomColumns(std::int32_t columns, std::int32_t rows) {
  static std::map<std::pair<std::int32_t, std::int32_t>, TColumns> made;
  auto [it, inserted] = made.try_emplace({columns, rows});
  if (inserted) {
    life::TBoard board;
    board.FillRandom(columns, rows, kSeed);
    it->second = life::testing::Snapshot(board);
  }
  return it->second;
}

void SetCellRate(benchmark::State& state, std::int32_t columns, std::int32_t rows) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(columns) * rows);
}

void BM_Literal(benchmark::State& state, std::int32_t columns, std::int32_t rows) {
  TColumns cells = RandomColumns(columns, rows);
  TColumns next = cells;
  for (auto _ : state) {
    life::testing::LiteralStep(cells, next);
    cells = next;
    benchmark::DoNotOptimize(cells.front().data());
    benchmark::ClobberMemory();
  }
  SetCellRate(state, columns, rows);
}

void BM_NextGeneration(benchmark::State& state, const life::TStepKernel* kernel,
                       std::int32_t columns, std::int32_t rows) {
  life::TBoard board;
  life::BoardSeam::UseKernel(board, *kernel);
  board.LoadCells(RandomColumns(columns, rows));
  for (auto _ : state) {
    board.NextGeneration();
    benchmark::DoNotOptimize(board.Cells().front());
    benchmark::ClobberMemory();
  }
  SetCellRate(state, columns, rows);
}

// Cells in pages of their own, in huge pages where the system gives them on request, as the
// board asks for them: a floor on smaller pages would be a lower bar than the board faces.
struct TUnmap {
  std::size_t bytes;
  void operator()(void* block) const { munmap(block, bytes); }
};
using TMapped = std::unique_ptr<void, TUnmap>;

TMapped MapCells(std::size_t count, int value) {
  const std::size_t bytes = count * sizeof(std::int32_t);
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  madvise(block, bytes, MADV_HUGEPAGE);
  std::fill_n(static_cast<std::int32_t*>(block), count, value);
  return TMapped(block, TUnmap{bytes});
}

// The floor for a step: one board read, the other written, with nothing computed.
void BM_CopyCells(benchmark::State& state, std::int32_t columns, std::int32_t rows) {
  const auto count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  TMapped from = MapCells(count, 1), to = MapCells(count, 0);
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), count * sizeof(std::int32_t));
    std::swap(from, to);
    benchmark::DoNotOptimize(from.get());
    benchmark::ClobberMemory();
  }
  SetCellRate(state, columns, rows);
}

// The bound for a fill: one MT19937 output per cell, every output used.
void BM_Mt19937(benchmark::State& state, std::int32_t columns, std::int32_t rows) {
  const std::int64_t count = static_cast<std::int64_t>(columns) * rows;
  for (auto _ : state) {
    std::mt19937 generator(kSeed);
    std::uint32_t bits = 0;
    for (std::int64_t i = 0; i < count; ++i) bits += static_cast<std::uint32_t>(generator() >> 31);
    benchmark::DoNotOptimize(bits);
  }
  SetCellRate(state, columns, rows);
}

// The step that skips the tiles that cannot change, over a stretch of a random board's life:
// generations `first` to `last` - 1, the board loaded again (outside the timing) each time it
// reaches `last`. The share of tiles it computed is the counter "computed".
void BM_SkippingTiles(benchmark::State& state, std::int32_t columns, std::int32_t rows, int first,
                      int last) {
  life::TBoard board;
  life::BoardSeam::UseTiles(board);
  board.LoadCells(RandomColumns(columns, rows));
  for (int generation = 0; generation < first; ++generation) board.NextGeneration();
  const TColumns start = life::testing::Snapshot(board);
  const double tiles = static_cast<double>(board.Changes().Across()) * board.Changes().Down();
  double computed = 0;
  int generation = first;
  for (auto _ : state) {
    if (generation == last) {
      state.PauseTiming();
      board.LoadCells(start);  // forgets what the step knew: one whole step in a stretch
      generation = first;
      state.ResumeTiming();
    }
    board.NextGeneration();
    ++generation;
    computed += static_cast<double>(board.Changes().ComputedTiles());
    benchmark::DoNotOptimize(board.Cells().front());
    benchmark::ClobberMemory();
  }
  SetCellRate(state, columns, rows);
  state.counters["computed"] = computed / tiles / static_cast<double>(state.iterations());
}

// A board filled again at its own size.
void BM_FillRandomAgain(benchmark::State& state, std::int32_t columns, std::int32_t rows) {
  life::TBoard board;
  board.FillRandom(columns, rows, kSeed);
  for (auto _ : state) {
    board.FillRandom(columns, rows, kSeed);
    benchmark::DoNotOptimize(board.Cells().front());
    benchmark::ClobberMemory();
  }
  SetCellRate(state, columns, rows);
}

// The first fill of a size: a new board each time, so the boards are allocated and their pages
// met for the first time (the board of the previous iteration is freed outside the timing).
void BM_FillRandomFirst(benchmark::State& state, std::int32_t columns, std::int32_t rows) {
  for (auto _ : state) {
    state.PauseTiming();
    auto board = std::make_unique<life::TBoard>();
    state.ResumeTiming();
    board->FillRandom(columns, rows, kSeed);
    benchmark::DoNotOptimize(board->Cells().front());
    benchmark::ClobberMemory();
    state.PauseTiming();
    board.reset();
    state.ResumeTiming();
  }
  SetCellRate(state, columns, rows);
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [columns, rows] : kSizes) {
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    benchmark::RegisterBenchmark(("Literal/" + size).c_str(), BM_Literal, columns, rows)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("CopyCells/" + size).c_str(), BM_CopyCells, columns, rows)
        ->Unit(benchmark::kMicrosecond);
    for (const life::TStepKernel& kernel : life::AvailableKernels()) {
      benchmark::RegisterBenchmark(
          ("NextGeneration/" + std::string(kernel.name) + "/" + size).c_str(), BM_NextGeneration,
          &kernel, columns, rows)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  // The tiles' step over what a 1 ms run of the largest board at one pixel a cell goes through:
  // its first second (young), its first five, and a settled board (most of it still lifes and
  // blinkers, a few gliders).
  for (const auto& [name, first, last] :
       {std::tuple{"young", 0, 1000}, {"first5000", 0, 5000}, {"settled", 9000, 10000}}) {
    benchmark::RegisterBenchmark(("SkippingTiles/" + std::string(name) + "/874x607").c_str(),
                                 BM_SkippingTiles, 874, 607, first, last)
        ->Iterations(last - first)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const auto& [columns, rows] : {std::pair{874, 607}, {4096, 4096}}) {
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    benchmark::RegisterBenchmark(("Mt19937Outputs/" + size).c_str(), BM_Mt19937, columns, rows)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("FillRandom/again/" + size).c_str(), BM_FillRandomAgain, columns,
                                 rows)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("FillRandom/first/" + size).c_str(), BM_FillRandomFirst, columns,
                                 rows)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
