// A handler connected to a signal of a toolkit object, disconnected when the connection goes. The
// object may be destroyed first (the toolkit destroys a window's widgets with it), which drops its
// handlers: the connection watches it through a weak pointer and then has nothing left to do.
#pragma once

namespace platform {

class TSignalConnection {
 public:
  TSignalConnection() = default;
  // Takes over handler `id` of `instance` (a GObject).
  TSignalConnection(void* instance, unsigned long id);
  ~TSignalConnection();
  TSignalConnection(TSignalConnection&& other) noexcept;
  TSignalConnection& operator=(TSignalConnection&& other) noexcept;
  TSignalConnection(const TSignalConnection&) = delete;
  TSignalConnection& operator=(const TSignalConnection&) = delete;

  explicit operator bool() const { return id_ != 0; }

 private:
  void Disconnect() noexcept;
  void Watch(void* instance) noexcept;

  void* instance_ = nullptr;  // nulled by GObject when the object is finalized
  unsigned long id_ = 0;
};

}  // namespace platform
