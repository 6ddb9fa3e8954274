// Prints boards computed by the engine, so that the GUI tests compare the screen with the board
// the program must show instead of with pictures written down by hand.
//
//   expected_board board W H SEED [FIRST [LAST]]
//       Fills a W x H board from SEED the way "Casuale" does, then prints generations FIRST to
//       LAST (default 0 0): a line "generation N", then H lines of W characters, '1' for an
//       alive cell and '0' for a dead one (line r is row r, character c is column c).
//   expected_board still W H SEED MAXGEN
//       Prints the first generation g <= MAXGEN that equals generation g + 1 (the board stopped
//       changing), or "none".
//   expected_board ask
//       Answers questions read from stdin, one a line, so that a test predicts what the program
//       does with its own code: "field TEXT" prints the number ParseIntField reads in TEXT, or
//       "none"; "bytes W H" prints the bytes the two boards of W x H take.
//   expected_board room
//       Prints the memory room the program reads for this process, one bound a line ("available",
//       "cgroup", "address-space", "data"), in bytes or "none", then "least".
//   expected_board find W H SEED MAXGEN
//       Reads a board from standard input (H lines of W characters, as printed above) and prints
//       the first generation g <= MAXGEN equal to it, or "none": which generation a picture
//       read off the screen shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fields/int_field.h"
#include "host/memory_room.h"
#include "life/board.h"

namespace {

[[noreturn]] void Usage() {
  std::fputs(
      "usage: expected_board board W H SEED [FIRST [LAST]]\n"
      "       expected_board still W H SEED MAXGEN\n"
      "       expected_board find W H SEED MAXGEN < BOARD\n"
      "       expected_board ask\n"
      "       expected_board room\n",
      stderr);
  std::exit(2);
}

long long Number(const char* text, long long low, long long high) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 0);
  if (end == text || *end != '\0' || value < low || value > high) Usage();
  return value;
}

std::string Rows(const life::TBoard& board) {
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  const auto cells = board.Cells();
  std::string out;
  out.reserve(static_cast<std::size_t>(columns + 1) * static_cast<std::size_t>(rows));
  for (std::int32_t row = 0; row < rows; ++row) {
    for (std::int32_t col = 0; col < columns; ++col) {
      out += cells[static_cast<std::size_t>(col)][row] == 1 ? '1' : '0';
    }
    out += '\n';
  }
  return out;
}

// The board's cells, column after column, 1 for alive and 0 for dead: a generation compared with
// another without printing either.
std::vector<std::uint8_t> Alive(const life::TBoard& board) {
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  const auto cells = board.Cells();
  std::vector<std::uint8_t> alive;
  alive.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (std::int32_t col = 0; col < columns; ++col)
    for (std::int32_t row = 0; row < rows; ++row)
      alive.push_back(cells[static_cast<std::size_t>(col)][row] == 1 ? 1 : 0);
  return alive;
}

// A board as Rows prints it (`rows` lines of `columns` characters) in Alive's order, or nothing
// where it is not one.
std::optional<std::vector<std::uint8_t>> ParseRows(const std::string& text, std::int32_t columns,
                                                   std::int32_t rows) {
  const auto width = static_cast<std::size_t>(columns) + 1;
  if (text.size() != width * static_cast<std::size_t>(rows)) return std::nullopt;
  std::vector<std::uint8_t> alive(static_cast<std::size_t>(columns) *
                                  static_cast<std::size_t>(rows));
  for (std::size_t row = 0; row < static_cast<std::size_t>(rows); ++row) {
    if (text[row * width + width - 1] != '\n') return std::nullopt;
    for (std::size_t col = 0; col + 1 < width; ++col) {
      const char c = text[row * width + col];
      if (c != '0' && c != '1') return std::nullopt;
      alive[col * static_cast<std::size_t>(rows) + row] = c == '1' ? 1 : 0;
    }
  }
  return alive;
}

// Whether the board's cells are `alive` (Alive's order), leaving at the first that differs: a
// picture read off the screen is compared with every generation of a run up to the one it shows.
bool Shows(const life::TBoard& board, const std::vector<std::uint8_t>& alive) {
  const std::int32_t columns = board.BoardWidth(), rows = board.BoardHeight();
  const auto cells = board.Cells();
  const std::uint8_t* want = alive.data();
  for (std::int32_t col = 0; col < columns; ++col) {
    const std::int32_t* column = cells[static_cast<std::size_t>(col)];
    for (std::int32_t row = 0; row < rows; ++row, ++want)
      if ((column[row] == 1 ? 1 : 0) != *want) return false;
  }
  return true;
}

void PrintBound(const char* name, std::optional<std::uint64_t> bytes) {
  if (bytes) {
    std::printf("%s %llu\n", name, static_cast<unsigned long long>(*bytes));
  } else {
    std::printf("%s none\n", name);
  }
}

int Room() {
  const host::TMemoryRoom room = host::ReadMemoryRoom(host::RunningSystem());
  PrintBound("available", room.available);
  PrintBound("cgroup", room.cgroup);
  PrintBound("address-space", room.addressSpace);
  PrintBound("data", room.data);
  PrintBound("least", room.Least());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Ask() {
  for (std::string line; std::getline(std::cin, line);) {
    if (line.starts_with("field ")) {
      const auto value = fields::ParseIntField(std::string_view(line).substr(6));
      std::cout << (value ? std::to_string(*value) : "none") << std::endl;
      continue;
    }
    std::istringstream words(line);
    std::string what;
    long long columns = 0, rows = 0;
    if (words >> what >> columns >> rows && what == "bytes" && columns >= 1 &&
        columns <= INT32_MAX && rows >= 1 && rows <= INT32_MAX) {
      std::cout << life::TBoard::BytesNeeded(static_cast<std::int32_t>(columns),
                                             static_cast<std::int32_t>(rows))
                << std::endl;
      continue;
    }
    std::cerr << "expected_board ask: cannot answer " << line << "\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "room") return Room();
  if (argc == 2 && std::string(argv[1]) == "ask") return Ask();
  if (argc < 5) Usage();
  const std::string mode = argv[1];
  const auto columns = static_cast<std::int32_t>(Number(argv[2], 1, INT32_MAX));
  const auto rows = static_cast<std::int32_t>(Number(argv[3], 1, INT32_MAX));
  const auto seed = static_cast<std::uint32_t>(Number(argv[4], 0, UINT32_MAX));
  try {
    life::TBoard board;
    board.FillRandom(columns, rows, seed);
    if (mode == "board" && argc <= 7) {
      const long long first = argc > 5 ? Number(argv[5], 0, 100000000) : 0;
      const long long last = argc > 6 ? Number(argv[6], first, 100000000) : first;
      for (long long g = 0; g <= last; ++g) {
        if (g >= first) {
          std::printf("generation %lld\n%s", g, Rows(board).c_str());
        }
        if (g < last) board.NextGeneration();
      }
    } else if (mode == "still" && argc == 6) {
      const long long maxgen = Number(argv[5], 0, 100000000);
      std::vector<std::uint8_t> current = Alive(board);
      for (long long g = 0; g <= maxgen; ++g) {
        board.NextGeneration();
        if (Shows(board, current)) {
          std::printf("%lld\n", g);
          return 0;
        }
        current = Alive(board);
      }
      std::puts("none");
    } else if (mode == "find" && argc == 6) {
      const long long maxgen = Number(argv[5], 0, 100000000);
      std::string text;
      for (int c; (c = std::getchar()) != EOF;) text += static_cast<char>(c);
      // Anything but a board of this size is no generation of it.
      if (const auto wanted = ParseRows(text, columns, rows)) {
        for (long long g = 0; g <= maxgen; ++g, board.NextGeneration()) {
          if (Shows(board, *wanted)) {
            std::printf("%lld\n", g);
            return std::fflush(stdout) == 0 ? 0 : 1;
          }
        }
      }
      std::puts("none");
    } else {
      Usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "expected_board: %s\n", e.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
