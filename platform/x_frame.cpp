#include "platform/x_frame.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "graphics/rows.h"

namespace platform {

using graphics::TBitmap;
using graphics::TPixel;
using graphics::TPixelConverter;
using graphics::TRect;

namespace {

// Across a link of 10 Mbit/s (a slow network, a remote desktop over the internet) this much takes
// 0.4 s: what the screen may trail the program by, besides the frame last sent. Locally it is
// eight frames of a black and white picture of the largest board: the server always has one to
// draw, and waits for it to answer are rare (a quarter of it cost a local server without MIT-SHM
// a sixth of its frames).
constexpr std::size_t kBytesInFlight = 512 * 1024;

void DestroyImage(XImage* image) {
  if (!image) return;
  image->data = nullptr;  // ours, not Xlib's to free
  XDestroyImage(image);
}

}  // namespace

TFramesInFlight::TFramesInFlight(Display* display, std::size_t budget)
    : connection_(XGetXCBConnection(display)), budget_(budget) {}

TFramesInFlight::~TFramesInFlight() {
  for (const Frame& frame : frames_) xcb_discard_reply(connection_, frame.answer);
}

void TFramesInFlight::Handled() {
  bytes_ -= frames_.front().bytes;
  frames_.pop_front();
}

void TFramesInFlight::Sent(std::size_t bytes) {
  // Asked after what Xlib holds: the library hands its own requests on first.
  frames_.push_back({xcb_get_input_focus(connection_).sequence, bytes});
  bytes_ += bytes;
  void* answer = nullptr;
  while (frames_.size() > 1 &&
         xcb_poll_for_reply(connection_, frames_.front().answer, &answer, nullptr) == 1) {
    std::free(answer);
    Handled();
  }
  while (frames_.size() > 1 && bytes_ - bytes > budget_) {
    std::free(xcb_get_input_focus_reply(connection_, {frames_.front().answer}, nullptr));
    Handled();
  }
}

std::unique_ptr<TFrame> TFrame::Make(GdkWindow* window, const TBitmap& bitmap) {
  GdkVisual* visual = gdk_drawable_get_visual(window);
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || visual->type != GDK_VISUAL_TRUE_COLOR)
    return nullptr;
  std::unique_ptr<TFrame> frame(new TFrame);
  frame->display_ = GDK_WINDOW_XDISPLAY(window);
  frame->visual_ = GDK_VISUAL_XVISUAL(visual);
  frame->depth_ = visual->depth;
  frame->format_.redMask = visual->red_mask;
  frame->format_.greenMask = visual->green_mask;
  frame->format_.blueMask = visual->blue_mask;
  frame->width_ = bitmap.Width();
  frame->height_ = bitmap.Height();
  frame->gc_ = XCreateGC(frame->display_, GDK_WINDOW_XID(window), 0, nullptr);
  // Bits first without shared memory: taking a picture of other colours turns them into pixels.
  const bool made =
      frame->Share() || (!frame->shared_ && (frame->MakeBits() || frame->MakePixels()));
  const TRect picture{0, 0, frame->width_, frame->height_};
  if (!made || !frame->Take(bitmap, {&picture, 1})) return nullptr;
  if (!frame->shared_) frame->inFlight_.emplace(frame->display_, kBytesInFlight);
  return frame;
}

const char* TFrame::FormName() const {
  switch (form_) {
    case Form::kShared:
      return "pixels through shared memory";
    case Form::kPixels:
      return "pixels through the socket";
    case Form::kBits:
      return "bits through the socket";
  }
  return "";
}

bool TFrame::TakesPixelsOf(const XImage& image) {
  if (image.bits_per_pixel % 8 != 0 || image.bits_per_pixel > 32) return false;
  format_.bytesPerPixel = image.bits_per_pixel / 8;
  format_.msbFirst = image.byte_order == MSBFirst;
  converter_.emplace(format_);
  return converter_->Valid();
}

bool TFrame::Share() {
  if (!XShmQueryExtension(display_)) return false;
  // Rows a whole number of cache lines long, each image on pages of its own: the rows of every
  // tile then start on a line, and are written around the caches a line at a time.
  const auto lineWidth = static_cast<unsigned>((width_ + 15) / 16 * 16);
  auto create = [&] {
    return XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                           &segment_, lineWidth, static_cast<unsigned>(height_));
  };
  XImage* image = create();
  if (!image) return false;
  if (!TakesPixelsOf(*image)) {
    XDestroyImage(image);
    return false;
  }
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t imageBytes =
      static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height_);
  const std::size_t bytes = (imageBytes + page - 1) / page * page;
  segment_.shmid = shmget(IPC_PRIVATE, 2 * bytes, IPC_CREAT | 0600);
  if (segment_.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  void* memory = shmat(segment_.shmid, nullptr, 0);
  bool attached = false;
  if (memory != reinterpret_cast<void*>(-1)) {
    segment_.shmaddr = static_cast<char*>(memory);
    segment_.readOnly = False;
    // A server on another machine refuses the segment; the refusal comes as an X error.
    gdk_error_trap_push();
    XShmAttach(display_, &segment_);
    XSync(display_, False);
    attached = gdk_error_trap_pop() == 0;
  }
  // Marked for removal at once: it goes when both sides have detached, even if we crash.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (memory != reinterpret_cast<void*>(-1)) shmdt(memory);
    XDestroyImage(image);
    segment_ = {};
    return false;
  }
  image->data = segment_.shmaddr;
  images_[0] = image;
  images_[1] = create();
  shared_ = true;  // from here on the destructor lets go of the segment
  form_ = Form::kShared;
  if (!images_[1]) return false;
  images_[1]->data = segment_.shmaddr + bytes;
  otherLacks_ = graphics::TTileGrid(width_, height_);
  completionType_ = XShmGetEventBase(display_) + ShmCompletion;
  gdk_window_add_filter(nullptr, Completed, this);
  return true;
}

bool TFrame::MakeBits() {
  XImage* image =
      XCreateImage(display_, visual_, 1, XYBitmap, 0, nullptr, static_cast<unsigned>(width_),
                   static_cast<unsigned>(height_), 32, 0);
  if (!image) return false;
  // Bits in the order they are written: byte by byte, Xlib reorders them for the server if it
  // wants another.
  image->byte_order = image->bitmap_bit_order;
  bits_.resize(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height_));
  image->data = reinterpret_cast<char*>(bits_.data());
  images_[0] = image;
  form_ = Form::kBits;
  // A TrueColor visual's white has every bit of its masks set, its black none.
  XSetForeground(display_, gc_, format_.redMask | format_.greenMask | format_.blueMask);
  XSetBackground(display_, gc_, 0);
  return true;
}

bool TFrame::MakePixels() {
  XImage* image =
      XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
  if (!image) return false;
  if (!TakesPixelsOf(*image)) {
    XDestroyImage(image);
    return false;
  }
  pixels_.resize(static_cast<std::size_t>(image->bytes_per_line) *
                 static_cast<std::size_t>(height_));
  image->data = reinterpret_cast<char*>(pixels_.data());
  images_[0] = image;
  form_ = Form::kPixels;
  return true;
}

int TFrame::ImageAt(unsigned long offset) const {
  return images_[1] && offset == static_cast<unsigned long>(images_[1]->data - segment_.shmaddr)
             ? 1
             : 0;
}

bool TFrame::IsCompletion(const XEvent& event) const {
  return event.type == completionType_ &&
         reinterpret_cast<const XShmCompletionEvent&>(event).shmseg == segment_.shmseg;
}

GdkFilterReturn TFrame::Completed(GdkXEvent* xevent, GdkEvent*, gpointer self) noexcept {
  auto& frame = *static_cast<TFrame*>(self);
  const auto& event = *static_cast<const XEvent*>(xevent);
  if (!frame.IsCompletion(event)) return GDK_FILTER_CONTINUE;
  unsigned& inFlight = frame.batchesInFlight_[frame.ImageAt(
      reinterpret_cast<const XShmCompletionEvent&>(event).offset)];
  if (inFlight > 0) --inFlight;
  return GDK_FILTER_REMOVE;
}

Bool TFrame::IsOurCompletion(Display*, XEvent* event, XPointer self) noexcept {
  return reinterpret_cast<const TFrame*>(self)->IsCompletion(*event) ? True : False;
}

TFrame::~TFrame() {
  if (gc_) XFreeGC(display_, gc_);
  if (shared_) {
    if (completionType_) gdk_window_remove_filter(nullptr, Completed, this);
    XShmDetach(display_, &segment_);
    XFlush(display_);  // the server lets go of the segment now, not at its next request
    shmdt(segment_.shmaddr);
  }
  DestroyImage(images_[0]);
  DestroyImage(images_[1]);
}

void TFrame::WaitUntilRead(int image) {
  if (batchesInFlight_[image] == 0) return;
  // After the round trip the server is done with every request, and the events it sent for
  // them wait in the queue: taken out here, so that they are not counted again later.
  XSync(display_, False);
  XEvent event;
  while (XCheckIfEvent(display_, &event, IsOurCompletion, reinterpret_cast<XPointer>(this))) {
  }
  batchesInFlight_[0] = batchesInFlight_[1] = 0;
}

void TFrame::CopyPixels(const TBitmap& bitmap, const TRect& r, XImage* image) {
  const int bytes = converter_->BytesPerPixel();
  char* const at = image->data + std::ptrdiff_t{r.Top} * image->bytes_per_line + r.Left * bytes;
  if (converter_->Identity() && image->bytes_per_line % 4 == 0) {
    // The server reads a shared image next, from its own processor: the rows need no room in
    // this one's caches.
    graphics::CopyRows(bitmap, r, reinterpret_cast<TPixel*>(at), image->bytes_per_line / 4,
                       shared_);
    return;
  }
  const auto width = static_cast<std::size_t>(r.Width());
  rows_.resize(width * static_cast<std::size_t>(r.Height()));
  graphics::CopyRows(bitmap, r, rows_.data(), r.Width());
  for (std::int32_t y = 0; y < r.Height(); ++y)
    converter_->Write(
        rows_.data() + static_cast<std::size_t>(y) * width, width,
        reinterpret_cast<std::uint8_t*>(at) + std::ptrdiff_t{y} * image->bytes_per_line);
}

// The tiles the other image lacks, each row of them as one run.
void TFrame::CopyLackingTiles(const XImage& from, XImage& to) const {
  const int bytes = converter_->BytesPerPixel();
  for (const TRect& r : otherLacks_.Runs())
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      const std::ptrdiff_t at = std::ptrdiff_t{y} * from.bytes_per_line + r.Left * bytes;
      std::memcpy(to.data + at, from.data + at, static_cast<std::size_t>(r.Width() * bytes));
    }
}

bool TFrame::Take(const TBitmap& bitmap, std::span<const TRect> changed) {
  switch (form_) {
    case Form::kShared: {
      // Changes come in whole tiles: each is either taken from the bitmap or kept as it is.
      if (batchesInFlight_[current_] > 0) {
        const int next = 1 - current_;
        WaitUntilRead(next);
        for (const TRect& r : changed) otherLacks_.Unmark(r);
        CopyLackingTiles(*images_[current_], *images_[next]);
        otherLacks_.Clear();
        current_ = next;
      }
      for (const TRect& r : changed) {
        CopyPixels(bitmap, r, images_[current_]);
        otherLacks_.Mark(r);
      }
      return true;
    }
    case Form::kBits:
      for (const TRect& r : changed) {
        const TRect bytes{r.Left / 8 * 8, r.Top, r.Right, r.Bottom};
        XImage* image = images_[0];
        if (!graphics::CopyRowBits(bitmap, bytes,
                                   bits_.data() + r.Top * image->bytes_per_line + bytes.Left / 8,
                                   image->bytes_per_line, image->bitmap_bit_order == MSBFirst)) {
          // Another colour came in: from now on the picture goes as pixels.
          DestroyImage(image);
          images_[0] = nullptr;
          bits_ = {};
          if (!MakePixels()) return false;
          const TRect picture{0, 0, width_, height_};
          return Take(bitmap, {&picture, 1});
        }
      }
      return true;
    case Form::kPixels:
      for (const TRect& r : changed) CopyPixels(bitmap, r, images_[0]);
      return true;
  }
  return true;
}

void TFrame::Put(GdkWindow* window, std::span<const TRect> parts) {
  XImage* image = images_[current_];
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const TRect& r = parts[i];
    const auto width = static_cast<unsigned>(r.Width()), height = static_cast<unsigned>(r.Height());
    if (shared_) {
      const bool last = i + 1 == parts.size();
      XShmPutImage(display_, GDK_WINDOW_XID(window), gc_, image, r.Left, r.Top, r.Left, r.Top,
                   width, height, last ? True : False);
      if (last) ++batchesInFlight_[current_];
    } else {
      XPutImage(display_, GDK_WINDOW_XID(window), gc_, image, r.Left, r.Top, r.Left, r.Top, width,
                height);
      const std::size_t bits =
          form_ == Form::kBits ? 1 : static_cast<unsigned>(image->bits_per_pixel);
      bytes += (width * bits + 31) / 32 * 4 * height;
    }
  }
  if (inFlight_ && !parts.empty()) inFlight_->Sent(bytes);
}

}  // namespace platform
