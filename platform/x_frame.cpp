#include "platform/x_frame.h"

#include <gdk/gdkx.h>

namespace platform {

using graphics::TBitmap;
using graphics::TRect;

namespace {

// Across a link of 10 Mbit/s (a slow network, a remote desktop over the internet) this much takes
// 0.4 s: what the screen may trail the program by, besides the frame last sent. Locally it is
// eight frames of a black and white picture of the largest board: the server always has one to
// draw, and waits for it to answer are rare (a quarter of it cost a local server without MIT-SHM
// a sixth of its frames).
constexpr std::size_t kBytesInFlight = 512 * 1024;

}  // namespace

TFrame::TFrame(const TXTarget& target, TGcPtr gc) : target_(target), gc_(std::move(gc)) {
  target_.gc = gc_.get();
}

TFrame::~TFrame() = default;

std::unique_ptr<TFrame> TFrame::Make(GdkWindow* window, const TBitmap& bitmap) {
  GdkVisual* visual = gdk_drawable_get_visual(window);
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || visual->type != GDK_VISUAL_TRUE_COLOR)
    return nullptr;
  TXTarget target;
  target.display = GDK_WINDOW_XDISPLAY(window);
  target.visual = GDK_VISUAL_XVISUAL(visual);
  target.depth = visual->depth;
  target.masks.redMask = visual->red_mask;
  target.masks.greenMask = visual->green_mask;
  target.masks.blueMask = visual->blue_mask;
  target.width = bitmap.Width();
  target.height = bitmap.Height();
  TGcPtr gc(XCreateGC(target.display, GDK_WINDOW_XID(window), 0, nullptr), TGcFree{target.display});
  std::unique_ptr<TFrame> frame(new TFrame(target, std::move(gc)));

  frame->sender_ = SendShared(frame->target_);
  if (!frame->sender_) {
    // Bits first without shared memory: taking a picture of other colours turns them into pixels.
    TFramesInFlight& inFlight = frame->inFlight_.emplace(target.display, kBytesInFlight);
    frame->sender_ = SendBits(frame->target_, inFlight);
    if (!frame->sender_) frame->sender_ = SendPixels(frame->target_, inFlight);
  }
  const TRect picture{0, 0, target.width, target.height};
  if (!frame->sender_ || !frame->Take(bitmap, {&picture, 1})) return nullptr;
  return frame;
}

bool TFrame::Take(const TBitmap& bitmap, std::span<const TRect> changed) {
  if (sender_->Take(bitmap, changed)) return true;
  // Another colour came in: from now on the picture goes as pixels. The bits go first.
  sender_.reset();
  if (inFlight_) sender_ = SendPixels(target_, *inFlight_);
  const TRect picture{0, 0, target_.width, target_.height};
  return sender_ && sender_->Take(bitmap, {&picture, 1});
}

void TFrame::Put(GdkWindow* window, std::span<const TRect> parts) {
  sender_->Put(GDK_WINDOW_XID(window), parts);
}

}  // namespace platform
