// The general step. Instead of wrapping each index, the columns left and right of a column are
// chosen once per column and the rows wrap through the ghost rows; the inner loop is then a plain
// walk down a few columns that the compiler vectorises. This is also right on boards one or two
// cells wide or high: there the ghost rows and the neighbouring columns are the same cells again,
// which is exactly how often a wrapped read sees them.
//
// Columns are stepped four at a time: the vertical sums of three cells of the six columns
// involved are each computed once and shared by the outputs beside them, which takes a cell from
// 9 loads to 4.5. Leftover columns (and boards under 4 wide) go one at a time.
#include "life/step_columns.h"

#include "cpu/clones.h"
#include "life/board_layout.h"

namespace life {

CPU_CLONES void StepColumns(TCell* const* cells, TCell* const* next, std::int32_t columns,
                            std::int32_t rows) {
  ForEachFourColumns(cells, next, columns, rows, [](auto... args) { StepFour(args...); });
}

}  // namespace life
