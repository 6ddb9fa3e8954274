#include "platform/controls.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <stdexcept>

#include "platform/gtk_util.h"
#include "platform/trace.h"

namespace platform {

using graphics::TRect;

namespace {

void ForgetWidget(GtkWidget*, gpointer slot) noexcept {
  *static_cast<GtkWidget**>(slot) = nullptr;
}

}  // namespace

// ---- TControl ----

TControl::TControl(TComponentHost& owner, const TComponentLayout& layout, GtkWidget* widget,
                   std::int32_t areaWidth, std::int32_t areaHeight)
    : TComponent(owner, layout.name),
      widget_(widget),
      bounds_(layout.Bounds()),
      anchors_(layout.AnchorsProperty("Anchors")),
      marginRight_(areaWidth - bounds_.Right),
      marginBottom_(areaHeight - bounds_.Bottom) {
  gtk_widget_set_name(widget_, layout.name.c_str());
  // The window owns the widget; if the toolkit destroys it first, stop using it.
  destroyHandler_ = Connect(widget_, "destroy", ForgetWidget, &widget_);
  gtk_widget_show(widget_);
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

TLabel::TLabel(TComponentHost& owner, const TComponentLayout& layout, std::int32_t areaWidth,
               std::int32_t areaHeight)
    : TControl(owner, layout, gtk_label_new(layout.Property("Caption").c_str()), areaWidth,
               areaHeight) {
  gtk_misc_set_alignment(GTK_MISC(widget_), 0.0f, 0.0f);
}

std::string TLabel::Caption() const {
  return widget_ ? gtk_label_get_text(GTK_LABEL(widget_)) : "";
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

TEdit::TEdit(TComponentHost& owner, const TComponentLayout& layout, std::int32_t areaWidth,
             std::int32_t areaHeight)
    : TControl(owner, layout, gtk_entry_new(), areaWidth, areaHeight) {
  SetText(layout.Property("Text"));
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
// The clicks the program takes, for whoever must find out whether a click that showed nothing on
// screen reached it (platform/trace.h).
constexpr char kInputTraceDomain[] = "orvanto-input";

void ButtonClicked(GtkButton*, gpointer self) noexcept {
  auto* button = static_cast<TButton*>(self);
  Trace<kInputTraceDomain>("clicked %s", button->Name().c_str());
  button->Owner().Dispatch(button->OnClick);
}
}  // namespace

TButton::TButton(TComponentHost& owner, const TComponentLayout& layout, std::int32_t areaWidth,
                 std::int32_t areaHeight)
    : TControl(owner, layout, gtk_button_new_with_label(layout.Property("Caption").c_str()),
               areaWidth, areaHeight) {
  clickedHandler_ = Connect(widget_, "clicked", ButtonClicked, this);
}

std::string TButton::Caption() const {
  return widget_ ? gtk_button_get_label(GTK_BUTTON(widget_)) : "";
}

}  // namespace platform
