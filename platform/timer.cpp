#include "platform/timer.h"

#include <glib.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

TTimer::TTimer(TComponentHost& owner, const TComponentLayout& layout)
    : TComponent(owner, layout.name),
      interval_(static_cast<std::uint32_t>(std::max(layout.IntProperty("Interval"), 0))) {
  SetEnabled(layout.BoolProperty("Enabled"));
}

void TTimer::SetInterval(std::uint32_t milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  if (enabled_) Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled_)
    Restart();
  else
    source_.reset();
}

namespace {

// A source that is ready when its tick is due and then runs its callback: the tick's time is
// set by the timer itself, so that the period does not stretch by the handler's running time as
// with a plain timeout.
gboolean DispatchTick(GSource*, GSourceFunc callback, gpointer data) {
  return callback(data);
}
GSourceFuncs kTickFuncs = {nullptr, nullptr, DispatchTick, nullptr, nullptr, nullptr};

std::int64_t Microseconds(std::uint32_t milliseconds) {
  return std::int64_t{milliseconds} * 1000;
}

}  // namespace

TTimer::TClock::TClock() : fd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

TTimer::TClock::~TClock() {
  if (fd >= 0) close(fd);
}

void TTimer::TSourceDestroy::operator()(GSource* source) const noexcept {
  g_source_destroy(source);
  g_source_unref(source);
}

void TTimer::Restart() {
  source_.reset();
  if (interval_ == 0) return;
  source_.reset(g_source_new(&kTickFuncs, sizeof(GSource)));
  g_source_set_callback(source_.get(), Tick, this, nullptr);
  // The main loop takes a source that may not recurse out of its poll while it runs, and puts it
  // back after: two wakeups of the loop for every tick, three of the nineteen system calls a
  // tick of a 1 ms run made. The tick itself keeps the handler from being entered again (Tick).
  g_source_set_can_recurse(source_.get(), TRUE);
  if (clock_.fd >= 0) g_source_add_unix_fd(source_.get(), clock_.fd, G_IO_IN);
  due_ = g_get_monotonic_time() + Microseconds(interval_);
  Arm();
  g_source_attach(source_.get(), nullptr);
}

// The main loop sleeps in whole milliseconds, rounded up: woken by its ready time alone, a 1 ms
// timer whose handler takes half a millisecond wakes later at each tick, and a tick is lost each
// time the delay adds up to a period (a run of 874 x 607 cells made 750 to 850 generations a
// second instead of 1000). The timer's clock (a timerfd on the same monotonic clock) wakes it at
// the microsecond; the ready time stays for a system without one.
void TTimer::Arm() {
  if (clock_.fd >= 0) {
    // Set from now, not as a time on the clock: a library that fakes the wall clock (as the
    // tests do) may take an absolute time for one of its own. Setting the clock also drops an
    // expiry not yet taken, which would wake the loop at once.
    const std::int64_t wait = std::max<std::int64_t>(due_ - g_get_monotonic_time(), 1);
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(wait / 1'000'000);
    due.it_value.tv_nsec = static_cast<long>(wait % 1'000'000 * 1000);
    if (timerfd_settime(clock_.fd, 0, &due, nullptr) == 0) return;
  }
  g_source_set_ready_time(source_.get(), due_);
}

// Until Arm, the source is not ready: a handler that processes events (as the board painter
// does) is not entered again by its own timer.
void TTimer::TakeExpiry() {
  if (clock_.fd >= 0) {
    std::uint64_t expirations;
    [[maybe_unused]] const ssize_t taken = read(clock_.fd, &expirations, sizeof expirations);
  } else {
    g_source_set_ready_time(source_.get(), -1);
  }
}

int TTimer::Tick(void* self) noexcept {
  auto* timer = static_cast<TTimer*>(self);
  const GSource* const source = timer->source_.get();
  timer->TakeExpiry();
  timer->Owner().Dispatch(timer->OnTimer);
  // The handler may have stopped or restarted the timer; then this source is destroyed (the
  // main loop holds it until the dispatch returns, so no other source can have its address).
  if (timer->source_.get() != source) return G_SOURCE_REMOVE;
  timer->due_ = std::max(timer->due_ + Microseconds(timer->interval_), g_get_monotonic_time());
  timer->Arm();
  return G_SOURCE_CONTINUE;
}

}  // namespace platform
