// Ownership of GLib's handles, for the platform's own use: a unique_ptr whose deleter is the C
// function that frees or lets go of that kind of handle, so no code path frees one by hand.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace platform {

// Hands what it owns to `Free`.
template <auto Free>
struct FreedBy {
  template <class T>
  void operator()(T* p) const noexcept {
    Free(p);
  }
};

using ErrorPtr = std::unique_ptr<GError, FreedBy<g_error_free>>;
using BytesPtr = std::unique_ptr<GBytes, FreedBy<g_bytes_unref>>;
using StringPtr = std::unique_ptr<gchar, FreedBy<g_free>>;
using StrvPtr = std::unique_ptr<gchar*, FreedBy<g_strfreev>>;
using KeyFilePtr = std::unique_ptr<GKeyFile, FreedBy<g_key_file_free>>;
// The list's links only: what they point at is someone else's.
using ListPtr = std::unique_ptr<GList, FreedBy<g_list_free>>;
// A block the library allocated for the caller to g_free, such as an array it returns.
template <class T>
using GFreePtr = std::unique_ptr<T, FreedBy<g_free>>;
// One reference to an object.
template <class T>
using ObjectPtr = std::unique_ptr<T, FreedBy<g_object_unref>>;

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
