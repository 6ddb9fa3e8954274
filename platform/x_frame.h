// How the picture control's bitmap reaches the X server: kept in the server's own form, sent
// through shared memory where the display offers it, else through the socket.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <gdk/gdk.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/pixel_format.h"
#include "graphics/tile_grid.h"

struct xcb_connection_t;

namespace platform {

// How far the X server has got with what was sent through the socket: a request it answers
// follows each frame, and the answers come back in order. Without it nothing bounds the frames
// in flight: across a network the socket's buffers fill with frames, and the screen trails the
// program by as many as they hold. The bound is in bytes, since bytes are what a link takes time
// for; a frame or more in flight keeps the server busy while the next one is made (it answers
// only once it has read all it has been sent, so a wait for an answer is a wait for all).
class TFramesInFlight {
 public:
  // `budget`: the bytes that may be on their way besides the frame last sent.
  TFramesInFlight(Display* display, std::size_t budget);
  TFramesInFlight(const TFramesInFlight&) = delete;
  TFramesInFlight& operator=(const TFramesInFlight&) = delete;
  ~TFramesInFlight();
  // Notes a frame of `bytes` just sent; returns once the frames sent before it and not yet
  // handled by the server hold no more than the budget.
  void Sent(std::size_t bytes);

 private:
  struct Frame {
    unsigned answer;  // the sequence number of the request answered after it
    std::size_t bytes;
  };
  void Handled();

  xcb_connection_t* connection_;
  std::size_t budget_;
  std::deque<Frame> frames_;  // not known to be handled, oldest first
  std::size_t bytes_ = 0;     // theirs
};

// The picture as the X server takes it, in the form that costs least on the way there, for
// TrueColor visuals: their pixels are made from the bitmap's as they are copied (as they are
// for the usual 24-bit visuals, which take 0x00RRGGBB words).
// - Through MIT-SHM the server reads the pixels itself, and its own format is the cheapest for
//   it. One segment holds two images: while the server still reads the one sent last, the next
//   picture goes into the other, so the program goes on with its work instead of waiting.
// - Through a socket (a remote display, a container without shared memory) bytes are the cost:
//   a black and white picture goes as a bitmap, one bit a pixel, coloured by the GC; any other
//   picture as pixels.
class TFrame {
 public:
  // Null for an empty picture or a visual that is not TrueColor. Holds the whole bitmap.
  static std::unique_ptr<TFrame> Make(GdkWindow* window, const graphics::TBitmap& bitmap);
  TFrame(const TFrame&) = delete;
  TFrame& operator=(const TFrame&) = delete;
  ~TFrame();

  // Whether it is of the bitmap's size.
  bool Fits(const graphics::TBitmap& bitmap) const {
    return width_ == bitmap.Width() && height_ == bitmap.Height();
  }
  bool Shared() const { return shared_; }
  // How it goes to the server, in words.
  const char* FormName() const;
  // Takes the `changed` parts of the bitmap. False where it can hold the picture no longer (no
  // memory for the pixels a picture of other colours than black and white needs).
  bool Take(const graphics::TBitmap& bitmap, std::span<const graphics::TRect> changed);
  // Sends `parts` of the picture it holds to the same places of `window`.
  void Put(GdkWindow* window, std::span<const graphics::TRect> parts);

 private:
  enum class Form { kShared, kPixels, kBits };
  TFrame() = default;
  bool Share();
  bool MakeBits();
  bool MakePixels();
  // The pixels of `image`, made for the frame's visual; false where they cannot be written.
  bool TakesPixelsOf(const XImage& image);
  void CopyPixels(const graphics::TBitmap& bitmap, const graphics::TRect& r, XImage* image);
  void WaitUntilRead(int image);
  void CopyLackingTiles(const XImage& from, XImage& to) const;
  int ImageAt(unsigned long offset) const;
  bool IsCompletion(const XEvent& event) const;
  static GdkFilterReturn Completed(GdkXEvent* xevent, GdkEvent*, gpointer self) noexcept;
  static Bool IsOurCompletion(Display*, XEvent* event, XPointer self) noexcept;

  Display* display_ = nullptr;
  GC gc_ = nullptr;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  graphics::TPixelFormat format_;  // the visual's masks; the pixel's bytes once an image says
  std::optional<graphics::TPixelConverter> converter_;  // for images of pixels
  std::vector<graphics::TPixel> rows_;  // the bitmap's rows, before they are converted
  std::int32_t width_ = 0, height_ = 0;
  Form form_ = Form::kPixels;
  bool shared_ = false;
  // Through MIT-SHM: both images, the one that holds the picture last taken (`current_`), and
  // the tiles of the picture that the other one lacks (a flag a tile, tile rows one after the
  // other). The server reads a shared image when it handles the request, so an image is not
  // written again before the server has finished with every request that reads it: the last
  // request of each batch asks for an event when done, which names the image by its place in
  // the segment. A picture goes into the image that holds the last one when the server is done
  // with it, else into the other, which first takes what it lacks from the current one; only
  // while both are being read is there a wait. Without shared memory there is one image,
  // `images_[0]`.
  XImage* images_[2] = {nullptr, nullptr};
  int current_ = 0;
  graphics::TTileGrid otherLacks_;
  unsigned batchesInFlight_[2] = {0, 0};
  XShmSegmentInfo segment_{};
  int completionType_ = 0;
  std::vector<std::uint8_t> pixels_;         // an image of pixels that is not shared
  std::vector<std::uint8_t> bits_;           // an image of bits
  std::optional<TFramesInFlight> inFlight_;  // through the socket
};

}  // namespace platform
