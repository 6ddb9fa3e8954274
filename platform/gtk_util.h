// Small helpers for the platform's own use around the GTK C API.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/glib_util.h"
#include "platform/shell.h"
#include "platform/signal_connection.h"

namespace platform {

using TRegionPtr = std::unique_ptr<GdkRegion, TFreedBy<gdk_region_destroy>>;
using TEventPtr = std::unique_ptr<GdkEvent, TFreedBy<gdk_event_free>>;
using TCursorPtr = std::unique_ptr<GdkCursor, TFreedBy<gdk_cursor_unref>>;
using TPixbufPtr = TObjectPtr<GdkPixbuf>;

// The rectangles `region` is made of.
inline std::vector<GdkRectangle> RectanglesOf(const GdkRegion* region) {
  TGFreePtr<GdkRectangle> rectangles;
  gint count = 0;
  gdk_region_get_rectangles(region, TOutPtr(rectangles), &count);
  return std::vector<GdkRectangle>(rectangles.get(), rectangles.get() + count);
}

// Decodes an embedded PNG. The type is named rather than guessed, since guessing needs the
// desktop's MIME database, which a program that ships its pictures must not depend on.
inline TPixbufPtr LoadPng(const std::string& resourcePath) {
  const std::string bytes = LoadResource(resourcePath);
  TErrorPtr error;
  const TObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", TOutPtr(error)));
  if (loader &&
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                              bytes.size(), TOutPtr(error)) &&
      gdk_pixbuf_loader_close(loader.get(), TOutPtr(error))) {
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    return TPixbufPtr(GDK_PIXBUF(g_object_ref(pixbuf)));
  }
  if (loader) gdk_pixbuf_loader_close(loader.get(), nullptr);  // the loader wants closing
  throw std::runtime_error("picture " + resourcePath + ": " + MessageOr(error, "?"));
}

// What assistive technology announces for a widget; nothing for an empty name.
inline void SetAccessibleName(GtkWidget* widget, const std::string& name) {
  if (widget && !name.empty()) atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

// Connects a typed handler, until the connection goes: the compiler checks the signature that
// G_CALLBACK would erase.
template <class Ret, class... Args>
TSignalConnection Connect(gpointer instance, const char* signal, Ret (*handler)(Args...) noexcept,
                          gpointer data, bool after = false) {
  return {instance,
          g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                                nullptr, after ? G_CONNECT_AFTER : GConnectFlags{})};
}

}  // namespace platform
