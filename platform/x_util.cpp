#include "platform/x_util.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform {

std::unique_ptr<TSharedSegment> TSharedSegment::Attach(Display* display, std::size_t bytes) {
  XShmSegmentInfo info{};
  info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (info.shmid < 0) return nullptr;
  void* memory = shmat(info.shmid, nullptr, 0);
  const bool mapped = memory != reinterpret_cast<void*>(-1);
  bool attached = false;
  if (mapped) {
    info.shmaddr = static_cast<char*>(memory);
    info.readOnly = False;
    // A server on another machine refuses the segment; the refusal comes as an X error.
    gdk_error_trap_push();
    XShmAttach(display, &info);
    XSync(display, False);
    attached = gdk_error_trap_pop() == 0;
  }
  // Marked for removal at once: it goes when both sides have detached, even if we crash.
  shmctl(info.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (mapped) shmdt(memory);
    return nullptr;
  }
  return std::unique_ptr<TSharedSegment>(new TSharedSegment(display, info));
}

TSharedSegment::~TSharedSegment() {
  XShmDetach(display_, &info_);
  XFlush(display_);  // the server lets go of the segment now, not at its next request
  shmdt(info_.shmaddr);
}

}  // namespace platform
