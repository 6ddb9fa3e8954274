// Prints what the GUI tests must know of the program, from the program's own code, one fact a
// line: its name, then its value.
//
//   page-address URL          the web page "Informazioni" opens
//   default-board COLUMNS ROWS  what a size field that holds no number stands for
//   largest-client-side PX    how wide or high a window with no limit of its own can be made
//   memory-margin BYTES       the memory a new board must leave free
//   title-pause-ms MS         how long "Informazioni" holds the title picture before the page
//
//   program_facts describe COLUMNS ROWS LIVE
//       prints what a screen reader is told of a board of that size with so many live cells
//       (a board of no cells: 0 0 0)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/form.h"
#include "ui/MainForm.h"
#include "ui/board_description.h"
#include "ui/board_memory.h"

namespace {

bool Whole(const char* text, long long low, long long high, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && errno == 0 && value >= low && value <= high;
}

int Describe(const char* columns, const char* rows, const char* live) {
  long long c = 0, r = 0, l = 0;
  if (!Whole(columns, 0, INT32_MAX, c) || !Whole(rows, 0, INT32_MAX, r) ||
      !Whole(live, 0, INT64_MAX, l)) {
    std::fputs("usage: program_facts describe COLUMNS ROWS LIVE\n", stderr);
    return 2;
  }
  const std::string text =
      ui::BoardDescription(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r), l);
  std::printf("%s\n", text.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "describe") == 0)
    return Describe(argv[2], argv[3], argv[4]);
  if (argc != 1) {
    std::fputs("usage: program_facts [describe COLUMNS ROWS LIVE]\n", stderr);
    return 2;
  }
  std::printf("page-address %s\n", ui::kInfoPageUrl);
  std::printf("default-board %d %d\n", static_cast<int>(ui::kDefaultColumns),
              static_cast<int>(ui::kDefaultRows));
  std::printf("largest-client-side %d\n", platform::kLargestClientSide);
  std::printf("memory-margin %llu\n", static_cast<unsigned long long>(ui::kBoardMemoryMargin));
  std::printf("title-pause-ms %u\n", static_cast<unsigned>(ui::kTitleBeforePageMs));
  return std::fflush(stdout) == 0 ? 0 : 1;
}
