// What a part of the toolkit layer does, for whoever must find out why the screen shows something
// wrong: GLib prints it to stderr where G_MESSAGES_DEBUG names the part's domain, and otherwise it
// costs one test.
#pragma once

#include <glib.h>

#include <cstdio>

namespace platform {

template <const char* kDomain>
bool Tracing() {
  static const bool kTracing = !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, kDomain);
  return kTracing;
}

// Straight to stderr with the monotonic time in milliseconds (GLib's own writer would print
// debug messages to stdout).
template <const char* kDomain, class... Args>
void Trace(const char* format, Args... args) {
  if (!Tracing<kDomain>()) return;
  std::fprintf(stderr, "%s %.3f: ", kDomain, static_cast<double>(g_get_monotonic_time()) / 1000);
  if constexpr (sizeof...(args) == 0)
    std::fputs(format, stderr);
  else
    std::fprintf(stderr, format, args...);
  std::fputc('\n', stderr);
}

}  // namespace platform
