/*
 * Sums a board's live cells column by column and words the total with the board's size as one
 * Italian phrase.
 */
#include "ui/board_description.h"

#include <algorithm>
#include <numeric>

namespace ui {

namespace {

std::string Grouped(std::int64_t n) {
  std::string digits = std::to_string(n);
  // Dots go in from the right, so one insertion never shifts the next place: 1734 gets a dot at 1,
  // while 999 starts at 0 and gets none.
  for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ".");
  return digits;
}

}  // namespace

std::string BoardDescription(std::int32_t columns, std::int32_t rows, std::int64_t live) {
  if (columns <= 0 || rows <= 0) return "Nessuna griglia";
  const bool oneCell = columns == 1 && rows == 1;
  return Grouped(columns) + " × " + Grouped(rows) + (oneCell ? " cella, " : " celle, ") +
         Grouped(live) + (live == 1 ? " viva" : " vive");
}

std::string DescribeBoard(const life::TBoard& board) {
  const auto rows = static_cast<std::ptrdiff_t>(board.BoardHeight());
  std::int64_t live = 0;
  for (const std::int32_t* column : board.Cells())
    live += std::accumulate(column, column + rows, std::int64_t{0});
  return BoardDescription(board.BoardWidth(), board.BoardHeight(), live);
}

}  // namespace ui
