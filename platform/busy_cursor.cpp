#include "platform/busy_cursor.h"

#include <gtk/gtk.h>

#include "platform/form.h"
#include "platform/glib_util.h"

namespace platform {
namespace {

// One busy cursor a display, made when first shown and kept while the display lives: the
// server then shows the same cursor every time, and a showing costs no theme lookup.
GdkCursor* BusyCursorOf(GdkDisplay* display) {
  static constexpr char kKey[] = "orvanto-busy-cursor";
  auto* cursor = static_cast<GdkCursor*>(g_object_get_data(G_OBJECT(display), kKey));
  if (!cursor) {
    cursor = gdk_cursor_new_for_display(display, GDK_WATCH);
    g_object_set_data_full(G_OBJECT(display), kKey, cursor,
                           [](gpointer kept) { gdk_cursor_unref(static_cast<GdkCursor*>(kept)); });
  }
  return cursor;
}

}  // namespace

// The window the cursor is set on, held while it is: it may be closed meanwhile.
struct TBusyCursor::TShown {
  TObjectPtr<GtkWidget> window;
};

TBusyCursor::TBusyCursor(const TForm& form) {
  GtkWidget* window = form.Window();
  GdkWindow* gdkWindow = window ? gtk_widget_get_window(window) : nullptr;
  if (!gdkWindow) return;
  shown_.reset(new TShown{TObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref(window)))});
  GdkDisplay* display = gdk_drawable_get_display(gdkWindow);
  gdk_window_set_cursor(gdkWindow, BusyCursorOf(display));
  gdk_display_flush(display);
}

TBusyCursor::~TBusyCursor() {
  if (!shown_) return;
  // The window may have lost its X window meanwhile (closed while events were processed).
  if (GdkWindow* gdkWindow = gtk_widget_get_window(shown_->window.get())) {
    gdk_window_set_cursor(gdkWindow, nullptr);
    gdk_display_flush(gdk_drawable_get_display(gdkWindow));
  }
}

}  // namespace platform
