#include "platform/x_wait.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>

#include "platform/gtk_util.h"

namespace platform {

bool ShownOnScreen(GdkWindow* window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &attributes))
    return false;
  return attributes.map_state == IsViewable;
}

// The window manager maps a window in its own time, a round trip through its process: wait for
// it, woken by the X server's events (its answer among them), and looking again at least every
// 10 ms (an event Xlib already read while asking is not seen by poll).
bool WaitUntilViewable(GdkWindow* window, std::chrono::milliseconds limit) {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point deadline = TClock::now() + limit;
  for (;;) {
    for (TEventPtr event(gdk_event_get()); event; event.reset(gdk_event_get()))
      gtk_main_do_event(event.get());
    if (ShownOnScreen(window)) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0) return false;
    pollfd connection{ConnectionNumber(GDK_WINDOW_XDISPLAY(window)), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 10)));
  }
}

}  // namespace platform
