#include "platform/shell.h"

#include <gtk/gtk.h>

#include <stdexcept>

namespace platform {

bool OpenURL(const std::string& uri) noexcept {
  GError* error = nullptr;
  const gboolean opened = gtk_show_uri(nullptr, uri.c_str(), GDK_CURRENT_TIME, &error);
  if (error) g_error_free(error);
  return opened;
}

void Sleep(std::uint32_t milliseconds) {
  g_usleep(gulong{milliseconds} * 1000);
}

std::string LoadResource(const std::string& path) {
  GError* error = nullptr;
  GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    std::string message = "resource " + path + ": " + (error ? error->message : "missing");
    if (error) g_error_free(error);
    throw std::runtime_error(message);
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string result(data, size);
  g_bytes_unref(bytes);
  return result;
}

}  // namespace platform
