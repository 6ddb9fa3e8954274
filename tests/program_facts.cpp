// Prints what the GUI tests must know of the program, from the program's own code, one fact a
// line: its name, then its value.
//
//   page-address URL          the web page "Informazioni" opens
//   default-board COLUMNS ROWS  what a size field that holds no number stands for
//   largest-client-side PX    how wide or high a window with no limit of its own can be made
//   memory-margin BYTES       the memory a new board must leave free
#include <cstdio>

#include "platform/form.h"
#include "ui/MainForm.h"
#include "ui/board_memory.h"

int main() {
  std::printf("page-address %s\n", ui::InfoPageUrl);
  std::printf("default-board %d %d\n", static_cast<int>(ui::kDefaultColumns),
              static_cast<int>(ui::kDefaultRows));
  std::printf("largest-client-side %d\n", platform::kLargestClientSide);
  std::printf("memory-margin %llu\n", static_cast<unsigned long long>(ui::kBoardMemoryMargin));
  return std::fflush(stdout) == 0 ? 0 : 1;
}
