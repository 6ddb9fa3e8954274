#include "platform/image.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/rows.h"
#include "platform/anchor_box.h"
#include "platform/gtk_util.h"
#include "platform/picture_accessible.h"
#include "platform/trace.h"
#include "platform/x_frame.h"

namespace platform {

using graphics::Intersect;
using graphics::PixelToColor;
using graphics::RGBToColor;
using graphics::TBitmap;
using graphics::TBitmapChange;
using graphics::TColor;
using graphics::TPixel;
using graphics::TRect;
using graphics::Union;

namespace {

// What the picture does (platform/trace.h).
constexpr char kTraceDomain[] = "orvanto-picture";

bool Tracing() {
  return platform::Tracing<kTraceDomain>();
}

template <class... Args>
void Trace(const char* format, Args... args) {
  platform::Trace<kTraceDomain>(format, args...);
}

// Where the window's visual wants another pixel format: GdkRGB converts.
void DrawConverted(GdkWindow* window, GdkGC* gc, const TBitmap& bitmap, const TRect& r) {
  std::vector<TPixel> rows(static_cast<std::size_t>(r.Width()) *
                           static_cast<std::size_t>(r.Height()));
  graphics::CopyRows(bitmap, r, rows.data(), r.Width());
  for (TPixel& pixel : rows) pixel = PixelToColor(pixel);  // GdkRGB takes R, G, B, unused
  gdk_draw_rgb_32_image(window, gc, r.Left, r.Top, r.Width(), r.Height(), GDK_RGB_DITHER_NONE,
                        reinterpret_cast<const guchar*>(rows.data()), r.Width() * 4);
}

}  // namespace

TImage::TImage(TComponentHost& owner, const TComponentLayout& layout, std::int32_t areaWidth,
               std::int32_t areaHeight)
    : TControl(owner, layout, anchor_box_new(TRUE), areaWidth, areaHeight),
      bitmap_(layout.BoolProperty("BlackWhite") ? graphics::TBitmapFormat::kBlackWhite
                                                : graphics::TBitmapFormat::kColors) {
  accessible_ = std::make_unique<TPictureAccessible>(widget_, [this] {
    return TPictureAccessible::TSize{bitmap_.Width(), bitmap_.Height()};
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
  bitmap_.OnChange = nullptr;  // the handlers go with the members, before the picture
}

void TImage::SetAccessibleDescription(const std::function<std::string()>& describe) {
  if (accessible_->Active()) accessible_->SetDescription(describe());
}

bool TImage::SharesMemory() const {
  return frame_ && frame_->Shared();
}

// The frame goes with the window it was made for.
void TImage::Unrealized(GtkWidget*, void* self) noexcept {
  Trace("unrealized: frame dropped");
  static_cast<TImage*>(self)->frame_.reset();
}

int TImage::VisibilityChanged(GtkWidget* widget, GdkEventVisibility* event, void* self) noexcept {
  if (event->window == gtk_widget_get_window(widget)) {
    Trace("visibility %d (0 unobscured, 1 partly, 2 fully obscured)", event->state);
    static_cast<TImage*>(self)->fullyObscured_ = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  }
  return FALSE;
}

// A compositing window manager may keep an iconified window mapped, and show it again from the
// picture it kept, with no expose: the control asks for one itself.
void TImage::WatchRestore() {
  if (stateHandler_) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget_);
  if (GTK_IS_WINDOW(toplevel))
    stateHandler_ = Connect(toplevel, "window-state-event", Restored, this);
}

int TImage::Restored(GtkWidget*, GdkEventWindowState* event, void* self) noexcept {
  auto& image = *static_cast<TImage*>(self);
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
      !(event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) && image.widget_) {
    Trace("back from an icon: repaint asked for");
    gtk_widget_queue_draw(image.widget_);
  }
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
    Trace("frame made for %d x %d: %s", bitmap_.Width(), bitmap_.Height(),
          frame_ ? frame_->FormName() : "none, exposes draw through the toolkit");
  }
  return frame_;
}

// Keeps the frame equal to the bitmap, then sends what changed. Few large requests cost less
// than many small ones: changes spread over most of their extent send the extent whole (the
// frame holds the whole picture, so that is as right).
void TImage::Show(const TBitmapChange& change) {
  if (!widget_ || !gtk_widget_get_realized(widget_)) {
    Trace("change of %d x %d before the window exists", bitmap_.Width(), bitmap_.Height());
    return;  // shown in full when exposed
  }
  GdkWindow* window = gtk_widget_get_window(widget_);
  if (!CanBeSeen(window)) {
    // Iconified, or entirely covered: nothing is sent, and the frame goes with its memory. The
    // expose that shows the control again makes a new one from the bitmap.
    if (frame_ || Tracing())
      Trace("hidden (drawable %d, viewable %d, fully obscured %d): frame %s",
            gtk_widget_is_drawable(widget_), gdk_window_is_viewable(window), fullyObscured_,
            frame_ ? "dropped" : "not sent");
    frame_.reset();
    WatchRestore();
    return;
  }
  const TRect picture{0, 0, bitmap_.Width(), bitmap_.Height()};
  std::vector<TRect> parts;
  TRect extent;
  std::int64_t area = 0;
  for (const TRect& r : change.repaint) {
    const TRect part = Intersect(r, picture);
    if (part.IsEmpty()) continue;
    parts.push_back(part);
    extent = Union(extent, part);
    area += std::int64_t{part.Width()} * part.Height();
  }
  const bool remade = !frame_ || !frame_->Fits(bitmap_);
  FrameFor(window);  // a new frame holds the whole bitmap already
  if (frame_ && !remade && !parts.empty() && !frame_->Take(bitmap_, parts)) frame_.reset();

  // Parts of the control the picture no longer covers, and controls lying on the picture,
  // are the expose handler's.
  const bool covered = TListPtr(gtk_container_get_children(GTK_CONTAINER(widget_))) != nullptr;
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
  Trace("frame sent: %zu parts within (%d, %d)-(%d, %d)", parts.size(), extent.Left, extent.Top,
        extent.Right, extent.Bottom);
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
  Trace("exposed (%d, %d) %d x %d", event->area.x, event->area.y, event->area.width,
        event->area.height);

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
  TRegionPtr background(gdk_region_copy(event->region));
  if (!picture.IsEmpty()) {
    const GdkRectangle covered{0, 0, picture.Right, picture.Bottom};
    TRegionPtr coveredRegion(gdk_region_rectangle(&covered));
    gdk_region_subtract(background.get(), coveredRegion.get());
  }
  for (const GdkRectangle& r : RectanglesOf(background.get()))
    gdk_window_clear_area(window, r.x, r.y, r.width, r.height);
  XFlush(GDK_WINDOW_XDISPLAY(window));
  return FALSE;  // the controls lying on the picture draw next
}

void TImage::LoadPicture(const std::string& resourcePath) {
  const TPixbufPtr picture = LoadPng(resourcePath);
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
