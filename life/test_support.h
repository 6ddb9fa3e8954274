// Helpers shared by the life tests, the benchmark and the fuzzer: plain copies of a board, the
// rule written the obvious way, and boards drawn as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "life/board.h"
#include "life/board_seam.h"

namespace life::testing {

// columns[col][row], like Board::Cells().
using TColumns = std::vector<std::vector<std::int32_t>>;

inline TColumns Snapshot(const TBoard& board) {
  TColumns out;
  const auto cells = board.Cells();
  for (const std::int32_t* column : cells) {
    out.emplace_back(column, column + board.BoardHeight());
  }
  return out;
}

// The rule as the game defines it: each of the 8 neighbours read separately at wrapped
// coordinates (so on a board 1 or 2 wide or high one cell may be counted several times), only
// the value 1 is alive, all cells updated at once. Writes into `next`, which has the shape of
// `cells`, so that the benchmark can time the rule without an allocation per generation.
inline void LiteralStep(const TColumns& cells, TColumns& next) {
  const auto w = static_cast<std::ptrdiff_t>(cells.size());
  const auto h = static_cast<std::ptrdiff_t>(cells.front().size());
  auto at = [&cells](std::ptrdiff_t col, std::ptrdiff_t row) {
    return cells[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)];
  };
  for (std::ptrdiff_t col = 0; col < w; ++col) {
    const std::ptrdiff_t left = (w + col - 1) % w;
    const std::ptrdiff_t right = (w + col + 1) % w;
    for (std::ptrdiff_t row = 0; row < h; ++row) {
      const std::ptrdiff_t up = (h + row - 1) % h;
      const std::ptrdiff_t down = (h + row + 1) % h;
      int n = 0;
      n += at(left, up) == 1;
      n += at(left, row) == 1;
      n += at(left, down) == 1;
      n += at(col, up) == 1;
      n += at(col, down) == 1;
      n += at(right, up) == 1;
      n += at(right, row) == 1;
      n += at(right, down) == 1;
      const bool alive = at(col, row) == 1;
      next[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)] =
          (alive && (n == 2 || n == 3)) || (!alive && n == 3) ? 1 : 0;
    }
  }
}

inline TColumns LiteralNext(const TColumns& cells) {
  TColumns next(cells.size(), std::vector<std::int32_t>(cells.front().size()));
  LiteralStep(cells, next);
  return next;
}

// A board drawn as text, one string per row from the top, '#' alive and '.' dead.
inline TColumns FromRows(std::initializer_list<std::string_view> rows) {
  TColumns out(rows.begin()->size(), std::vector<std::int32_t>(rows.size()));
  std::size_t row = 0;
  for (const std::string_view line : rows) {
    for (std::size_t col = 0; col < line.size(); ++col) out[col][row] = line[col] == '#' ? 1 : 0;
    ++row;
  }
  return out;
}

// The inverse of FromRows, for readable failure messages: each row on a line of its own after a
// line break; a cell neither 0 nor 1 shows as '?'.
inline std::string Render(const TColumns& cells) {
  std::string out;
  if (cells.empty()) return out;
  for (std::size_t row = 0; row < cells.front().size(); ++row) {
    out += '\n';
    for (const auto& column : cells) out += column[row] == 1 ? '#' : (column[row] == 0 ? '.' : '?');
  }
  return out;
}

}  // namespace life::testing
