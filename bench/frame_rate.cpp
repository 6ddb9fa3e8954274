// Generations painted per second by the real main window on an X server, with the interval at
// 1 ms, next to the rate of a 1 ms timer whose handler does nothing, in the same run: for the
// largest board one cell per pixel, a board at 2 pixels and the default board at 10, each while
// young (generations 1-300 after a fill, when about half the cells change at every step) and
// settled (generations 500-1500). The boards are filled with fixed seeds, so runs compare.
//
// Run on a display (make bench runs it on a private Xvfb, without and with a window manager).
// Prints one table, headed by the first argument (what runs on the display besides).
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/application.h"
#include "ui/MainForm.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point from) {
  return std::chrono::duration<double>(TClock::now() - from).count();
}

void Pump(platform::TApplication& app, const std::function<bool()>& done) {
  while (!done()) {
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

struct TMeasure {
  double perSecond;  // ticks
  double msInTick;   // average time spent in a tick's handler
};

// Ticks per second of `timer` at 1 ms, counting ticks from `skip` to `skip + count`; with
// `empty` its handler is left out.
TMeasure Rate(platform::TApplication& app, platform::TTimer& timer, long skip, long count,
              bool empty = false) {
  long ticks = 0;
  TClock::time_point start = TClock::now();
  double busy = 0;  // seconds spent inside the counted ticks
  const auto handler = timer.OnTimer;
  timer.OnTimer = [&] {
    if (ticks == skip) start = TClock::now();
    const auto entered = TClock::now();
    if (!empty) handler();
    if (ticks >= skip) busy += Seconds(entered);
    ++ticks;
  };
  timer.SetInterval(1);
  timer.SetEnabled(true);
  Pump(app, [&] { return ticks >= skip + count; });
  const TMeasure measure{static_cast<double>(count) / Seconds(start),
                         1000.0 * busy / static_cast<double>(count)};
  timer.SetEnabled(false);
  timer.OnTimer = handler;
  return measure;
}

}  // namespace

int main(int argc, char** argv) {
  platform::TApplication app;
  auto& frm = app.CreateForm<ui::TfrmMain>();
  frm.OnShow = nullptr;  // no title window in the way
  frm.Show();
  Pump(app, [&] { return frm.ClientWidth() == 880 && frm.oImg->Width() == 874; });

  std::vector<std::pair<std::string, TMeasure>> rows;
  const TMeasure empty = Rate(app, *frm.tmrSplash, 100, 2000, true);
  rows.emplace_back("empty timer handler", empty);

  struct TBoard {
    std::int32_t columns, rows, cellSize;
    std::uint32_t seed;
  };
  const TBoard boards[] = {
      {874, 607, 1, 20261215u}, {437, 303, 2, 20261216u}, {60, 60, 10, 20261217u}};
  for (const TBoard& b : boards) {
    frm.board.FillRandom(b.columns, b.rows, b.seed);
    frm.DrawBoard();
    const std::string name = std::to_string(b.columns) + " x " + std::to_string(b.rows) + ", " +
                             std::to_string(b.cellSize) + " px cells, ";
    rows.emplace_back(name + "gen. 1-300", Rate(app, *frm.tmrPasso, 0, 300));
    // Generations 301-500 go by uncounted.
    rows.emplace_back(name + "gen. 501-1500", Rate(app, *frm.tmrPasso, 200, 1000));
  }
  rows.emplace_back("empty timer handler, again", Rate(app, *frm.tmrSplash, 100, 2000, true));

  std::printf("1 ms run, %s, picture sent %s\n", argc > 1 ? argv[1] : "",
              frm.oImg->SharesMemory() ? "through MIT-SHM" : "without shared memory");
  std::printf("%-44s %9s %9s %11s\n", "", "frames/s", "of empty", "ms in tick");
  for (const auto& [what, m] : rows)
    std::printf("%-44s %9.0f %8.0f %% %11.2f\n", what.c_str(), m.perSecond,
                100.0 * m.perSecond / empty.perSecond, m.msInTick);
  return 0;
}
