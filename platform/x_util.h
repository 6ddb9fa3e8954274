// Ownership of Xlib's and MIT-SHM's resources and of GDK's event filters, for the frame's use
// (x_frame.h), in the manner of glib_util.h: each goes with its owner, on every path.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <gdk/gdk.h>

#include <cstddef>
#include <memory>
#include <type_traits>

namespace platform {

// An image whose pixels are not Xlib's to free: whoever made them lets go of them.
struct TImageDestroy {
  void operator()(XImage* image) const noexcept {
    image->data = nullptr;
    XDestroyImage(image);
  }
};
using TXImagePtr = std::unique_ptr<XImage, TImageDestroy>;

// A graphics context, freed on its display.
struct TGcFree {
  Display* display;
  void operator()(GC gc) const noexcept { XFreeGC(display, gc); }
};
using TGcPtr = std::unique_ptr<std::remove_pointer_t<GC>, TGcFree>;

// A segment of shared memory that this process and the X server have both attached. When it
// goes both let go of it; the system removes it then, or when the program ends however it ends.
class TSharedSegment {
 public:
  // Null where the system gives none or the server refuses it (a server on another machine).
  static std::unique_ptr<TSharedSegment> Attach(Display* display, std::size_t bytes);
  TSharedSegment(const TSharedSegment&) = delete;
  TSharedSegment& operator=(const TSharedSegment&) = delete;
  ~TSharedSegment();

  // For XShmCreateImage, whose images keep the address.
  XShmSegmentInfo* Info() { return &info_; }
  char* Memory() const { return info_.shmaddr; }
  ShmSeg Id() const { return info_.shmseg; }

 private:
  TSharedSegment(Display* display, const XShmSegmentInfo& info) : display_(display), info_(info) {}
  Display* display_;
  XShmSegmentInfo info_;
};

// A filter of every window's X events, while it lives.
class TEventFilter {
 public:
  TEventFilter(GdkFilterFunc filter, gpointer data) : filter_(filter), data_(data) {
    gdk_window_add_filter(nullptr, filter_, data_);
  }
  TEventFilter(const TEventFilter&) = delete;
  TEventFilter& operator=(const TEventFilter&) = delete;
  ~TEventFilter() { gdk_window_remove_filter(nullptr, filter_, data_); }

 private:
  GdkFilterFunc filter_;
  gpointer data_;
};

}  // namespace platform
