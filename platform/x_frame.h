// How the picture control's bitmap reaches the X server: kept in the server's own form, sent
// through shared memory where the display offers it, else through the socket.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "graphics/bitmap.h"
#include "platform/x_senders.h"
#include "platform/x_util.h"

namespace platform {

// The picture as the X server takes it, in the form that costs least on the way there, for
// TrueColor visuals: their pixels are made from the bitmap's as they are copied (as they are
// for the usual 24-bit visuals, which take 0x00RRGGBB words). It sends through one of the ways
// of x_senders.h: two images in MIT-SHM where the display has it; else bits while the picture
// is black and white, and pixels from the first other colour on.
class TFrame {
 public:
  // Null for an empty picture or a visual that is not TrueColor. Holds the whole bitmap.
  static std::unique_ptr<TFrame> Make(GdkWindow* window, const graphics::TBitmap& bitmap);
  TFrame(const TFrame&) = delete;
  TFrame& operator=(const TFrame&) = delete;
  ~TFrame();

  // Whether it is of the bitmap's size.
  bool Fits(const graphics::TBitmap& bitmap) const {
    return target_.width == bitmap.Width() && target_.height == bitmap.Height();
  }
  bool Shared() const { return sender_->Shared(); }
  // How it goes to the server, in words.
  const char* FormName() const { return sender_->Name(); }
  // Takes the `changed` parts of the bitmap. False where it can hold the picture no longer (no
  // memory for the pixels a picture of other colours than black and white needs).
  bool Take(const graphics::TBitmap& bitmap, std::span<const graphics::TRect> changed);
  // Sends `parts` of the picture it holds to the same places of `window`.
  void Put(GdkWindow* window, std::span<const graphics::TRect> parts);

 private:
  TFrame(const TXTarget& target, TGcPtr gc);

  TXTarget target_;
  // Declared before what uses them, so that they go after it.
  TGcPtr gc_;
  std::optional<TFramesInFlight> inFlight_;  // through the socket
  std::unique_ptr<TSender> sender_;
};

}  // namespace platform
