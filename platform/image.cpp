#include "platform/image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/anchor_box.h"
#include "platform/gtk_util.h"
#include "platform/picture_accessible.h"

namespace platform {

using graphics::ColorToPixel;
using graphics::kTileHeight;
using graphics::kTileWidth;
using graphics::PixelToColor;
using graphics::RGBToColor;
using graphics::TBitmap;
using graphics::TBitmapChange;
using graphics::TColor;
using graphics::TPixel;
using graphics::TRect;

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
  static std::unique_ptr<TFrame> Make(GdkWindow* window, const TBitmap& bitmap);
  TFrame(const TFrame&) = delete;
  TFrame& operator=(const TFrame&) = delete;
  ~TFrame();

  // Whether it is of the bitmap's size.
  bool Fits(const TBitmap& bitmap) const {
    return width_ == bitmap.Width() && height_ == bitmap.Height();
  }
  bool Shared() const { return shared_; }
  // Takes the `changed` parts of the bitmap. False where it can hold the picture no longer (no
  // memory for the pixels a picture of other colours than black and white needs).
  bool Take(const TBitmap& bitmap, std::span<const TRect> changed);
  // Sends `parts` of the picture it holds to the same places of `window`.
  void Put(GdkWindow* window, std::span<const TRect> parts);

 private:
  enum class Form { kShared, kPixels, kBits };
  TFrame() = default;
  bool Share();
  bool MakeBits();
  bool MakePixels();
  void CopyPixels(const TBitmap& bitmap, const TRect& r, XImage* image);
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
  std::vector<TPixel> pixels_;      // an image of pixels that is not shared
  std::vector<std::uint8_t> bits_;  // an image of bits
};

namespace {

bool TakesPixelsAsTheyAre(const GdkVisual* visual) {
  return visual->type == GDK_VISUAL_TRUE_COLOR && (visual->depth == 24 || visual->depth == 32) &&
         visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
}

bool WordsAsTheyAre(const XImage* image) {
  const int native = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  return image->bits_per_pixel == 32 && image->byte_order == native &&
         image->bytes_per_line % 4 == 0;
}

void DestroyImage(XImage* image) {
  if (!image) return;
  image->data = nullptr;  // ours, not Xlib's to free
  XDestroyImage(image);
}

// Sets the flags of the tiles of `r`, a rectangle of whole tiles (those at the picture's right
// and bottom edges cut short), in `flags`, `across` tiles a row.
void MarkTiles(const TRect& r, std::uint8_t value, std::vector<std::uint8_t>& flags,
               std::int32_t across) {
  for (std::int32_t ty = r.Top / kTileHeight; ty * kTileHeight < r.Bottom; ++ty)
    for (std::int32_t tx = r.Left / kTileWidth; tx * kTileWidth < r.Right; ++tx)
      flags[static_cast<std::size_t>(ty * across + tx)] = value;
}

}  // namespace

std::unique_ptr<TFrame> TFrame::Make(GdkWindow* window, const TBitmap& bitmap) {
  GdkVisual* visual = gdk_drawable_get_visual(window);
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || !TakesPixelsAsTheyAre(visual)) return nullptr;
  std::unique_ptr<TFrame> frame(new TFrame);
  frame->display_ = GDK_WINDOW_XDISPLAY(window);
  frame->visual_ = GDK_VISUAL_XVISUAL(visual);
  frame->depth_ = visual->depth;
  frame->width_ = bitmap.Width();
  frame->height_ = bitmap.Height();
  frame->gc_ = XCreateGC(frame->display_, GDK_WINDOW_XID(window), 0, nullptr);
  // Bits first without shared memory: taking a picture of other colours turns them into pixels.
  const bool made =
      frame->Share() || (!frame->shared_ && (frame->MakeBits() || frame->MakePixels()));
  const TRect picture{0, 0, frame->width_, frame->height_};
  if (!made || !frame->Take(bitmap, {&picture, 1})) return nullptr;
  return frame;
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
  if (!WordsAsTheyAre(image)) {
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
  tilesAcross_ = (width_ + kTileWidth - 1) / kTileWidth;
  otherLacks_.assign(static_cast<std::size_t>(tilesAcross_) *
                         static_cast<std::size_t>((height_ + kTileHeight - 1) / kTileHeight),
                     0);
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
  XSetForeground(display_, gc_, ColorToPixel(graphics::clWhite));
  XSetBackground(display_, gc_, ColorToPixel(graphics::clBlack));
  return true;
}

bool TFrame::MakePixels() {
  XImage* image =
      XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
  if (!image) return false;
  if (!WordsAsTheyAre(image)) {
    XDestroyImage(image);
    return false;
  }
  pixels_.resize(static_cast<std::size_t>(image->bytes_per_line / 4) *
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
  const std::ptrdiff_t stride = image->bytes_per_line / 4;
  TPixel* pixels = reinterpret_cast<TPixel*>(image->data);
  // The server reads a shared image next, from its own processor: the rows need no room in
  // this one's caches.
  bitmap.CopyRows(r, pixels + r.Top * stride + r.Left, stride, shared_);
}

// The tiles the other image lacks, each row of them as one run.
void TFrame::CopyLackingTiles(const XImage& from, XImage& to) const {
  const std::int32_t tilesDown = (height_ + kTileHeight - 1) / kTileHeight;
  for (std::int32_t ty = 0; ty < tilesDown; ++ty) {
    const std::uint8_t* row = otherLacks_.data() + ty * tilesAcross_;
    for (std::int32_t tx = 0; tx < tilesAcross_;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      const std::int32_t start = tx;
      while (tx < tilesAcross_ && row[tx]) ++tx;
      const std::int32_t left = start * kTileWidth, right = std::min(tx * kTileWidth, width_);
      for (std::int32_t y = ty * kTileHeight; y < std::min((ty + 1) * kTileHeight, height_); ++y) {
        const std::ptrdiff_t at = std::ptrdiff_t{y} * from.bytes_per_line + left * 4;
        std::memcpy(to.data + at, from.data + at, static_cast<std::size_t>(right - left) * 4);
      }
    }
  }
}

bool TFrame::Take(const TBitmap& bitmap, std::span<const TRect> changed) {
  switch (form_) {
    case Form::kShared: {
      // Changes come in whole tiles: each is either taken from the bitmap or kept as it is.
      if (batchesInFlight_[current_] > 0) {
        const int next = 1 - current_;
        WaitUntilRead(next);
        for (const TRect& r : changed) MarkTiles(r, 0, otherLacks_, tilesAcross_);
        CopyLackingTiles(*images_[current_], *images_[next]);
        std::fill(otherLacks_.begin(), otherLacks_.end(), std::uint8_t{0});
        current_ = next;
      }
      for (const TRect& r : changed) {
        CopyPixels(bitmap, r, images_[current_]);
        MarkTiles(r, 1, otherLacks_, tilesAcross_);
      }
      return true;
    }
    case Form::kBits:
      for (const TRect& r : changed) {
        const TRect bytes{r.Left / 8 * 8, r.Top, r.Right, r.Bottom};
        XImage* image = images_[0];
        if (!bitmap.CopyRowBits(bytes,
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
    }
  }
}

namespace {

TRect Intersect(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}

// Where the window's visual wants another pixel format: GdkRGB converts.
void DrawConverted(GdkWindow* window, GdkGC* gc, const TBitmap& bitmap, const TRect& r) {
  std::vector<TPixel> rows(static_cast<std::size_t>(r.Width()) *
                           static_cast<std::size_t>(r.Height()));
  bitmap.CopyRows(r, rows.data(), r.Width());
  for (TPixel& pixel : rows) pixel = PixelToColor(pixel);  // GdkRGB takes R, G, B, unused
  gdk_draw_rgb_32_image(window, gc, r.Left, r.Top, r.Width(), r.Height(), GDK_RGB_DITHER_NONE,
                        reinterpret_cast<const guchar*>(rows.data()), r.Width() * 4);
}

}  // namespace

TImage::TImage(TComponentHost& owner, const ComponentLayout& layout, std::int32_t areaWidth,
               std::int32_t areaHeight)
    : TControl(owner, layout, anchor_box_new(TRUE), areaWidth, areaHeight) {
  accessible_ = std::make_unique<TPictureAccessible>(widget_, [this] {
    return TPictureAccessible::Size{bitmap_.Width(), bitmap_.Height()};
  });
  // The bitmap is the double buffer: painting it straight to the window is several times
  // faster than letting the toolkit buffer every repaint once more.
  gtk_widget_set_double_buffered(widget_, FALSE);
  exposeHandler_ = Connect(widget_, "expose-event", Exposed, this);
  unrealizeHandler_ = Connect(widget_, "unrealize", Unrealized, this);
  gtk_widget_add_events(widget_, GDK_VISIBILITY_NOTIFY_MASK);
  visibilityHandler_ = Connect(widget_, "visibility-notify-event", VisibilityChanged, this);
  bitmap_.OnChange = [this](const TBitmapChange& change) { Show(change); };
  SetAccessibleName(widget_, layout.Property("AccessibleName"));
  const std::string picture = layout.Property("Picture");
  if (!picture.empty()) LoadPicture(picture);
}

TImage::~TImage() {
  bitmap_.OnChange = nullptr;
  if (widget_) {
    g_signal_handler_disconnect(widget_, exposeHandler_);
    g_signal_handler_disconnect(widget_, unrealizeHandler_);
    g_signal_handler_disconnect(widget_, visibilityHandler_);
    if (stateHandler_) g_signal_handler_disconnect(toplevel_, stateHandler_);
  }
}

void TImage::SetAccessibleDescription(const std::function<std::string()>& describe) {
  if (accessible_->Active()) accessible_->SetDescription(describe());
}

bool TImage::SharesMemory() const {
  return frame_ && frame_->Shared();
}

// The frame goes with the window it was made for.
void TImage::Unrealized(GtkWidget*, void* self) noexcept {
  static_cast<TImage*>(self)->frame_.reset();
}

int TImage::VisibilityChanged(GtkWidget* widget, GdkEventVisibility* event, void* self) noexcept {
  if (event->window == gtk_widget_get_window(widget))
    static_cast<TImage*>(self)->fullyObscured_ = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  return FALSE;
}

// A compositing window manager may keep an iconified window mapped, and show it again from the
// picture it kept, with no expose: the control asks for one itself.
void TImage::WatchRestore() {
  if (stateHandler_) return;
  toplevel_ = gtk_widget_get_toplevel(widget_);
  if (GTK_IS_WINDOW(toplevel_))
    stateHandler_ = Connect(toplevel_, "window-state-event", Restored, this);
}

int TImage::Restored(GtkWidget*, GdkEventWindowState* event, void* self) noexcept {
  auto& image = *static_cast<TImage*>(self);
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
      !(event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) && image.widget_)
    gtk_widget_queue_draw(image.widget_);
  return FALSE;
}

// A compositing window manager may keep an iconified window mapped: its state says so.
bool TImage::CanBeSeen(GdkWindow* window) const {
  return gtk_widget_is_drawable(widget_) && gdk_window_is_viewable(window) && !fullyObscured_ &&
         !(gdk_window_get_state(gdk_window_get_toplevel(window)) & GDK_WINDOW_STATE_ICONIFIED);
}

std::unique_ptr<TFrame>& TImage::FrameFor(GdkWindow* window) {
  if (!frame_ || !frame_->Fits(bitmap_)) {
    frame_.reset();  // the old segment goes before a new one is made
    frame_ = TFrame::Make(window, bitmap_);
  }
  return frame_;
}

// Keeps the frame equal to the bitmap, then sends what changed. Few large requests cost less
// than many small ones: changes spread over most of their extent send the extent whole (the
// frame holds the whole picture, so that is as right).
void TImage::Show(const TBitmapChange& change) {
  if (!widget_ || !gtk_widget_get_realized(widget_)) return;  // shown in full when exposed
  GdkWindow* window = gtk_widget_get_window(widget_);
  if (!CanBeSeen(window)) {
    // Iconified, or entirely covered: nothing is sent, and the frame goes with its memory. The
    // expose that shows the control again makes a new one from the bitmap.
    frame_.reset();
    WatchRestore();
    return;
  }
  const TRect picture{0, 0, bitmap_.Width(), bitmap_.Height()};
  std::vector<TRect> parts;
  TRect extent{INT32_MAX, INT32_MAX, 0, 0};
  std::int64_t area = 0;
  for (const TRect& r : change.repaint) {
    const TRect part = Intersect(r, picture);
    if (part.IsEmpty()) continue;
    parts.push_back(part);
    extent = {std::min(extent.Left, part.Left), std::min(extent.Top, part.Top),
              std::max(extent.Right, part.Right), std::max(extent.Bottom, part.Bottom)};
    area += std::int64_t{part.Width()} * part.Height();
  }
  const bool remade = !frame_ || !frame_->Fits(bitmap_);
  FrameFor(window);  // a new frame holds the whole bitmap already
  if (frame_ && !remade && !parts.empty() && !frame_->Take(bitmap_, parts)) frame_.reset();

  // Parts of the control the picture no longer covers, and controls lying on the picture,
  // are the expose handler's.
  const bool covered = ListPtr(gtk_container_get_children(GTK_CONTAINER(widget_))) != nullptr;
  std::vector<TRect> outside;
  for (const TRect& r : change.repaint)
    if (r.Right > picture.Right || r.Bottom > picture.Bottom) outside.push_back(r);
  if (covered || !frame_) outside = change.repaint;
  for (const TRect& r : outside) {
    GdkRectangle g{r.Left, r.Top, r.Width(), r.Height()};
    gdk_window_invalidate_rect(window, &g, FALSE);
  }
  if (covered || !frame_ || parts.empty()) return;

  if (area * 2 > std::int64_t{extent.Width()} * extent.Height()) parts = {extent};
  frame_->Put(window, parts);
  XFlush(GDK_WINDOW_XDISPLAY(window));
}

int TImage::Exposed(GtkWidget* widget, GdkEventExpose* event, void* self) noexcept {
  auto& image = *static_cast<TImage*>(self);
  const TBitmap& bitmap = image.bitmap_;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (event->window != window) return FALSE;
  const TRect picture{0, 0, bitmap.Width(), bitmap.Height()};
  const std::unique_ptr<TFrame>& frame = image.FrameFor(window);

  std::vector<TRect> parts;
  for (const GdkRectangle& exposed : RectanglesOf(event->region)) {
    const TRect part = Intersect(
        {exposed.x, exposed.y, exposed.x + exposed.width, exposed.y + exposed.height}, picture);
    if (part.IsEmpty()) continue;
    if (frame)
      parts.push_back(part);
    else
      DrawConverted(window, gtk_widget_get_style(widget)->black_gc, bitmap, part);
  }
  if (frame) frame->Put(window, parts);

  // Whatever the picture does not cover shows the window background.
  RegionPtr background(gdk_region_copy(event->region));
  if (!picture.IsEmpty()) {
    const GdkRectangle covered{0, 0, picture.Right, picture.Bottom};
    RegionPtr coveredRegion(gdk_region_rectangle(&covered));
    gdk_region_subtract(background.get(), coveredRegion.get());
  }
  for (const GdkRectangle& r : RectanglesOf(background.get()))
    gdk_window_clear_area(window, r.x, r.y, r.width, r.height);
  XFlush(GDK_WINDOW_XDISPLAY(window));
  return FALSE;  // the controls lying on the picture draw next
}

void TImage::LoadPicture(const std::string& resourcePath) {
  const PixbufPtr picture = LoadPng(resourcePath);
  GdkPixbuf* pixbuf = picture.get();
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* source = gdk_pixbuf_get_pixels(pixbuf);
  const GdkColor bg = gtk_widget_get_style(widget_)->bg[GTK_STATE_NORMAL];
  const unsigned background[3] = {bg.red / 257u, bg.green / 257u, bg.blue / 257u};

  std::vector<TColor> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = source + static_cast<std::ptrdiff_t>(y) * stride + x * channels;
      const unsigned a = alpha ? p[3] : 255u;
      std::uint8_t rgb[3];
      for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<std::uint8_t>((p[c] * a + background[c] * (255u - a) + 127u) / 255u);
      pixels[static_cast<std::size_t>(y * width + x)] = RGBToColor(rgb[0], rgb[1], rgb[2]);
    }
  }
  bitmap_.Assign(width, height, pixels.data(), width);
}

}  // namespace platform
