#include "platform/controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <stdexcept>

#include "platform/anchor_box.h"
#include "platform/application.h"
#include "platform/form.h"
#include "platform/gtk_util.h"
#include "platform/picture_accessible.h"
#include "platform/shell.h"

namespace platform {
namespace {

void ForgetWidget(GtkWidget*, gpointer slot) noexcept {
  *static_cast<GtkWidget**>(slot) = nullptr;
}

void SetAccessibleName(GtkWidget* widget, const std::string& name) {
  if (widget && !name.empty()) atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

}  // namespace

// ---- TControl ----

TControl::TControl(TForm& owner, const ComponentLayout& layout, GtkWidget* widget,
                   std::int32_t areaWidth, std::int32_t areaHeight)
    : TComponent(owner, layout.name),
      widget_(widget),
      bounds_{layout.left, layout.top, layout.left + layout.width, layout.top + layout.height},
      anchors_(layout.anchors),
      marginRight_(areaWidth - bounds_.Right),
      marginBottom_(areaHeight - bounds_.Bottom) {
  gtk_widget_set_name(widget_, layout.name.c_str());
  // The window owns the widget; if the toolkit destroys it first, stop using it.
  destroyHandler_ = Connect(widget_, "destroy", ForgetWidget, &widget_);
  gtk_widget_show(widget_);
}

TControl::~TControl() {
  if (widget_) g_signal_handler_disconnect(widget_, destroyHandler_);
}

TRect TControl::Place(std::int32_t areaWidth, std::int32_t areaHeight) {
  // Anchored to both sides, the near edge never moves and the size shrinks to nothing at most:
  // moving the edge instead would lose it for good once the area grows again.
  const std::int32_t width = bounds_.Width(), height = bounds_.Height();
  if (anchors_.right) {
    const std::int32_t right = areaWidth - marginRight_;
    bounds_.Left = anchors_.left ? bounds_.Left : right - width;
    bounds_.Right = std::max(right, bounds_.Left);
  }
  if (anchors_.bottom) {
    const std::int32_t bottom = areaHeight - marginBottom_;
    bounds_.Top = anchors_.top ? bounds_.Top : bottom - height;
    bounds_.Bottom = std::max(bottom, bounds_.Top);
  }
  return bounds_;
}

// ---- TLabel ----

TLabel::TLabel(TForm& owner, const ComponentLayout& layout, std::int32_t areaWidth,
               std::int32_t areaHeight)
    : TControl(owner, layout, gtk_label_new(layout.caption.c_str()), areaWidth, areaHeight) {
  gtk_misc_set_alignment(GTK_MISC(widget_), 0.0f, 0.0f);
}

std::string TLabel::Caption() const {
  return widget_ ? gtk_label_get_text(GTK_LABEL(widget_)) : "";
}

void TLabel::SetCaption(const std::string& caption) {
  if (widget_) gtk_label_set_text(GTK_LABEL(widget_), caption.c_str());
}

TRect TLabel::Place(std::int32_t areaWidth, std::int32_t areaHeight) {
  TControl::Place(areaWidth, areaHeight);
  GtkRequisition natural{0, 0};
  if (widget_) gtk_widget_get_child_requisition(widget_, &natural);
  bounds_.Right = bounds_.Left + natural.width;
  bounds_.Bottom = bounds_.Top + natural.height;
  return bounds_;
}

// ---- TEdit ----

TEdit::TEdit(TForm& owner, const ComponentLayout& layout, std::int32_t areaWidth,
             std::int32_t areaHeight)
    : TControl(owner, layout, gtk_entry_new(), areaWidth, areaHeight) {
  SetText(layout.caption);
  SetAccessibleName(layout.Property("AccessibleName"));
}

std::string TEdit::Text() const {
  return widget_ ? gtk_entry_get_text(GTK_ENTRY(widget_)) : "";
}

void TEdit::SetText(const std::string& text) {
  if (widget_) gtk_entry_set_text(GTK_ENTRY(widget_), text.c_str());
}

void TEdit::SetAccessibleName(const std::string& name) {
  platform::SetAccessibleName(widget_, name);
}

// ---- TButton ----

namespace {
void ButtonClicked(GtkButton*, gpointer self) noexcept {
  auto* button = static_cast<TButton*>(self);
  button->Owner().Application().Dispatch(button->OnClick);
}
}  // namespace

TButton::TButton(TForm& owner, const ComponentLayout& layout, std::int32_t areaWidth,
                 std::int32_t areaHeight)
    : TControl(owner, layout, gtk_button_new_with_label(layout.caption.c_str()), areaWidth,
               areaHeight) {
  clickedHandler_ = Connect(widget_, "clicked", ButtonClicked, this);
}

TButton::~TButton() {
  if (widget_) g_signal_handler_disconnect(widget_, clickedHandler_);
}

std::string TButton::Caption() const {
  return widget_ ? gtk_button_get_label(GTK_BUTTON(widget_)) : "";
}

// ---- TImage ----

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
  bitmap_.OnChange = [this](const TBitmapChange& change) { Show(change); };
  SetAccessibleName(layout.Property("AccessibleName"));
  const std::string picture = layout.Property("Picture");
  if (!picture.empty()) LoadPicture(picture);
}

TImage::~TImage() {
  bitmap_.OnChange = nullptr;
  if (widget_) g_signal_handler_disconnect(widget_, exposeHandler_);
}

void TImage::SetAccessibleName(const std::string& name) {
  platform::SetAccessibleName(widget_, name);
}

void TImage::SetAccessibleDescription(const std::function<std::string()>& describe) {
  if (accessible_->Active()) accessible_->SetDescription(describe());
}

void TImage::Show(const TBitmapChange& change) {
  if (!widget_ || !gtk_widget_is_drawable(widget_)) return;  // shown in full when exposed
  Invalidate(change.repaint);
}

void TImage::Invalidate(const std::vector<TRect>& rects) {
  RegionPtr region(gdk_region_new());
  std::int64_t area = 0;
  for (const TRect& r : rects) {
    GdkRectangle g{r.Left, r.Top, r.Width(), r.Height()};
    gdk_region_union_with_rect(region.get(), &g);
    area += std::int64_t{r.Width()} * r.Height();
  }
  // Many small uploads cost more than one large one: when the changes are spread over most of
  // their extent, repaint the extent whole.
  GdkRectangle extent;
  gdk_region_get_clipbox(region.get(), &extent);
  if (area * 2 > std::int64_t{extent.width} * extent.height) {
    region.reset(gdk_region_rectangle(&extent));
  }
  gdk_window_invalidate_region(gtk_widget_get_window(widget_), region.get(), TRUE);
}

int TImage::Exposed(GtkWidget* widget, GdkEventExpose* event, void* self) noexcept {
  const TBitmap& bitmap = static_cast<TImage*>(self)->bitmap_;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (event->window != window) return FALSE;
  GdkRectangle picture{0, 0, bitmap.Width(), bitmap.Height()};

  GdkRectangle* rects = nullptr;
  gint count = 0;
  gdk_region_get_rectangles(event->region, &rects, &count);
  GdkGC* gc = gtk_widget_get_style(widget)->black_gc;
  auto& rows = static_cast<TImage*>(self)->rows_;
  for (gint i = 0; i < count; ++i) {
    GdkRectangle part;
    if (!gdk_rectangle_intersect(&rects[i], &picture, &part)) continue;
    rows.resize(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height));
    bitmap.CopyRows({part.x, part.y, part.x + part.width, part.y + part.height}, rows.data(),
                    part.width);
    for (TPixel& pixel : rows) pixel = PixelToColor(pixel);  // GdkRGB takes R, G, B, unused
    gdk_draw_rgb_32_image(window, gc, part.x, part.y, part.width, part.height, GDK_RGB_DITHER_NONE,
                          reinterpret_cast<const guchar*>(rows.data()), part.width * 4);
  }
  g_free(rects);

  // Whatever the picture does not cover shows the window background.
  RegionPtr background(gdk_region_copy(event->region));
  if (picture.width > 0 && picture.height > 0) {
    RegionPtr covered(gdk_region_rectangle(&picture));
    gdk_region_subtract(background.get(), covered.get());
  }
  gdk_region_get_rectangles(background.get(), &rects, &count);
  for (gint i = 0; i < count; ++i)
    gdk_window_clear_area(window, rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  g_free(rects);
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

// ---- TTimer ----

TTimer::TTimer(TForm& owner, const ComponentLayout& layout)
    : TComponent(owner, layout.name),
      interval_(static_cast<std::uint32_t>(std::max(layout.IntProperty("Interval", 1000), 0))) {
  SetEnabled(layout.BoolProperty("Enabled", false));
}

TTimer::~TTimer() {
  Stop();
}

void TTimer::SetInterval(std::uint32_t milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  if (enabled_) Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled_)
    Restart();
  else
    Stop();
}

namespace {

// A source that is ready when its ready time comes and then runs its callback: the tick's
// time is set by the timer itself, so that the period does not stretch by the handler's
// running time as with a plain timeout.
gboolean DispatchTick(GSource*, GSourceFunc callback, gpointer data) {
  return callback(data);
}
GSourceFuncs kTickFuncs = {nullptr, nullptr, DispatchTick, nullptr, nullptr, nullptr};

std::int64_t Microseconds(std::uint32_t milliseconds) {
  return std::int64_t{milliseconds} * 1000;
}

}  // namespace

void TTimer::Restart() {
  Stop();
  if (interval_ == 0) return;
  source_ = g_source_new(&kTickFuncs, sizeof(GSource));
  g_source_set_callback(source_, Tick, this, nullptr);
  due_ = g_get_monotonic_time() + Microseconds(interval_);
  g_source_set_ready_time(source_, due_);
  g_source_attach(source_, nullptr);
}

void TTimer::Stop() {
  if (!source_) return;
  g_source_destroy(source_);
  g_source_unref(source_);
  source_ = nullptr;
}

int TTimer::Tick(void* self) noexcept {
  auto* timer = static_cast<TTimer*>(self);
  GSource* const source = timer->source_;
  timer->Owner().Application().Dispatch(timer->OnTimer);
  // The handler may have stopped or restarted the timer; then this source is already gone.
  if (timer->source_ != source) return G_SOURCE_REMOVE;
  timer->due_ = std::max(timer->due_ + Microseconds(timer->interval_), g_get_monotonic_time());
  g_source_set_ready_time(source, timer->due_);
  return G_SOURCE_CONTINUE;
}

}  // namespace platform
