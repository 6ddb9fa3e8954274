// Ownership of GLib's handles, for the platform's own use: each kind is freed by its deleter.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace platform {

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
struct GStrvDeleter {
  void operator()(gchar** v) const { g_strfreev(v); }
};
struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using BytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// An out-parameter that hands what a C function stores in it to a unique_ptr once the call is
// over, as C++23's std::out_ptr: g_file_get_contents(..., OutPtr(error)).
template <class T, class D>
class OutPtr {
 public:
  explicit OutPtr(std::unique_ptr<T, D>& owner) : owner_(owner) {}
  ~OutPtr() {
    if (raw_) owner_.reset(raw_);
  }
  OutPtr(const OutPtr&) = delete;
  OutPtr& operator=(const OutPtr&) = delete;
  operator T**() { return &raw_; }

 private:
  std::unique_ptr<T, D>& owner_;
  T* raw_ = nullptr;
};

// The message of `error`, or `fallback` when there is none.
inline const char* MessageOr(const ErrorPtr& error, const char* fallback) {
  return error ? error->message : fallback;
}

}  // namespace platform
