#include "platform/form.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/anchor_box.h"
#include "platform/gtk_util.h"
#include "platform/shell.h"
#include "platform/x_wait.h"

namespace platform {

using graphics::TRect;

// A surface controls are placed on: the window's client area, or a picture with controls
// lying on it. Its controls are laid out by their anchors whenever it gets a new size.
struct Area {
  GtkWidget* box;
  TImage* picture;  // null for the client area
  std::vector<TControl*> controls;
};

namespace {

void LayOutArea(GtkWidget* box, const GtkAllocation* allocation, gpointer data) noexcept {
  const auto* area = static_cast<const Area*>(data);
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

bool Contains(const TRect& outer, const ComponentLayout& c) {
  return c.left >= outer.Left && c.top >= outer.Top && c.left + c.width <= outer.Right &&
         c.top + c.height <= outer.Bottom;
}

}  // namespace

TForm::TForm(TFormHost& app, const std::string& layoutResource)
    : TForm(app, ParseLayout(layoutResource, LoadResource(layoutResource))) {}

TForm::TForm(TFormHost& app, FormLayout layout)
    : TComponent(*this, layout.form.name), app_(app), layout_(std::move(layout)) {
  window_.reset(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // The window's own widgets go when it does; the window goes when the form does.
  g_object_ref_sink(window_.get());
  gtk_widget_set_name(window_.get(), layout_.form.name.c_str());
  ApplyWindowProperties();
  Build();
  showHandler_ = Connect(window_.get(), "show", Shown, this);
  deleteHandler_ = Connect(window_.get(), "delete-event", DeleteEvent, this);
}

// The members do it all: the window's handlers are disconnected, timers stop, pictures let go
// of their widgets, the window goes.
TForm::~TForm() = default;

void TForm::Dispatch(const TNotifyEvent& handler) noexcept {
  app_.Dispatch(handler);
}

void TForm::WindowDestroy::operator()(GtkWidget* window) const noexcept {
  gtk_widget_destroy(window);
  g_object_unref(window);
}

void TForm::ApplyWindowProperties() {
  const ComponentLayout& form = layout_.form;
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_set_title(window, form.caption.c_str());
  gtk_window_set_default_size(window, form.IntProperty("ClientWidth", 200),
                              form.IntProperty("ClientHeight", 200));
  const std::string border = form.Property("BorderStyle", "Sizeable");
  if (border == "None") {
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
  } else if (border != "Sizeable") {
    throw LayoutError(form.name + ": unknown BorderStyle " + border);
  }
  GdkGeometry hints{};
  hints.min_width = form.IntProperty("MinWidth", 1);
  hints.min_height = form.IntProperty("MinHeight", 1);
  hints.max_width = form.IntProperty("MaxWidth", kLargestClientSide);
  hints.max_height = form.IntProperty("MaxHeight", kLargestClientSide);
  gtk_window_set_geometry_hints(window, nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  const std::string position = form.Property("Position", "Default");
  if (position == "ScreenCenter") {
    centre_ = true;
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (position != "Default") {
    throw LayoutError(form.name + ": unknown Position " + position);
  }
  const std::string type = form.Property("WindowType", "Normal");
  if (type == "Splash") {
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
  } else if (type != "Normal") {
    throw LayoutError(form.name + ": unknown WindowType " + type);
  }
  if (!form.BoolProperty("TakesFocus", true)) {
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);
  }
  if (form.BoolProperty("StayOnTop", false)) gtk_window_set_keep_above(window, TRUE);
  if (!form.BoolProperty("ShowInTaskBar", true)) {
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
  }
}

void TForm::Build() {
  const FormLayout& layout = layout_;
  const std::int32_t clientWidth = layout.form.IntProperty("ClientWidth", 200);
  const std::int32_t clientHeight = layout.form.IntProperty("ClientHeight", 200);
  auto client = std::make_unique<Area>(Area{anchor_box_new(FALSE), nullptr, {}});
  gtk_container_add(GTK_CONTAINER(window_.get()), client->box);
  gtk_widget_show(client->box);
  areas_.push_back(std::move(client));

  std::vector<std::pair<std::int32_t, GtkWidget*>> tabOrder;
  for (const ComponentLayout& c : layout.components) {
    // A control lying wholly on an earlier picture is drawn over it: it goes inside.
    Area* area = areas_.front().get();
    for (auto it = areas_.rbegin(); it != areas_.rend(); ++it)
      if ((*it)->picture && Contains((*it)->picture->BoundsRect(), c)) {
        area = it->get();
        break;
      }
    const TRect origin = area->picture ? area->picture->BoundsRect() : TRect{};
    ComponentLayout local = c;
    local.left -= origin.Left;
    local.top -= origin.Top;
    const std::int32_t areaWidth = area->picture ? origin.Width() : clientWidth;
    const std::int32_t areaHeight = area->picture ? origin.Height() : clientHeight;

    std::unique_ptr<TComponent> component;
    TControl* control = nullptr;
    auto make = [&](auto made) {
      control = made.get();
      component = std::move(made);
    };
    switch (c.kind) {
      case ComponentKind::kLabel:
        make(std::make_unique<TLabel>(*this, local, areaWidth, areaHeight));
        break;
      case ComponentKind::kEdit:
        make(std::make_unique<TEdit>(*this, local, areaWidth, areaHeight));
        break;
      case ComponentKind::kButton:
        make(std::make_unique<TButton>(*this, local, areaWidth, areaHeight));
        break;
      case ComponentKind::kImage:
        make(std::make_unique<TImage>(*this, local, areaWidth, areaHeight));
        break;
      case ComponentKind::kTimer:
        component = std::make_unique<TTimer>(*this, c);
        break;
      case ComponentKind::kForm:
        throw LayoutError(c.name + ": a window inside a window");
    }
    if (control) {
      gtk_fixed_put(GTK_FIXED(area->box), control->Widget(), local.left, local.top);
      area->controls.push_back(control);
      if (auto* picture = dynamic_cast<TImage*>(control)) {
        areas_.push_back(std::make_unique<Area>(Area{picture->Widget(), picture, {}}));
      }
      if (c.tabOrder) tabOrder.emplace_back(*c.tabOrder, control->Widget());
    }
    components_.push_back(std::move(component));
  }
  for (const auto& area : areas_) anchor_box_set_layout(area->box, LayOutArea, area.get());

  // Keyboard focus moves through the controls in their tab order, starting at the first.
  std::sort(tabOrder.begin(), tabOrder.end());
  ListPtr chain;
  for (auto it = tabOrder.rbegin(); it != tabOrder.rend(); ++it)
    chain.reset(g_list_prepend(chain.release(), it->second));
  if (chain) {
    gtk_container_set_focus_chain(GTK_CONTAINER(areas_.front()->box), chain.get());
    gtk_widget_grab_focus(tabOrder.front().second);
  }

  // A label tells assistive technology which field it names.
  for (const ComponentLayout& c : layout.components) {
    const std::string target = c.Property("FocusControl");
    if (target.empty()) continue;
    auto* label = dynamic_cast<TLabel*>(FindComponent(c.name));
    auto* field = dynamic_cast<TControl*>(FindComponent(target));
    gtk_label_set_mnemonic_widget(GTK_LABEL(label->Widget()), field->Widget());
    if (auto* edit = dynamic_cast<TEdit*>(field)) edit->SetAccessibleName(c.caption);
  }
}

void TForm::Bind(const TFormBindings& bindings) {
  const FormLayout& layout = layout_;
  const std::string where = layout.form.name + ": ";
  if (bound_) throw LayoutError(where + "bound twice");
  bound_ = true;
  for (const auto& member : bindings.members_) {
    TComponent* component = FindComponent(member.name);
    if (!component) throw LayoutError(where + "no component " + member.name + " in the layout");
    if (!member.bind(component)) throw LayoutError(where + member.name + " is of another kind");
  }

  std::map<std::string, const TNotifyEvent*> handlers;
  for (const auto& h : bindings.handlers_)
    if (!handlers.emplace(h.name, &h.handler).second)
      throw LayoutError(where + "handler " + h.name + " offered twice");
  std::set<std::string> used;
  auto resolve = [&](const ComponentLayout& c, const std::string& event) -> TNotifyEvent {
    auto it = handlers.find(event);
    if (it == handlers.end()) throw LayoutError(where + c.name + ": no handler named " + event);
    used.insert(event);
    return *it->second;
  };

  for (const auto& [event, name] : layout.form.events) {
    if (event != "OnShow") throw LayoutError(where + "unknown event " + event);
    OnShow = resolve(layout.form, name);
  }
  for (std::size_t i = 0; i < layout.components.size(); ++i) {
    const ComponentLayout& c = layout.components[i];
    for (const auto& [event, name] : c.events) {
      TComponent* component = components_[i].get();
      if (auto* button = dynamic_cast<TButton*>(component); button && event == "OnClick")
        button->OnClick = resolve(c, name);
      else if (auto* timer = dynamic_cast<TTimer*>(component); timer && event == "OnTimer")
        timer->OnTimer = resolve(c, name);
      else
        throw LayoutError(where + c.name + ": unknown event " + event);
    }
  }
  for (const auto& h : bindings.handlers_)
    if (!used.contains(h.name)) throw LayoutError(where + "handler " + h.name + " is never used");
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
  const ListPtr toplevels(gtk_window_list_toplevels());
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
