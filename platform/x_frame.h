// How the picture control's bitmap reaches the X server: kept in the server's own form, sent
// through shared memory where the display offers it, else through the socket.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <gdk/gdk.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "graphics/bitmap.h"

namespace platform {

// The picture as the X server takes it, in the form that costs least on the way there, for
// visuals that take 0x00RRGGBB words as they are (the usual 24-bit ones).
// - Through MIT-SHM the server reads the pixels itself, and its own format is the cheapest for
//   it. One segment holds two images: while the server still reads the one sent last, the next
//   picture goes into the other, so the program goes on with its work instead of waiting.
// - Through a socket (a remote display, a container without shared memory) bytes are the cost:
//   a black and white picture goes as a bitmap, one bit a pixel, coloured by the GC; any other
//   picture as pixels.
class TFrame {
 public:
  // Null for an empty picture or a visual of another format. Holds the whole bitmap.
  static std::unique_ptr<TFrame> Make(GdkWindow* window, const graphics::TBitmap& bitmap);
  TFrame(const TFrame&) = delete;
  TFrame& operator=(const TFrame&) = delete;
  ~TFrame();

  // Whether it is of the bitmap's size.
  bool Fits(const graphics::TBitmap& bitmap) const {
    return width_ == bitmap.Width() && height_ == bitmap.Height();
  }
  bool Shared() const { return shared_; }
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
  std::vector<std::uint8_t> otherLacks_;
  std::int32_t tilesAcross_ = 0;
  unsigned batchesInFlight_[2] = {0, 0};
  XShmSegmentInfo segment_{};
  int completionType_ = 0;
  std::vector<graphics::TPixel> pixels_;  // an image of pixels that is not shared
  std::vector<std::uint8_t> bits_;        // an image of bits
};

}  // namespace platform
