// Small helpers for the platform's own use around the GTK C API.
#pragma once

#include <gtk/gtk.h>

#include <memory>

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

// Connects a typed handler: the compiler checks the signature that G_CALLBACK would erase.
template <class Ret, class... Args>
gulong Connect(gpointer instance, const char* signal, Ret (*handler)(Args...) noexcept,
               gpointer data, bool after = false) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                               nullptr, after ? G_CONNECT_AFTER : GConnectFlags{});
}

}  // namespace platform
