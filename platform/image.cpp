#include "platform/image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/anchor_box.h"
#include "platform/gtk_util.h"
#include "platform/picture_accessible.h"

namespace platform {

// The bitmap's pixels as an X image of the window's visual, for visuals that take 0x00RRGGBB
// words as they are (the usual 24-bit ones). Where the display has MIT-SHM the image lies in
// memory shared with the X server, and XShmPutImage sends only the request: the server reads
// the pixels itself. A remote display has no MIT-SHM; then the image is ours, sent with
// XPutImage.
class TFrame {
 public:
  // Null for an empty picture or a visual of another format.
  static std::unique_ptr<TFrame> Make(GdkWindow* window, std::int32_t width, std::int32_t height);
  TFrame(const TFrame&) = delete;
  TFrame& operator=(const TFrame&) = delete;
  ~TFrame();

  std::int32_t Width() const { return image_->width; }
  std::int32_t Height() const { return image_->height; }
  bool Shared() const { return shared_; }
  // Copies `r` of the bitmap into the image.
  void Copy(const TBitmap& bitmap, const TRect& r);
  // Sends `parts` of the image to the same places of `window`.
  void Put(GdkWindow* window, std::span<const TRect> parts);

 private:
  TFrame() = default;
  bool Share(Visual* visual, int depth, std::int32_t width, std::int32_t height);
  bool IsCompletion(const XEvent& event) const;
  static GdkFilterReturn Completed(GdkXEvent* xevent, GdkEvent*, gpointer self) noexcept;
  static Bool IsOurCompletion(Display*, XEvent* event, XPointer self) noexcept;

  Display* display_ = nullptr;
  XImage* image_ = nullptr;
  GC gc_ = nullptr;
  bool shared_ = false;
  XShmSegmentInfo segment_{};
  // The server reads a shared image when it handles the request, so the image is not written
  // again before the server has finished with every request that reads it. The last request of
  // each batch asks for an event when done; a batch whose event has not come yet is waited for.
  // Usually it has come long before the next frame, dispatched by the event loop, and nothing
  // waits: a round trip to the server costs a tenth of a millisecond, a tenth of a 1 ms frame.
  int completionType_ = 0;
  unsigned batchesInFlight_ = 0;
  std::vector<TPixel> memory_;  // the pixels of an image that is not shared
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

}  // namespace

std::unique_ptr<TFrame> TFrame::Make(GdkWindow* window, std::int32_t width, std::int32_t height) {
  GdkVisual* visual = gdk_drawable_get_visual(window);
  if (width <= 0 || height <= 0 || !TakesPixelsAsTheyAre(visual)) return nullptr;
  std::unique_ptr<TFrame> frame(new TFrame);
  frame->display_ = GDK_WINDOW_XDISPLAY(window);
  Visual* xvisual = GDK_VISUAL_XVISUAL(visual);
  if (!frame->Share(xvisual, visual->depth, width, height)) {
    XImage* image =
        XCreateImage(frame->display_, xvisual, static_cast<unsigned>(visual->depth), ZPixmap, 0,
                     nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return nullptr;
    frame->image_ = image;
    if (!WordsAsTheyAre(image)) return nullptr;
    frame->memory_.resize(static_cast<std::size_t>(image->bytes_per_line / 4) *
                          static_cast<std::size_t>(height));
    image->data = reinterpret_cast<char*>(frame->memory_.data());
  }
  frame->gc_ = XCreateGC(frame->display_, GDK_WINDOW_XID(window), 0, nullptr);
  return frame;
}

bool TFrame::Share(Visual* visual, int depth, std::int32_t width, std::int32_t height) {
  if (!XShmQueryExtension(display_)) return false;
  XImage* image =
      XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image) return false;
  if (!WordsAsTheyAre(image)) {
    XDestroyImage(image);
    return false;
  }
  const auto bytes =
      static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
  segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment_.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  void* memory = shmat(segment_.shmid, nullptr, 0);
  bool attached = false;
  if (memory != reinterpret_cast<void*>(-1)) {
    segment_.shmaddr = image->data = static_cast<char*>(memory);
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
    image->data = nullptr;
    XDestroyImage(image);
    segment_ = {};
    return false;
  }
  image_ = image;
  shared_ = true;
  completionType_ = XShmGetEventBase(display_) + ShmCompletion;
  gdk_window_add_filter(nullptr, Completed, this);
  return true;
}

bool TFrame::IsCompletion(const XEvent& event) const {
  return event.type == completionType_ &&
         reinterpret_cast<const XShmCompletionEvent&>(event).shmseg == segment_.shmseg;
}

GdkFilterReturn TFrame::Completed(GdkXEvent* xevent, GdkEvent*, gpointer self) noexcept {
  auto& frame = *static_cast<TFrame*>(self);
  if (!frame.IsCompletion(*static_cast<XEvent*>(xevent))) return GDK_FILTER_CONTINUE;
  if (frame.batchesInFlight_ > 0) --frame.batchesInFlight_;
  return GDK_FILTER_REMOVE;
}

Bool TFrame::IsOurCompletion(Display*, XEvent* event, XPointer self) noexcept {
  return reinterpret_cast<const TFrame*>(self)->IsCompletion(*event) ? True : False;
}

TFrame::~TFrame() {
  if (gc_) XFreeGC(display_, gc_);
  if (shared_) {
    gdk_window_remove_filter(nullptr, Completed, this);
    XShmDetach(display_, &segment_);
    XFlush(display_);  // the server lets go of the segment now, not at its next request
    shmdt(segment_.shmaddr);
  }
  if (image_) {
    image_->data = nullptr;  // ours, not Xlib's to free
    XDestroyImage(image_);
  }
}

void TFrame::Copy(const TBitmap& bitmap, const TRect& r) {
  if (batchesInFlight_ > 0) {
    // After the round trip the server is done with every request, and the events it sent for
    // them wait in the queue: taken out here, so that they are not counted again later.
    XSync(display_, False);
    XEvent event;
    while (XCheckIfEvent(display_, &event, IsOurCompletion, reinterpret_cast<XPointer>(this))) {
    }
    batchesInFlight_ = 0;
  }
  const std::ptrdiff_t stride = image_->bytes_per_line / 4;
  TPixel* pixels = reinterpret_cast<TPixel*>(image_->data);
  bitmap.CopyRows(r, pixels + r.Top * stride + r.Left, stride);
}

void TFrame::Put(GdkWindow* window, std::span<const TRect> parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const TRect& r = parts[i];
    const auto width = static_cast<unsigned>(r.Width()), height = static_cast<unsigned>(r.Height());
    if (shared_) {
      const bool last = i + 1 == parts.size();
      XShmPutImage(display_, GDK_WINDOW_XID(window), gc_, image_, r.Left, r.Top, r.Left, r.Top,
                   width, height, last ? True : False);
      if (last) ++batchesInFlight_;
    } else {
      XPutImage(display_, GDK_WINDOW_XID(window), gc_, image_, r.Left, r.Top, r.Left, r.Top, width,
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

TImage::TImage(TForm& owner, const ComponentLayout& layout, std::int32_t areaWidth,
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
  bitmap_.OnChange = [this](const TBitmapChange& change) { Show(change); };
  SetAccessibleName(layout.Property("AccessibleName"));
  const std::string picture = layout.Property("Picture");
  if (!picture.empty()) LoadPicture(picture);
}

TImage::~TImage() {
  bitmap_.OnChange = nullptr;
  if (widget_) {
    g_signal_handler_disconnect(widget_, exposeHandler_);
    g_signal_handler_disconnect(widget_, unrealizeHandler_);
  }
}

void TImage::SetAccessibleName(const std::string& name) {
  platform::SetAccessibleName(widget_, name);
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

// Keeps the frame equal to the bitmap, then sends what changed. Few large requests cost less
// than many small ones: changes spread over most of their extent send the extent whole (the
// frame holds the whole picture, so that is as right).
void TImage::Show(const TBitmapChange& change) {
  if (!widget_ || !gtk_widget_get_realized(widget_)) return;  // shown in full when exposed
  GdkWindow* window = gtk_widget_get_window(widget_);
  const TRect picture{0, 0, bitmap_.Width(), bitmap_.Height()};
  const bool remade =
      !frame_ || frame_->Width() != picture.Right || frame_->Height() != picture.Bottom;
  if (remade) frame_.reset();  // the old segment goes before a new one is made
  if (remade) frame_ = TFrame::Make(window, picture.Right, picture.Bottom);
  if (frame_ && remade) frame_->Copy(bitmap_, picture);

  std::vector<TRect> parts;
  TRect extent{INT32_MAX, INT32_MAX, 0, 0};
  std::int64_t area = 0;
  for (const TRect& r : change.repaint) {
    const TRect part = Intersect(r, picture);
    if (part.IsEmpty()) continue;
    if (frame_ && !remade) frame_->Copy(bitmap_, part);
    parts.push_back(part);
    extent = {std::min(extent.Left, part.Left), std::min(extent.Top, part.Top),
              std::max(extent.Right, part.Right), std::max(extent.Bottom, part.Bottom)};
    area += std::int64_t{part.Width()} * part.Height();
  }
  if (!gtk_widget_is_drawable(widget_)) return;

  // Parts of the control the picture no longer covers, and controls lying on the picture,
  // are the expose handler's.
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget_));
  g_list_free(children);
  std::vector<TRect> outside;
  for (const TRect& r : change.repaint)
    if (r.Right > picture.Right || r.Bottom > picture.Bottom) outside.push_back(r);
  if (children || !frame_) outside = change.repaint;
  for (const TRect& r : outside) {
    GdkRectangle g{r.Left, r.Top, r.Width(), r.Height()};
    gdk_window_invalidate_rect(window, &g, FALSE);
  }
  if (children || !frame_ || parts.empty()) return;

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
  if (!image.frame_ || image.frame_->Width() != picture.Right ||
      image.frame_->Height() != picture.Bottom) {
    image.frame_.reset();
    image.frame_ = TFrame::Make(window, picture.Right, picture.Bottom);
    if (image.frame_) image.frame_->Copy(bitmap, picture);
  }

  GdkRectangle* rects = nullptr;
  gint count = 0;
  gdk_region_get_rectangles(event->region, &rects, &count);
  std::vector<TRect> parts;
  for (gint i = 0; i < count; ++i) {
    const TRect part = Intersect(
        {rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height},
        picture);
    if (part.IsEmpty()) continue;
    if (image.frame_)
      parts.push_back(part);
    else
      DrawConverted(window, gtk_widget_get_style(widget)->black_gc, bitmap, part);
  }
  g_free(rects);
  if (image.frame_) image.frame_->Put(window, parts);

  // Whatever the picture does not cover shows the window background.
  RegionPtr background(gdk_region_copy(event->region));
  if (!picture.IsEmpty()) {
    const GdkRectangle covered{0, 0, picture.Right, picture.Bottom};
    RegionPtr coveredRegion(gdk_region_rectangle(&covered));
    gdk_region_subtract(background.get(), coveredRegion.get());
  }
  gdk_region_get_rectangles(background.get(), &rects, &count);
  for (gint i = 0; i < count; ++i)
    gdk_window_clear_area(window, rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  g_free(rects);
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
