#include "platform/form.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/anchor_box.h"
#include "platform/gtk_util.h"
#include "platform/x_wait.h"

namespace platform {

using graphics::TRect;

// A surface controls are placed on: the window's client area, or a control of a kind that holds
// the controls lying on it (a picture). Its controls are laid out by their anchors whenever it
// gets a new size.
struct TArea {
  GtkWidget* box;
  TControl* holder;  // null for the client area
  std::vector<TControl*> controls;
};

namespace {

void LayOutArea(GtkWidget* box, const GtkAllocation* allocation, gpointer data) noexcept {
  const auto* area = static_cast<const TArea*>(data);
  // Children of a box without a window of its own are placed in its parent's coordinates.
  const bool ownWindow = gtk_widget_get_has_window(box);
  const int originX = ownWindow ? 0 : allocation->x, originY = ownWindow ? 0 : allocation->y;
  for (TControl* control : area->controls) {
    const TRect r = control->Place(allocation->width, allocation->height);
    GtkAllocation child{originX + r.Left, originY + r.Top, std::max(r.Width(), 1),
                        std::max(r.Height(), 1)};
    if (control->Widget()) gtk_widget_size_allocate(control->Widget(), &child);
  }
}

gboolean DeleteEvent(GtkWidget*, GdkEvent*, gpointer self) noexcept {
  auto* form = static_cast<TForm*>(self);
  form->Dispatch([form] { form->Close(); });
  return TRUE;  // the window lives until the application ends
}

void Shown(GtkWidget*, gpointer self) noexcept {
  auto* form = static_cast<TForm*>(self);
  form->Dispatch(form->OnShow);
}

bool Contains(const TRect& outer, const TRect& inner) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

TForm::TForm(TFormHost& app, TFormLayout layout)
    : TComponent(*this, layout.form.name), app_(app), layout_(std::move(layout)) {
  window_.reset(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // The window's own widgets go when it does; the window goes when the form does.
  g_object_ref_sink(window_.get());
  gtk_widget_set_name(window_.get(), layout_.form.name.c_str());
  ApplyWindowProperties();
  Build();
  showHandler_ = Connect(window_.get(), "show", Shown, this);
  deleteHandler_ = Connect(window_.get(), "delete-event", DeleteEvent, this);
  // After the window's own handler: what it draws is drawn by then.
  paintHandler_ = Connect(window_.get(), "expose-event", Painted, this, true);
}

// The members do the rest: the window's handlers are disconnected, timers stop, pictures let go
// of their widgets, the window goes.
TForm::~TForm() {
  if (afterPaintIdle_) g_source_remove(afterPaintIdle_);
}

void TForm::AfterFirstPaint(TNotifyEvent handler) {
  afterPaint_ = std::move(handler);
  if (painted_) ScheduleAfterPaint();
}

// Below the toolkit's redraw, so the rest of the window (fields drawn in windows of their own)
// is drawn and sent to the X server first.
void TForm::ScheduleAfterPaint() {
  if (afterPaint_ && !afterPaintIdle_)
    afterPaintIdle_ = g_idle_add_full(G_PRIORITY_LOW, RunAfterPaint, this, nullptr);
}

// The toolkit paints a window it has just mapped at once, before a window manager has put it
// on the screen: that drawing is lost, and only the one after it shows counts.
int TForm::Painted(GtkWidget* window, GdkEventExpose*, void* self) noexcept {
  auto* form = static_cast<TForm*>(self);
  if (!ShownOnScreen(gtk_widget_get_window(window))) return FALSE;
  form->painted_ = true;
  form->paintHandler_ = {};
  form->ScheduleAfterPaint();
  return FALSE;
}

// Once the X server has drawn what was sent: the work would otherwise take the processor from
// it on a busy machine, and the window would show later.
int TForm::RunAfterPaint(void* self) noexcept {
  auto* form = static_cast<TForm*>(self);
  form->afterPaintIdle_ = 0;
  gdk_display_sync(gtk_widget_get_display(form->window_.get()));
  const TNotifyEvent handler = std::move(form->afterPaint_);
  form->afterPaint_ = nullptr;
  form->Dispatch(handler);
  return G_SOURCE_REMOVE;
}

void TForm::Dispatch(const TNotifyEvent& handler) noexcept {
  app_.Dispatch(handler);
}

void TForm::TWindowDestroy::operator()(GtkWidget* window) const noexcept {
  gtk_widget_destroy(window);
  g_object_unref(window);
}

void TForm::ApplyWindowProperties() {
  const TComponentLayout& form = layout_.form;
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_set_title(window, form.Property("Caption").c_str());
  gtk_window_set_default_size(window, form.IntProperty("ClientWidth"),
                              form.IntProperty("ClientHeight"));
  // Choices are the description's: the values not tested for here are the defaults.
  if (form.Property("BorderStyle") == "None") {
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
  }
  GdkGeometry hints{};
  hints.min_width = form.IntProperty("MinWidth");
  hints.min_height = form.IntProperty("MinHeight");
  hints.max_width = form.IntProperty("MaxWidth");
  hints.max_height = form.IntProperty("MaxHeight");
  gtk_window_set_geometry_hints(window, nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  if (form.Property("Position") == "ScreenCenter") {
    centre_ = true;
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  if (form.Property("WindowType") == "Splash")
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
  if (!form.BoolProperty("TakesFocus")) {
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);
  }
  if (form.BoolProperty("StayOnTop")) gtk_window_set_keep_above(window, TRUE);
  if (!form.BoolProperty("ShowInTaskBar")) {
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
  }
}

void TForm::Build() {
  const TFormLayout& layout = layout_;
  const std::int32_t clientWidth = layout.form.IntProperty("ClientWidth");
  const std::int32_t clientHeight = layout.form.IntProperty("ClientHeight");
  auto client = std::make_unique<TArea>(TArea{anchor_box_new(FALSE), nullptr, {}});
  gtk_container_add(GTK_CONTAINER(window_.get()), client->box);
  gtk_widget_show(client->box);
  areas_.push_back(std::move(client));

  std::vector<std::pair<std::int32_t, GtkWidget*>> tabOrder;
  for (const TComponentLayout& c : layout.components) {
    if (!c.kind) throw TLayoutError(c.name + ": of no kind");
    const TComponentKind& kind = *c.kind;
    if (kind.makeComponent) {
      components_.push_back(kind.makeComponent(*this, c));
      continue;
    }
    if (!kind.makeControl) throw TLayoutError(c.name + ": a window inside a window");

    // A control lying wholly on an earlier holder is drawn over it: it goes inside.
    const TRect bounds = c.Bounds();
    TArea* area = areas_.front().get();
    for (auto it = areas_.rbegin(); it != areas_.rend(); ++it)
      if ((*it)->holder && Contains((*it)->holder->BoundsRect(), bounds)) {
        area = it->get();
        break;
      }
    const TRect origin = area->holder ? area->holder->BoundsRect() : TRect{};
    const std::int32_t left = bounds.Left - origin.Left, top = bounds.Top - origin.Top;
    TComponentLayout local = c;
    local.values["Left"] = left;
    local.values["Top"] = top;
    const std::int32_t areaWidth = area->holder ? origin.Width() : clientWidth;
    const std::int32_t areaHeight = area->holder ? origin.Height() : clientHeight;

    std::unique_ptr<TControl> control = kind.makeControl(*this, local, areaWidth, areaHeight);
    gtk_fixed_put(GTK_FIXED(area->box), control->Widget(), left, top);
    area->controls.push_back(control.get());
    if (kind.holdsControls)
      areas_.push_back(std::make_unique<TArea>(TArea{control->Widget(), control.get(), {}}));
    if (c.Has("TabOrder")) tabOrder.emplace_back(c.IntProperty("TabOrder"), control->Widget());
    components_.push_back(std::move(control));
  }
  for (const auto& area : areas_) anchor_box_set_layout(area->box, LayOutArea, area.get());

  // Keyboard focus moves through the controls in their tab order, starting at the first.
  std::sort(tabOrder.begin(), tabOrder.end());
  TListPtr chain;
  for (auto it = tabOrder.rbegin(); it != tabOrder.rend(); ++it)
    chain.reset(g_list_prepend(chain.release(), it->second));
  if (chain) {
    gtk_container_set_focus_chain(GTK_CONTAINER(areas_.front()->box), chain.get());
    gtk_widget_grab_focus(tabOrder.front().second);
  }

  // A label tells assistive technology which field it names.
  for (const TComponentLayout& c : layout.components) {
    if (!c.Has("FocusControl")) continue;
    const std::string target = c.Property("FocusControl");
    if (target.empty()) continue;
    auto* label = dynamic_cast<TLabel*>(FindComponent(c.name));
    auto* field = dynamic_cast<TControl*>(FindComponent(target));
    gtk_label_set_mnemonic_widget(GTK_LABEL(label->Widget()), field->Widget());
    if (auto* edit = dynamic_cast<TEdit*>(field)) edit->SetAccessibleName(c.Property("Caption"));
  }
}

void TForm::Bind(const TFormBindings& bindings) {
  const TFormLayout& layout = layout_;
  const std::string where = layout.form.name + ": ";
  if (bound_) throw TLayoutError(where + "bound twice");
  bound_ = true;
  for (const auto& member : bindings.members_) {
    TComponent* component = FindComponent(member.name);
    if (!component) throw TLayoutError(where + "no component " + member.name + " in the layout");
    if (!member.bind(component)) throw TLayoutError(where + member.name + " is of another kind");
  }

  std::map<std::string, const TNotifyEvent*> handlers;
  for (const auto& h : bindings.handlers_)
    if (!handlers.emplace(h.name, &h.handler).second)
      throw TLayoutError(where + "handler " + h.name + " offered twice");
  std::set<std::string> used;
  auto connect = [&](const TComponentLayout& c, TComponent& component) {
    // The window's own events are told by the window's name alone.
    const std::string at = &c == &layout.form ? where : where + c.name + ": ";
    for (const auto& [event, name] : c.events) {
      const TEventDescription* description = c.kind->FindEvent(event);
      if (!description) throw TLayoutError(at + "unknown event " + event);
      auto it = handlers.find(name);
      if (it == handlers.end()) throw TLayoutError(at + "no handler named " + name);
      used.insert(name);
      description->handler(component) = *it->second;
    }
  };
  connect(layout.form, *this);
  for (std::size_t i = 0; i < layout.components.size(); ++i)
    connect(layout.components[i], *components_[i]);
  for (const auto& h : bindings.handlers_)
    if (!used.contains(h.name)) throw TLayoutError(where + "handler " + h.name + " is never used");
}

void TForm::Show() {
  if (Visible()) {
    gtk_window_present(GTK_WINDOW(window_.get()));
    return;
  }
  // The toolkit centres a window the first time; later showings are centred here.
  if (centre_ && shownBefore_) CentreOnScreen();
  shownBefore_ = true;
  gtk_widget_show(window_.get());
}

bool TForm::PaintOnScreen(std::chrono::milliseconds limit) {
  GdkWindow* window = gtk_widget_get_window(window_.get());
  if (!window || !Visible()) return false;
  const bool viewable = WaitUntilViewable(window, limit);
  gdk_window_invalidate_rect(window, nullptr, TRUE);
  gdk_window_process_updates(window, TRUE);
  gdk_display_sync(gdk_window_get_display(window));
  return viewable;
}

// On a desktop of several monitors the screen a person looks at is the monitor of the window
// they work in: the active one of ours, else any other of ours that shows, else the monitor
// under the mouse.
void TForm::CentreOnScreen() {
  gint width = 0, height = 0;
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_get_size(window, &width, &height);
  GdkScreen* screen = gtk_window_get_screen(window);
  GtkWindow* beside = nullptr;
  const TListPtr toplevels(gtk_window_list_toplevels());
  for (GList* l = toplevels.get(); l; l = l->next) {
    auto* other = static_cast<GtkWindow*>(l->data);
    if (other == window || !gtk_widget_get_visible(GTK_WIDGET(other)) ||
        !gtk_widget_get_window(GTK_WIDGET(other)))
      continue;
    if (!beside || gtk_window_is_active(other)) beside = other;
  }
  gint monitor = 0;
  if (beside) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(beside)), &frame);
    monitor = gdk_screen_get_monitor_at_point(screen, frame.x + frame.width / 2,
                                              frame.y + frame.height / 2);
  } else {
    gint x = 0, y = 0;
    gdk_display_get_pointer(gdk_screen_get_display(screen), nullptr, &x, &y, nullptr);
    monitor = gdk_screen_get_monitor_at_point(screen, x, y);
  }
  GdkRectangle area;
  gdk_screen_get_monitor_geometry(screen, monitor, &area);
  gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void TForm::Close() {
  app_.FormClosed(*this);
  gtk_widget_hide(window_.get());
}

bool TForm::Visible() const {
  return gtk_widget_get_visible(window_.get());
}

std::string TForm::Caption() const {
  return gtk_window_get_title(GTK_WINDOW(window_.get()));
}

std::int32_t TForm::ClientWidth() const {
  GtkAllocation a;
  gtk_widget_get_allocation(areas_.front()->box, &a);
  return a.width;
}

std::int32_t TForm::ClientHeight() const {
  GtkAllocation a;
  gtk_widget_get_allocation(areas_.front()->box, &a);
  return a.height;
}

TComponent* TForm::FindComponent(const std::string& name) const {
  for (const auto& c : components_)
    if (c->Name() == name) return c.get();
  return nullptr;
}

}  // namespace platform
