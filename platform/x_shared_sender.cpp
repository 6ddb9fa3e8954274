// The picture through MIT-SHM: the server reads the pixels itself, and its own format is the
// cheapest for it. One segment holds two images (TImagePair): while the server still reads the
// one sent last, the next picture goes into the other, so the program goes on with its work
// instead of waiting.
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>

#include "platform/x_senders.h"
#include "platform/x_util.h"

namespace platform {
namespace {

using graphics::TBitmap;
using graphics::TRect;

class TSharedSender final : public TSender {
 public:
  TSharedSender(const TXTarget& target, std::unique_ptr<TSharedSegment> segment, TXImagePtr first,
                TXImagePtr second, TPixelWriter writer)
      : target_(target),
        segment_(std::move(segment)),
        images_{std::move(first), std::move(second)},
        writer_(std::move(writer)),
        shown_(std::in_place, std::array{graphics::TRowsShown(target.width, target.height),
                                         graphics::TRowsShown(target.width, target.height)}),
        pair_(target.width, target.height),
        completionType_(XShmGetEventBase(target.display) + ShmCompletion),
        filter_(Completed, this) {}

  const char* Name() const override { return "pixels through shared memory"; }
  bool Shared() const override { return true; }

  bool Take(const TBitmap& bitmap, std::span<const TRect> changed) override {
    if (pair_.MustTurn()) {
      if (pair_.Busy(pair_.Other())) WaitUntilAllRead();
      const int from = pair_.Current();
      const std::vector<TRect> lacking = pair_.Turn(changed);
      CopyParts(from, pair_.Current(), lacking);
    }
    XImage& image = *images_[pair_.Current()];
    // Once another picture went in, what the images show is no longer known as bits.
    if (shown_ && !writer_.WritesChanged(bitmap, image)) shown_.reset();
    // Without bits, the server reads every row next, from its own processor: they need no room
    // in this one's caches.
    for (const TRect& r : changed)
      if (shown_)
        writer_.WriteChanged(bitmap, r, image, Shown(pair_.Current()));
      else
        writer_.Write(bitmap, r, image, true);
    pair_.Took(changed);
    return true;
  }

  void Put(Drawable window, std::span<const TRect> parts) override {
    XImage* image = images_[pair_.Current()].get();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const TRect& r = parts[i];
      // The batch's last request asks for an event when the server is done with the image.
      const bool last = i + 1 == parts.size();
      XShmPutImage(target_.display, window, target_.gc, image, r.Left, r.Top, r.Left, r.Top,
                   static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()),
                   last ? True : False);
    }
    if (!parts.empty()) pair_.Sent();
  }

 private:
  graphics::TRowsShown& Shown(int image) { return (*shown_)[static_cast<std::size_t>(image)]; }

  // `parts` of one image into the other.
  void CopyParts(int fromImage, int toImage, std::span<const TRect> parts) {
    const XImage& from = *images_[fromImage];
    XImage& to = *images_[toImage];
    const int bytes = writer_.BytesPerPixel();
    for (const TRect& r : parts) {
      for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
        const std::ptrdiff_t at = std::ptrdiff_t{y} * from.bytes_per_line + r.Left * bytes;
        std::memcpy(to.data + at, from.data + at, static_cast<std::size_t>(r.Width() * bytes));
      }
      if (shown_) Shown(toImage).CopyFrom(Shown(fromImage), r);
    }
  }

  // After the round trip the server is done with every request, and the events it sent for them
  // wait in the queue: taken out here, so that they are not counted again later.
  void WaitUntilAllRead() {
    XSync(target_.display, False);
    XEvent event;
    while (
        XCheckIfEvent(target_.display, &event, IsOurCompletion, reinterpret_cast<XPointer>(this))) {
    }
    pair_.AllCompleted();
  }

  // The image a completion names by its place in the segment.
  int ImageAt(unsigned long offset) const {
    return offset == static_cast<unsigned long>(images_[1]->data - segment_->Memory()) ? 1 : 0;
  }
  bool IsCompletion(const XEvent& event) const {
    return event.type == completionType_ &&
           reinterpret_cast<const XShmCompletionEvent&>(event).shmseg == segment_->Id();
  }
  static GdkFilterReturn Completed(GdkXEvent* xevent, GdkEvent*, gpointer self) noexcept {
    auto& sender = *static_cast<TSharedSender*>(self);
    const auto& event = *static_cast<const XEvent*>(xevent);
    if (!sender.IsCompletion(event)) return GDK_FILTER_CONTINUE;
    sender.pair_.Completed(
        sender.ImageAt(reinterpret_cast<const XShmCompletionEvent&>(event).offset));
    return GDK_FILTER_REMOVE;
  }
  static Bool IsOurCompletion(Display*, XEvent* event, XPointer self) noexcept {
    return reinterpret_cast<const TSharedSender*>(self)->IsCompletion(*event) ? True : False;
  }

  TXTarget target_;
  // The images go before the segment they lie in, and the filter before everything it reads.
  std::unique_ptr<TSharedSegment> segment_;
  TXImagePtr images_[2];
  TPixelWriter writer_;
  // What each image shows, while only black and white pictures went in: the segment is new, so
  // both are black.
  std::optional<std::array<graphics::TRowsShown, 2>> shown_;
  TImagePair pair_;
  int completionType_;
  TEventFilter filter_;
};

}  // namespace

std::unique_ptr<TSender> SendShared(const TXTarget& target) {
  if (!XShmQueryExtension(target.display)) return nullptr;
  // Rows a whole number of cache lines long, each image on pages of its own: the rows of every
  // tile then start on a line, and are written a line at a time.
  const auto lineWidth = static_cast<unsigned>((target.width + 15) / 16 * 16);
  auto create = [&](XShmSegmentInfo* segment) {
    return TXImagePtr(XShmCreateImage(target.display, target.visual,
                                      static_cast<unsigned>(target.depth), ZPixmap, nullptr,
                                      segment, lineWidth, static_cast<unsigned>(target.height)));
  };
  // An image without a segment, for what the server's images are like.
  XShmSegmentInfo none{};
  const TXImagePtr probe = create(&none);
  if (!probe) return nullptr;
  std::optional<TPixelWriter> writer = TPixelWriter::For(target.masks, *probe);
  if (!writer) return nullptr;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t imageBytes =
      static_cast<std::size_t>(probe->bytes_per_line) * static_cast<std::size_t>(target.height);
  const std::size_t bytes = (imageBytes + page - 1) / page * page;

  std::unique_ptr<TSharedSegment> segment = TSharedSegment::Attach(target.display, 2 * bytes);
  if (!segment) return nullptr;
  TXImagePtr first = create(segment->Info()), second = create(segment->Info());
  if (!first || !second) return nullptr;
  first->data = segment->Memory();
  second->data = segment->Memory() + bytes;
  return std::make_unique<TSharedSender>(target, std::move(segment), std::move(first),
                                         std::move(second), std::move(*writer));
}

}  // namespace platform
