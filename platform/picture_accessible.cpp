#include "platform/picture_accessible.h"

#include <gtk/gtk.h>

#include <map>
#include <string>

namespace platform {
namespace {

// Set on the widget of every picture control: its TPictureAccessible.
GQuark PictureQuark() {
  static const GQuark kQuark = g_quark_from_static_string("orvanto-picture-accessible");
  return kQuark;
}

// The toolkit makes a widget's accessible object with the factory registered for the widget's
// type. For the types of picture widgets ours is registered in its place: it makes an image for
// a picture control's widget and hands every other widget of the type to the factory it
// replaced. Types are never unregistered, so these live as long as the program.
std::map<GType, AtkObjectFactory*>& ReplacedFactories() {
  static std::map<GType, AtkObjectFactory*> factories;
  return factories;
}

AtkObjectFactory* ReplacedFactory(GType widgetType) {
  for (GType t = widgetType; t; t = g_type_parent(t)) {
    auto it = ReplacedFactories().find(t);
    if (it != ReplacedFactories().end()) return it->second;
  }
  return nullptr;
}

TPictureAccessible* OwnerOf(AtkImage* image) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(image));
  return widget ? static_cast<TPictureAccessible*>(
                      g_object_get_qdata(G_OBJECT(widget), PictureQuark()))
                : nullptr;
}

void GetImageSize(AtkImage* image, gint* width, gint* height) noexcept {
  const TPictureAccessible* owner = OwnerOf(image);
  const TPictureAccessible::TSize size =
      owner ? owner->PictureSize() : TPictureAccessible::TSize{-1, -1};
  *width = size.width;
  *height = size.height;
}

// The picture is drawn from the control's top-left corner.
void GetImagePosition(AtkImage* image, gint* x, gint* y, AtkCoordType coords) noexcept {
  gint width = 0, height = 0;
  atk_component_get_extents(ATK_COMPONENT(image), x, y, &width, &height, coords);
}

const gchar* GetImageDescription(AtkImage* image) noexcept {
  return atk_object_get_description(ATK_OBJECT(image));
}

gboolean SetImageDescription(AtkImage* image, const gchar* description) noexcept {
  atk_object_set_description(ATK_OBJECT(image), description);
  return TRUE;
}

// The descriptions are written in Italian.
const gchar* GetImageLocale(AtkImage*) noexcept {
  return "it";
}

void InitImageInterface(gpointer iface, gpointer) noexcept {
  auto* image = static_cast<AtkImageIface*>(iface);
  image->get_image_size = GetImageSize;
  image->get_image_position = GetImagePosition;
  image->get_image_description = GetImageDescription;
  image->set_image_description = SetImageDescription;
  image->get_image_locale = GetImageLocale;
}

// The accessible type of a picture: the one the toolkit would have made (so the picture keeps
// its children, place and states), with the image interface added.
GType ImageTypeDerivedFrom(GType parent) {
  static std::map<GType, GType> types;
  auto it = types.find(parent);
  if (it != types.end()) return it->second;
  GTypeQuery query;
  g_type_query(parent, &query);
  const GTypeInfo info{
      static_cast<guint16>(query.class_size),    nullptr, nullptr, nullptr, nullptr, nullptr,
      static_cast<guint16>(query.instance_size), 0,       nullptr, nullptr};
  const std::string name = std::string("OrvantoPicture") + g_type_name(parent);
  const GType type = g_type_register_static(parent, name.c_str(), &info, GTypeFlags{});
  const GInterfaceInfo image{InitImageInterface, nullptr, nullptr};
  g_type_add_interface_static(type, ATK_TYPE_IMAGE, &image);
  types.emplace(parent, type);
  return type;
}

AtkObject* CreateAccessible(GObject* object) noexcept {
  AtkObjectFactory* replaced = ReplacedFactory(G_OBJECT_TYPE(object));
  if (!g_object_get_qdata(object, PictureQuark()))
    return atk_object_factory_create_accessible(replaced, object);
  const GType type = ImageTypeDerivedFrom(atk_object_factory_get_accessible_type(replaced));
  AtkObject* accessible = ATK_OBJECT(g_object_new(type, nullptr));
  atk_object_initialize(accessible, object);
  atk_object_set_role(accessible, ATK_ROLE_IMAGE);
  return accessible;
}

GType AccessibleType() noexcept {
  return GTK_TYPE_ACCESSIBLE;  // every type it makes derives from it
}

void InitFactoryClass(gpointer klass, gpointer) noexcept {
  auto* factory = ATK_OBJECT_FACTORY_CLASS(klass);
  factory->create_accessible = CreateAccessible;
  factory->get_accessible_type = AccessibleType;
}

GType FactoryType() {
  static const GType kType = g_type_register_static_simple(
      ATK_TYPE_OBJECT_FACTORY, "OrvantoPictureAccessibleFactory", sizeof(AtkObjectFactoryClass),
      InitFactoryClass, sizeof(AtkObjectFactory), nullptr, GTypeFlags{});
  return kType;
}

// Puts our factory in place for `widgetType`. False when the toolkit's accessibility support
// is not loaded: then every widget gets an object that nothing reads.
bool RegisterFactory(GType widgetType) {
  if (ReplacedFactory(widgetType)) return true;
  AtkRegistry* registry = atk_get_default_registry();
  AtkObjectFactory* current = atk_registry_get_factory(registry, widgetType);
  if (!current ||
      !g_type_is_a(atk_object_factory_get_accessible_type(current), GTK_TYPE_ACCESSIBLE))
    return false;
  ReplacedFactories().emplace(widgetType, ATK_OBJECT_FACTORY(g_object_ref(current)));
  atk_registry_set_factory_type(registry, widgetType, FactoryType());
  return true;
}

}  // namespace

TPictureAccessible::TPictureAccessible(GtkWidget* widget, std::function<TSize()> pictureSize)
    : widget_(widget), pictureSize_(std::move(pictureSize)) {
  g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  g_object_set_qdata(G_OBJECT(widget_), PictureQuark(), this);
  active_ = RegisterFactory(G_OBJECT_TYPE(widget_));
}

TPictureAccessible::~TPictureAccessible() {
  if (!widget_) return;
  g_object_set_qdata(G_OBJECT(widget_), PictureQuark(), nullptr);
  g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
}

void TPictureAccessible::SetDescription(const std::string& description) {
  if (!active_ || !widget_) return;
  AtkObject* accessible = gtk_widget_get_accessible(widget_);
  const gchar* current = atk_object_get_description(accessible);
  if (!current || description != current)
    atk_object_set_description(accessible, description.c_str());
}

}  // namespace platform
