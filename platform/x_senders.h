// The ways the frame (x_frame.h) sends the picture to the X server, each a piece of its own behind
// one interface: two images in MIT-SHM (x_shared_sender.cpp), and through the socket bits or
// pixels (x_socket_senders.cpp). Their bookkeeping is in frame_books.h.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/pixel_format.h"
#include "graphics/rows.h"
#include "platform/frame_books.h"

struct xcb_connection_t;

namespace platform {

// What every way of sending knows of the server and of the picture.
struct TXTarget {
  Display* display = nullptr;
  Visual* visual = nullptr;  // TrueColor
  int depth = 0;
  graphics::TPixelFormat masks;  // the visual's; a pixel's bytes are an image's to say
  std::int32_t width = 0, height = 0;
  GC gc = nullptr;  // the frame's, for every request
};

// One way of sending: holds the picture in the form it sends.
class TSender {
 public:
  virtual ~TSender() = default;
  // How it goes to the server, in words.
  virtual const char* Name() const = 0;
  virtual bool Shared() const { return false; }
  // Takes the `changed` parts of the bitmap. False where this way cannot hold the picture (bits
  // given another colour than black and white); it then holds nothing worth sending.
  virtual bool Take(const graphics::TBitmap& bitmap, std::span<const graphics::TRect> changed) = 0;
  // Sends `parts` of the picture it holds to the same places of `window`.
  virtual void Put(Drawable window, std::span<const graphics::TRect> parts) = 0;
};

// How far the X server has got with what was sent through the socket (TBytesInFlight): a request
// it answers follows each frame. A frame or more in flight keeps the server busy while the next
// one is made (it answers only once it has read all it has been sent, so a wait for an answer is
// a wait for all).
class TFramesInFlight {
 public:
  TFramesInFlight(Display* display, std::size_t budget);
  TFramesInFlight(const TFramesInFlight&) = delete;
  TFramesInFlight& operator=(const TFramesInFlight&) = delete;
  ~TFramesInFlight();
  // Notes a frame of `bytes` just sent; returns once the frames sent before it and not yet
  // handled by the server hold no more than the budget.
  void Sent(std::size_t bytes);

 private:
  xcb_connection_t* connection_;
  TBytesInFlight books_;
};

// Writes the bitmap's pixels into images in the visual's own format.
class TPixelWriter {
 public:
  // None where the image's pixels cannot be written: not whole bytes, wider than 32 bits, or
  // masks the converter cannot take.
  static std::optional<TPixelWriter> For(const graphics::TPixelFormat& masks, const XImage& image);
  int BytesPerPixel() const { return converter_.BytesPerPixel(); }
  // Copies `r` of the bitmap to the same place of `image`. With `bypassCache` (an image another
  // process reads next) the rows go around this processor's caches where they can.
  void Write(const graphics::TBitmap& bitmap, const graphics::TRect& r, XImage& image,
             bool bypassCache);
  // Whether WriteChanged can write `bitmap` into images of this form.
  bool WritesChanged(const graphics::TBitmap& bitmap, const XImage& image) const;
  // Write of only the rows that differ from what `shown` says `image` holds (TRowsShown).
  void WriteChanged(const graphics::TBitmap& bitmap, const graphics::TRect& r, XImage& image,
                    graphics::TRowsShown& shown);

 private:
  explicit TPixelWriter(const graphics::TPixelFormat& format) : converter_(format) {}
  graphics::TPixelConverter converter_;
  std::vector<graphics::TPixel> rows_;  // the bitmap's rows, before they are converted
};

// Each null where the display or the visual does not allow it.
std::unique_ptr<TSender> SendShared(const TXTarget& target);
std::unique_ptr<TSender> SendBits(const TXTarget& target, TFramesInFlight& inFlight);
std::unique_ptr<TSender> SendPixels(const TXTarget& target, TFramesInFlight& inFlight);

}  // namespace platform
