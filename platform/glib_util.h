// Ownership of GLib's handles, for the platform's own use: a unique_ptr whose deleter is the C
// function that frees or lets go of that kind of handle, so no code path frees one by hand.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace platform {

// Hands what it owns to `Free`.
template <auto Free>
struct TFreedBy {
  template <class T>
  void operator()(T* p) const noexcept {
    Free(p);
  }
};

using TErrorPtr = std::unique_ptr<GError, TFreedBy<g_error_free>>;
using TBytesPtr = std::unique_ptr<GBytes, TFreedBy<g_bytes_unref>>;
using TStringPtr = std::unique_ptr<gchar, TFreedBy<g_free>>;
using TStrvPtr = std::unique_ptr<gchar*, TFreedBy<g_strfreev>>;
using TKeyFilePtr = std::unique_ptr<GKeyFile, TFreedBy<g_key_file_free>>;
// The list's links only: what they point at is someone else's.
using TListPtr = std::unique_ptr<GList, TFreedBy<g_list_free>>;
// A block the library allocated for the caller to g_free, such as an array it returns.
template <class T>
using TGFreePtr = std::unique_ptr<T, TFreedBy<g_free>>;
// One reference to an object.
template <class T>
using TObjectPtr = std::unique_ptr<T, TFreedBy<g_object_unref>>;

// An out-parameter that hands what a C function stores in it to a unique_ptr once the call is
// over, as C++23's std::out_ptr: g_file_get_contents(..., OutPtr(error)).
template <class T, class D>
class TOutPtr {
 public:
  explicit TOutPtr(std::unique_ptr<T, D>& owner) : owner_(owner) {}
  ~TOutPtr() {
    if (raw_) owner_.reset(raw_);
  }
  TOutPtr(const TOutPtr&) = delete;
  TOutPtr& operator=(const TOutPtr&) = delete;
  operator T**() { return &raw_; }

 private:
  std::unique_ptr<T, D>& owner_;
  T* raw_ = nullptr;
};

// The message of `error`, or `fallback` when there is none.
inline const char* MessageOr(const TErrorPtr& error, const char* fallback) {
  return error ? error->message : fallback;
}

}  // namespace platform
