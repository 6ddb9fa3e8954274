// Small helpers for the platform's own use around the GTK C API.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/glib_util.h"
#include "platform/shell.h"

namespace platform {

struct GdkRegionDestroy {
  void operator()(GdkRegion* region) const { gdk_region_destroy(region); }
};
using RegionPtr = std::unique_ptr<GdkRegion, GdkRegionDestroy>;
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// Decodes an embedded PNG. The type is named rather than guessed, since guessing needs the
// desktop's MIME database, which a program that ships its pictures must not depend on.
inline PixbufPtr LoadPng(const std::string& resourcePath) {
  const std::string bytes = LoadResource(resourcePath);
  ErrorPtr error;
  std::unique_ptr<GdkPixbufLoader, GObjectUnref> loader(
      gdk_pixbuf_loader_new_with_type("png", OutPtr(error)));
  if (loader &&
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                              bytes.size(), OutPtr(error)) &&
      gdk_pixbuf_loader_close(loader.get(), OutPtr(error))) {
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    return PixbufPtr(GDK_PIXBUF(g_object_ref(pixbuf)));
  }
  if (loader) gdk_pixbuf_loader_close(loader.get(), nullptr);  // the loader wants closing
  throw std::runtime_error("picture " + resourcePath + ": " + MessageOr(error, "?"));
}

// What assistive technology announces for a widget; nothing for an empty name.
void SetAccessibleName(GtkWidget* widget, const std::string& name);

// Connects a typed handler: the compiler checks the signature that G_CALLBACK would erase.
template <class Ret, class... Args>
gulong Connect(gpointer instance, const char* signal, Ret (*handler)(Args...) noexcept,
               gpointer data, bool after = false) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                               nullptr, after ? G_CONNECT_AFTER : GConnectFlags{});
}

}  // namespace platform
