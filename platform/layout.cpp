#include "platform/layout.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>

#include "platform/glib_util.h"

namespace platform {
namespace {

struct KindInfo {
  ComponentKind kind;
  const char* name;
  std::set<std::string> keys;  // keys allowed besides Kind
};

const std::set<std::string> kGeometry = {"Left", "Top", "Width", "Height", "Anchors"};

std::set<std::string> With(std::set<std::string> keys, const std::set<std::string>& more) {
  keys.insert(more.begin(), more.end());
  return keys;
}

const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = {
      {ComponentKind::kForm,
       "Form",
       {"Caption", "ClientWidth", "ClientHeight", "MinWidth", "MinHeight", "MaxWidth", "MaxHeight",
        "Position", "BorderStyle", "StayOnTop", "ShowInTaskBar", "WindowType", "TakesFocus",
        "OnShow"}},
      {ComponentKind::kLabel, "Label", With(kGeometry, {"Caption", "FocusControl"})},
      {ComponentKind::kEdit, "Edit", With(kGeometry, {"Text", "TabOrder", "AccessibleName"})},
      {ComponentKind::kButton, "Button", With(kGeometry, {"Caption", "TabOrder", "OnClick"})},
      {ComponentKind::kImage, "Image", With(kGeometry, {"Picture", "AccessibleName"})},
      {ComponentKind::kTimer, "Timer", {"Interval", "Enabled", "OnTimer"}},
  };
  return kinds;
}

std::int32_t ParseInt(const std::string& where, const std::string& text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end)
    throw LayoutError(where + ": \"" + text + "\" is not a number");
  return value;
}

bool ParseBool(const std::string& where, const std::string& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  throw LayoutError(where + ": \"" + text + "\" is neither true nor false");
}

Anchors ParseAnchors(const std::string& where, const std::string& text) {
  Anchors a{false, false, false, false};
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto cut = rest.find(';');
    const std::string_view side = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
    if (side == "Left")
      a.left = true;
    else if (side == "Top")
      a.top = true;
    else if (side == "Right")
      a.right = true;
    else if (side == "Bottom")
      a.bottom = true;
    else if (!side.empty())
      throw LayoutError(where + ": unknown anchor \"" + std::string(side) + "\"");
  }
  // Anchored to neither side, a control keeps its distance from the left (top) edge.
  if (!a.left && !a.right) a.left = true;
  if (!a.top && !a.bottom) a.top = true;
  return a;
}

}  // namespace

std::string ComponentLayout::Property(const std::string& key, const std::string& fallback) const {
  auto it = properties.find(key);
  return it == properties.end() ? fallback : it->second;
}

std::int32_t ComponentLayout::IntProperty(const std::string& key, std::int32_t fallback) const {
  auto it = properties.find(key);
  return it == properties.end() ? fallback : ParseInt(name + "." + key, it->second);
}

bool ComponentLayout::BoolProperty(const std::string& key, bool fallback) const {
  auto it = properties.find(key);
  return it == properties.end() ? fallback : ParseBool(name + "." + key, it->second);
}

FormLayout ParseLayout(std::string_view source, std::string_view text) {
  const std::string where(source);
  const KeyFilePtr file(g_key_file_new());
  ErrorPtr error;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                 OutPtr(error)))
    throw LayoutError(where + ": " + MessageOr(error, "?"));

  FormLayout layout;
  std::set<std::string> names;
  gsize groupCount = 0;
  const StrvPtr groups(g_key_file_get_groups(file.get(), &groupCount));
  if (groupCount == 0) throw LayoutError(where + ": no components");

  for (gsize g = 0; g < groupCount; ++g) {
    const std::string name = groups.get()[g];
    const std::string at = where + ": " + name;
    if (!names.insert(name).second) throw LayoutError(at + ": name used twice");

    auto get = [&](const char* key) -> std::optional<std::string> {
      const StringPtr v(g_key_file_get_string(file.get(), name.c_str(), key, nullptr));
      if (!v) return std::nullopt;
      return std::string(v.get());
    };
    const std::string kindName = get("Kind").value_or("");
    auto kind = std::find_if(Kinds().begin(), Kinds().end(),
                             [&](const KindInfo& k) { return kindName == k.name; });
    if (kind == Kinds().end()) throw LayoutError(at + ": unknown Kind \"" + kindName + "\"");
    if ((g == 0) != (kind->kind == ComponentKind::kForm))
      throw LayoutError(at + ": the window, and only the window, comes first");

    ComponentLayout c;
    c.kind = kind->kind;
    c.name = name;
    gsize keyCount = 0;
    const StrvPtr keys(g_key_file_get_keys(file.get(), name.c_str(), &keyCount, nullptr));
    for (gsize k = 0; k < keyCount; ++k) {
      const std::string key = keys.get()[k];
      if (key == "Kind") continue;
      if (!kind->keys.contains(key)) throw LayoutError(at + ": unknown key " + key);
      const std::string value = get(key.c_str()).value_or("");
      const std::string keyAt = at + "." + key;
      if (key == "Left")
        c.left = ParseInt(keyAt, value);
      else if (key == "Top")
        c.top = ParseInt(keyAt, value);
      else if (key == "Width")
        c.width = ParseInt(keyAt, value);
      else if (key == "Height")
        c.height = ParseInt(keyAt, value);
      else if (key == "Caption" || key == "Text")
        c.caption = value;
      else if (key == "Anchors")
        c.anchors = ParseAnchors(keyAt, value);
      else if (key == "TabOrder")
        c.tabOrder = ParseInt(keyAt, value);
      else if (key.starts_with("On")) {
        if (value.empty()) throw LayoutError(keyAt + ": no handler named");
        c.events[key] = value;
      } else {
        c.properties[key] = value;
      }
    }
    if (c.width < 0 || c.height < 0) throw LayoutError(at + ": negative size");
    // Typed properties are checked now, so a bad value fails when the layout is read.
    for (const char* intKey : {"ClientWidth", "ClientHeight", "MinWidth", "MinHeight", "MaxWidth",
                               "MaxHeight", "Interval"})
      c.IntProperty(intKey, 0);
    for (const char* boolKey : {"StayOnTop", "ShowInTaskBar", "TakesFocus", "Enabled"})
      c.BoolProperty(boolKey, false);

    if (g == 0)
      layout.form = std::move(c);
    else
      layout.components.push_back(std::move(c));
  }

  // Tab orders are unique, and every name a component gives for another thing is of the kind
  // that thing must be: a label names a control that takes the keyboard, a handler is no
  // component.
  std::set<std::int32_t> tabOrders;
  std::map<std::string, ComponentKind> kinds;
  kinds.emplace(layout.form.name, layout.form.kind);
  for (const auto& c : layout.components) kinds.emplace(c.name, c.kind);
  auto refused = [&](const ComponentLayout& c, const std::string& property,
                     const std::string& target, const std::string& why) {
    return LayoutError(where + ": " + c.name + "." + property + ": " + target + " " + why);
  };
  auto check = [&](const ComponentLayout& c) {
    for (const auto& [event, handler] : c.events)
      if (kinds.contains(handler))
        throw refused(c, event, handler, "is a component, not a handler");
    if (c.tabOrder && !tabOrders.insert(*c.tabOrder).second)
      throw refused(c, "TabOrder", std::to_string(*c.tabOrder), "is used twice");
    const std::string target = c.Property("FocusControl");
    if (target.empty()) return;
    const auto it = kinds.find(target);
    if (it == kinds.end()) throw refused(c, "FocusControl", target, "does not exist");
    if (it->second != ComponentKind::kEdit && it->second != ComponentKind::kButton)
      throw refused(c, "FocusControl", target, "does not take the keyboard");
  };
  check(layout.form);
  for (const auto& c : layout.components) check(c);
  return layout;
}

}  // namespace platform
