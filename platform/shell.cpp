/*
 * Thin calls into GTK and GLib: a failure comes back as false from the URL call and as an
 * exception from the resource call.
 */
#include "platform/shell.h"

#include <gtk/gtk.h>

#include <stdexcept>

#include "platform/glib_util.h"

namespace platform {

bool OpenURL(const std::string& uri) noexcept {
  TErrorPtr error;
  return gtk_show_uri(nullptr, uri.c_str(), GDK_CURRENT_TIME, TOutPtr(error));
}

void Sleep(std::uint32_t milliseconds) {
  // Widened before multiplying: where gulong has 64 bits, 5,000,000 ms gives 5,000,000,000 us
  // instead of wrapping.
  g_usleep(gulong{milliseconds} * 1000);
}

std::string LoadResource(const std::string& path) {
  TErrorPtr error;
  const TBytesPtr bytes(
      g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, TOutPtr(error)));
  if (!bytes) throw std::runtime_error("resource " + path + ": " + MessageOr(error, "missing"));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data, size);
}

}  // namespace platform
