#include "platform/busy_cursor.h"

#include <gtk/gtk.h>

#include "platform/form.h"
#include "platform/gtk_util.h"

namespace platform {

void TBusyCursor::TWidgetUnref::operator()(GtkWidget* widget) const noexcept {
  g_object_unref(widget);
}

TBusyCursor::TBusyCursor(const TForm& form) {
  GtkWidget* window = form.Window();
  GdkWindow* gdkWindow = window ? gtk_widget_get_window(window) : nullptr;
  if (!gdkWindow) return;
  window_.reset(GTK_WIDGET(g_object_ref(window)));
  GdkDisplay* display = gdk_drawable_get_display(gdkWindow);
  const TCursorPtr cursor(gdk_cursor_new_for_display(display, GDK_WATCH));
  gdk_window_set_cursor(gdkWindow, cursor.get());
  gdk_display_flush(display);
}

TBusyCursor::~TBusyCursor() {
  if (!window_) return;
  // The window may have lost its X window meanwhile (closed while events were processed).
  if (GdkWindow* gdkWindow = gtk_widget_get_window(window_.get())) {
    gdk_window_set_cursor(gdkWindow, nullptr);
    gdk_display_flush(gdk_drawable_get_display(gdkWindow));
  }
}

}  // namespace platform
