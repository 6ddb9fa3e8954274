// The picture through the socket (a remote display, a container without shared memory), where
// bytes are the cost: a black and white picture goes as a bitmap, one bit a pixel, coloured by
// the GC; any other picture as pixels. Either way one image in this process's memory, and the
// bytes the server has not yet handled bounded (TFramesInFlight).
#include <cstdint>
#include <vector>

#include "graphics/rows.h"
#include "platform/x_senders.h"
#include "platform/x_util.h"

namespace platform {
namespace {

using graphics::TBitmap;
using graphics::TRect;

class TSocketSender : public TSender {
 public:
  void Put(Drawable window, std::span<const TRect> parts) final {
    std::size_t bytes = 0;
    for (const TRect& r : parts) {
      XPutImage(target_.display, window, target_.gc, image_.get(), r.Left, r.Top, r.Left, r.Top,
                static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
      bytes += RequestBytes(r, bitsPerPixel_);
    }
    if (!parts.empty()) inFlight_.Sent(bytes);
  }

 protected:
  // Takes `image`, whose pixels it keeps, `bitsPerPixel` on the way.
  TSocketSender(const TXTarget& target, TFramesInFlight& inFlight, TXImagePtr image,
                int bitsPerPixel)
      : target_(target),
        inFlight_(inFlight),
        data_(static_cast<std::size_t>(image->bytes_per_line) *
              static_cast<std::size_t>(target.height)),
        image_(std::move(image)),
        bitsPerPixel_(bitsPerPixel) {
    image_->data = reinterpret_cast<char*>(data_.data());
  }

  TXTarget target_;
  TFramesInFlight& inFlight_;
  std::vector<std::uint8_t> data_;
  TXImagePtr image_;  // goes before its pixels
  int bitsPerPixel_;
};

class TBitsSender final : public TSocketSender {
 public:
  TBitsSender(const TXTarget& target, TFramesInFlight& inFlight, TXImagePtr image)
      : TSocketSender(target, inFlight, std::move(image), 1) {
    // Bits in the order they are written: byte by byte, Xlib reorders them for the server if it
    // wants another.
    image_->byte_order = image_->bitmap_bit_order;
    // A TrueColor visual's white has every bit of its masks set, its black none.
    XSetForeground(target.display, target.gc,
                   target.masks.redMask | target.masks.greenMask | target.masks.blueMask);
    XSetBackground(target.display, target.gc, 0);
  }

  const char* Name() const override { return "bits through the socket"; }

  bool Take(const TBitmap& bitmap, std::span<const TRect> changed) override {
    const std::ptrdiff_t stride = image_->bytes_per_line;
    for (const TRect& r : changed) {
      const TRect bytes{r.Left / 8 * 8, r.Top, r.Right, r.Bottom};
      if (!graphics::CopyRowBits(bitmap, bytes, data_.data() + r.Top * stride + bytes.Left / 8,
                                 stride, image_->bitmap_bit_order == MSBFirst))
        return false;
    }
    return true;
  }
};

class TPixelsSender final : public TSocketSender {
 public:
  TPixelsSender(const TXTarget& target, TFramesInFlight& inFlight, TXImagePtr image,
                TPixelWriter writer)
      : TSocketSender(target, inFlight, std::move(image), 0), writer_(std::move(writer)) {
    bitsPerPixel_ = image_->bits_per_pixel;
  }

  const char* Name() const override { return "pixels through the socket"; }

  bool Take(const TBitmap& bitmap, std::span<const TRect> changed) override {
    for (const TRect& r : changed) writer_.Write(bitmap, r, *image_, false);
    return true;
  }

 private:
  TPixelWriter writer_;
};

}  // namespace

std::unique_ptr<TSender> SendBits(const TXTarget& target, TFramesInFlight& inFlight) {
  TXImagePtr image(XCreateImage(target.display, target.visual, 1, XYBitmap, 0, nullptr,
                                static_cast<unsigned>(target.width),
                                static_cast<unsigned>(target.height), 32, 0));
  if (!image) return nullptr;
  return std::make_unique<TBitsSender>(target, inFlight, std::move(image));
}

std::unique_ptr<TSender> SendPixels(const TXTarget& target, TFramesInFlight& inFlight) {
  TXImagePtr image(XCreateImage(target.display, target.visual, static_cast<unsigned>(target.depth),
                                ZPixmap, 0, nullptr, static_cast<unsigned>(target.width),
                                static_cast<unsigned>(target.height), 32, 0));
  if (!image) return nullptr;
  std::optional<TPixelWriter> writer = TPixelWriter::For(target.masks, *image);
  if (!writer) return nullptr;
  return std::make_unique<TPixelsSender>(target, inFlight, std::move(image), std::move(*writer));
}

}  // namespace platform
