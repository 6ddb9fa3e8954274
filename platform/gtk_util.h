// Small helpers for the platform's own use around the GTK C API.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace platform {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GdkRegionDestroy {
  void operator()(GdkRegion* region) const { gdk_region_destroy(region); }
};
struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using RegionPtr = std::unique_ptr<GdkRegion, GdkRegionDestroy>;
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// Decodes an embedded PNG. The type is named rather than guessed, since guessing needs the
// desktop's MIME database, which a program that ships its pictures must not depend on.
PixbufPtr LoadPng(const std::string& resourcePath);

// Connects a typed handler: the compiler checks the signature that G_CALLBACK would erase.
template <class Ret, class... Args>
gulong Connect(gpointer instance, const char* signal, Ret (*handler)(Args...) noexcept,
               gpointer data, bool after = false) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                               nullptr, after ? G_CONNECT_AFTER : GConnectFlags{});
}

}  // namespace platform
