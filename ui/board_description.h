// The board in words, for assistive technology: what a screen reader says of the picture.
#pragma once

#include <cstdint>
#include <string>

#include "life/board.h"

namespace ui {

// "60 × 60 celle, 1.734 vive": columns × rows and the live cells, numbers grouped by thousands
// with a dot as Italian writes them; a board of no cells is "Nessuna griglia".
std::string BoardDescription(std::int32_t columns, std::int32_t rows, std::int64_t live);

// The description of `board` as it stands (counts its live cells).
std::string DescribeBoard(const life::TBoard& board);

}  // namespace ui
