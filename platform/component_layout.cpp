#include "platform/component_layout.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

std::string At(const ComponentLayout& c, std::string_view key) {
  return c.name + "." + std::string(key);
}

const KeyDescription& Described(const ComponentLayout& c, std::string_view key) {
  const KeyDescription* description = c.kind ? c.kind->FindKey(key) : nullptr;
  if (!description)
    throw LayoutError(At(c, key) + ": not a key of " + std::string(c.kind ? c.kind->name : "?"));
  return *description;
}

LayoutValue Default(const ComponentLayout& c, const KeyDescription& key) {
  if (const auto* number = std::get_if<std::int32_t>(&key.fallback))
    return LayoutValue(std::in_place_type<std::int32_t>, *number);
  if (const auto* flag = std::get_if<bool>(&key.fallback))
    return LayoutValue(std::in_place_type<bool>, *flag);
  if (const auto* text = std::get_if<std::string_view>(&key.fallback))
    return LayoutValue(std::in_place_type<std::string>, *text);
  if (const auto* anchors = std::get_if<Anchors>(&key.fallback))
    return LayoutValue(std::in_place_type<Anchors>, *anchors);
  throw LayoutError(At(c, key.name) + ": neither given nor with a default");
}

template <class T>
T As(const ComponentLayout& c, std::string_view key, const char* type) {
  LayoutValue value = c.Value(key);
  if (T* typed = std::get_if<T>(&value)) return std::move(*typed);
  throw LayoutError(At(c, key) + ": not " + type);
}

}  // namespace

LayoutValue ComponentLayout::Value(std::string_view key) const {
  const KeyDescription& description = Described(*this, key);
  const auto given = values.find(key);
  LayoutValue value = given != values.end() ? given->second : Default(*this, description);
  // A layout made by hand, rather than read, may hold a choice its kind does not offer.
  if (const auto* text = std::get_if<std::string>(&value))
    CheckChoice(At(*this, key), description, *text);
  return value;
}

std::string ComponentLayout::Property(std::string_view key) const {
  return As<std::string>(*this, key, "a text");
}

std::int32_t ComponentLayout::IntProperty(std::string_view key) const {
  return As<std::int32_t>(*this, key, "a number");
}

bool ComponentLayout::BoolProperty(std::string_view key) const {
  return As<bool>(*this, key, "a flag");
}

Anchors ComponentLayout::AnchorsProperty(std::string_view key) const {
  return As<Anchors>(*this, key, "anchors");
}

bool ComponentLayout::Has(std::string_view key) const {
  const KeyDescription* description = kind ? kind->FindKey(key) : nullptr;
  return description &&
         (values.contains(key) || !std::holds_alternative<std::monostate>(description->fallback));
}

graphics::TRect ComponentLayout::Bounds() const {
  const std::int32_t left = IntProperty("Left"), top = IntProperty("Top");
  return {left, top, left + IntProperty("Width"), top + IntProperty("Height")};
}

void CheckChoice(const std::string& where, const KeyDescription& key, std::string_view text) {
  if (key.type != ValueType::kChoice ||
      std::find(key.choices.begin(), key.choices.end(), text) != key.choices.end())
    return;
  std::string choices;
  for (const std::string_view choice : key.choices)
    choices += (choices.empty() ? "" : ", ") + std::string(choice);
  throw LayoutError(where + ": \"" + std::string(text) + "\" is none of " + choices);
}

}  // namespace platform
