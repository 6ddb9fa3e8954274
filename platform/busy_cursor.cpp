#include "platform/busy_cursor.h"

#include <gtk/gtk.h>

#include "platform/form.h"

namespace platform {

TBusyCursor::TBusyCursor(const TForm& form) : window_(form.Window()) {
  if (!window_ || !gtk_widget_get_window(window_)) {
    window_ = nullptr;
    return;
  }
  g_object_ref(window_);
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  GdkDisplay* display = gdk_drawable_get_display(gdk_window);
  GdkCursor* cursor = gdk_cursor_new_for_display(display, GDK_WATCH);
  gdk_window_set_cursor(gdk_window, cursor);
  gdk_cursor_unref(cursor);
  gdk_display_flush(display);
}

TBusyCursor::~TBusyCursor() {
  if (!window_) return;
  // The window may have lost its X window meanwhile (closed while events were processed).
  if (GdkWindow* gdk_window = gtk_widget_get_window(window_)) {
    gdk_window_set_cursor(gdk_window, nullptr);
    gdk_display_flush(gdk_drawable_get_display(gdk_window));
  }
  g_object_unref(window_);
}

}  // namespace platform
