// Waiting for the X server to show a window, for a caller about to block the event loop.
#pragma once

#include <chrono>

typedef struct _GdkDrawable GdkWindow;

namespace platform {

// Whether the X server shows `window` now: mapped, and every window it lies in mapped too. One
// round trip.
bool ShownOnScreen(GdkWindow* window);

// Waits, at most `limit`, until the X server shows `window`: mapped, and every window it lies in
// mapped too (under a window manager, its frame). Meanwhile handles only the window system's
// events: no timer, no idle work, and no input, which waits in the queue for the event loop.
// True if it was shown in time.
bool WaitUntilViewable(GdkWindow* window, std::chrono::milliseconds limit);

}  // namespace platform
