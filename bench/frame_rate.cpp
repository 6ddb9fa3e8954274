// Generations painted per second by the real main window on an X server, with the interval at
// 1 ms, next to the rate of a 1 ms timer whose handler does nothing, in the same run.
//
// Run on a display (make bench uses a private Xvfb). Prints one table.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/application.h"
#include "ui/MainForm.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

void Pump(platform::TApplication& app, const std::function<bool()>& done) {
  while (!done()) {
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

struct Measure {
  double perSecond;  // ticks
  double msInTick;   // average time spent in a tick's handler
};

// Ticks per second of `timer` at 1 ms, counting ticks from `skip` to `skip + count`; with
// `empty` its handler is left out.
Measure Rate(platform::TApplication& app, platform::TTimer& timer, long skip, long count,
             bool empty = false) {
  long ticks = 0;
  Clock::time_point start;
  double busy = 0;  // seconds spent inside the counted ticks
  const auto handler = timer.OnTimer;
  timer.OnTimer = [&] {
    const auto entered = Clock::now();
    if (!empty) handler();
    if (ticks >= skip) busy += Seconds(entered);
    if (++ticks == skip) start = Clock::now();
  };
  timer.SetInterval(1);
  timer.SetEnabled(true);
  Pump(app, [&] { return ticks >= skip + count; });
  const Measure measure{static_cast<double>(count) / Seconds(start),
                        1000.0 * busy / static_cast<double>(count)};
  timer.SetEnabled(false);
  timer.OnTimer = handler;
  return measure;
}

}  // namespace

int main() {
  platform::TApplication app;
  auto& frm = app.CreateForm<TfrmMain>();
  frm.OnShow = nullptr;  // no title window in the way
  frm.Show();
  Pump(app, [&] { return frm.ClientWidth() == 880; });

  const Measure empty = Rate(app, *frm.tmrSplash, 100, 2000, true);

  frm.txtWidth->SetText("60");
  frm.txtHeight->SetText("60");
  frm.btnCasualeClick();
  const Measure small = Rate(app, *frm.tmrPasso, 100, 2000);

  frm.txtWidth->SetText("874");
  frm.txtHeight->SetText("607");
  frm.btnCasualeClick();
  const Measure large = Rate(app, *frm.tmrPasso, 500, 1000);
  const Measure emptyAgain = Rate(app, *frm.tmrSplash, 100, 2000, true);

  std::printf("%-44s %9s %9s %11s\n", "1 ms run", "frames/s", "of empty", "ms in tick");
  const std::pair<const char*, Measure> rows[] = {
      {"empty timer handler", empty},
      {"60 x 60 board, 10 px cells", small},
      {"874 x 607 board, 1 px cells, gen. 500-1500", large},
      {"empty timer handler, again", emptyAgain}};
  for (const auto& [what, m] : rows)
    std::printf("%-44s %9.0f %8.0f %% %11.2f\n", what, m.perSecond,
                100.0 * m.perSecond / empty.perSecond, m.msInTick);
  return 0;
}
