// What a component needs of the window it belongs to: the one door through which every event
// handler is entered. The window implements it by passing each handler on to the application,
// so a component reaches neither the window's nor the application's header.
#pragma once

#include <functional>

namespace platform {

using TNotifyEvent = std::function<void()>;

class TComponentHost {
 public:
  virtual ~TComponentHost() = default;

  // Runs an event handler. An exception it raises is shown in the error report, from which
  // the user goes on or ends the program; it never propagates.
  virtual void Dispatch(const TNotifyEvent& handler) noexcept = 0;
};

}  // namespace platform
