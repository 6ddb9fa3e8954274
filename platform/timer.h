// The timer component: a window's handler run at an interval on the event loop.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/component_host.h"
#include "platform/component_layout.h"
#include "platform/controls.h"

typedef struct _GSource GSource;

namespace platform {

// A timer on the window's event loop, its first interval and whether it starts enabled as its
// layout says (Interval, Enabled). While enabled with an interval above 0 it ticks every
// interval milliseconds; with 0 it never ticks. Setting the interval it already has, or enabling
// it when enabled, leaves the running period alone; a new interval while enabled starts a new
// period from now. Ticks keep to their period, however long a handler takes: a tick that comes
// late is followed at once by the next, but missed ticks are never made up in a burst.
class TTimer : public TComponent {
 public:
  TTimer(TComponentHost& owner, const TComponentLayout& layout);

  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  TNotifyEvent OnTimer;

 private:
  void Restart();
  void Arm();
  void TakeExpiry();
  static int Tick(void* self) noexcept;

  // A clock that wakes the main loop when the tick is due; fd is -1 where there is none.
  struct TClock {
    TClock();
    TClock(const TClock&) = delete;
    TClock& operator=(const TClock&) = delete;
    ~TClock();
    int fd;
  };

  // Destroys the source, so that it never runs again, and lets go of it.
  struct TSourceDestroy {
    void operator()(GSource* source) const noexcept;
  };

  std::uint32_t interval_;
  bool enabled_ = false;
  // The clock goes after the source that watches it: members go in the reverse order.
  TClock clock_;
  std::unique_ptr<GSource, TSourceDestroy> source_;  // the GLib source while ticking
  std::int64_t due_ = 0;  // when the next tick is due, monotonic microseconds
};

}  // namespace platform
