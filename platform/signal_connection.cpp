#include "platform/signal_connection.h"

#include <glib-object.h>

#include <utility>

namespace platform {

TSignalConnection::TSignalConnection(void* instance, unsigned long id) : id_(id) {
  Watch(instance);
}

TSignalConnection::~TSignalConnection() {
  Disconnect();
}

TSignalConnection::TSignalConnection(TSignalConnection&& other) noexcept {
  *this = std::move(other);
}

TSignalConnection& TSignalConnection::operator=(TSignalConnection&& other) noexcept {
  if (this == &other) return *this;
  Disconnect();
  void* instance = other.instance_;
  id_ = other.id_;
  other.Watch(nullptr);
  other.id_ = 0;
  Watch(instance);
  return *this;
}

void TSignalConnection::Watch(void* instance) noexcept {
  if (instance_) g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
  instance_ = instance;
  if (instance_) g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
}

// The toolkit destroys a widget by running its dispose, which drops its handlers and then clears
// the weak pointers to it: a destroyed widget, finalized or not, leaves nothing to disconnect.
void TSignalConnection::Disconnect() noexcept {
  if (instance_ && id_) g_signal_handler_disconnect(instance_, id_);
  Watch(nullptr);
  id_ = 0;
}

}  // namespace platform
