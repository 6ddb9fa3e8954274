#include "platform/x_wait.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gtk_util.h"

namespace platform {

bool ShownOnScreen(GdkWindow* window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &attributes))
    return false;
  return attributes.map_state == IsViewable;
}

namespace {

bool IsInput(const GdkEvent& event) {
  switch (event.type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
      return true;
    default:
      return false;
  }
}

// What the person does meanwhile is for after the wait, in the order it was done: the caller is
// about to block, and a click handled inside it would run one handler inside another.
class TInputHeldBack {
 public:
  TInputHeldBack() = default;
  TInputHeldBack(const TInputHeldBack&) = delete;
  TInputHeldBack& operator=(const TInputHeldBack&) = delete;
  ~TInputHeldBack() {
    for (const TEventPtr& event : held_) gdk_event_put(event.get());
  }

  void Handle(TEventPtr event) {
    if (IsInput(*event))
      held_.push_back(std::move(event));
    else
      gtk_main_do_event(event.get());
  }

 private:
  std::vector<TEventPtr> held_;
};

}  // namespace

// The window manager maps a window in its own time, a round trip through its process: wait for
// it, woken by the X server's events (its answer among them), and looking again at least every
// 10 ms (an event Xlib already read while asking is not seen by poll).
bool WaitUntilViewable(GdkWindow* window, std::chrono::milliseconds limit) {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point deadline = TClock::now() + limit;
  TInputHeldBack input;
  for (;;) {
    for (TEventPtr event(gdk_event_get()); event; event.reset(gdk_event_get()))
      input.Handle(std::move(event));
    if (ShownOnScreen(window)) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0) return false;
    pollfd connection{ConnectionNumber(GDK_WINDOW_XDISPLAY(window)), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 10)));
  }
}

}  // namespace platform
