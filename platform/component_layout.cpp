/*
 * Looks up a component's settings by key and turns them into typed values. The typed readers go
 * through As to Value, which has the kind's description vouch for the key, then takes the layout's
 * entry or else the fallback, and checks a choice's text. Failed lookups throw a TLayoutError that
 * starts with component and key, as in "Ok.Width". Nothing is cached or changed.
 */
#include "platform/component_layout.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

std::string At(const TComponentLayout& c, std::string_view key) {
  return c.name + "." + std::string(key);
}

const TKeyDescription& Described(const TComponentLayout& c, std::string_view key) {
  // Without a kind no key is described, so each lookup throws.
  const TKeyDescription* description = c.kind ? c.kind->FindKey(key) : nullptr;
  if (!description)
    throw TLayoutError(At(c, key) + ": not a key of " + std::string(c.kind ? c.kind->name : "?"));
  return *description;
}

// Converts one alternative at a time, since the two variants differ: a string_view becomes an
// owned string, and monostate has no counterpart.
TLayoutValue Default(const TComponentLayout& c, const TKeyDescription& key) {
  if (const auto* number = std::get_if<std::int32_t>(&key.fallback))
    return TLayoutValue(std::in_place_type<std::int32_t>, *number);
  if (const auto* flag = std::get_if<bool>(&key.fallback))
    return TLayoutValue(std::in_place_type<bool>, *flag);
  if (const auto* text = std::get_if<std::string_view>(&key.fallback))
    return TLayoutValue(std::in_place_type<std::string>, *text);
  if (const auto* anchors = std::get_if<TAnchors>(&key.fallback))
    return TLayoutValue(std::in_place_type<TAnchors>, *anchors);
  // Reached by a TabOrder left out, so ask Has first.
  throw TLayoutError(At(c, key.name) + ": neither given nor with a default");
}

template <class T>
T As(const TComponentLayout& c, std::string_view key, const char* type) {
  // Value returns a copy, so moving out of it leaves the layout intact.
  TLayoutValue value = c.Value(key);
  // The type must match exactly: a flag read as a number throws.
  if (T* typed = std::get_if<T>(&value)) return std::move(*typed);
  throw TLayoutError(At(c, key) + ": not " + type);
}

}  // namespace

TLayoutValue TComponentLayout::Value(std::string_view key) const {
  const TKeyDescription& description = Described(*this, key);
  const auto given = values.find(key);
  TLayoutValue value = given != values.end() ? given->second : Default(*this, description);
  // A layout made by hand, rather than read, may hold a choice its kind does not offer.
  if (const auto* text = std::get_if<std::string>(&value))
    CheckChoice(At(*this, key), description, *text);
  return value;
}

std::string TComponentLayout::Property(std::string_view key) const {
  return As<std::string>(*this, key, "a text");
}

std::int32_t TComponentLayout::IntProperty(std::string_view key) const {
  return As<std::int32_t>(*this, key, "a number");
}

bool TComponentLayout::BoolProperty(std::string_view key) const {
  return As<bool>(*this, key, "a flag");
}

TAnchors TComponentLayout::AnchorsProperty(std::string_view key) const {
  return As<TAnchors>(*this, key, "anchors");
}

// Never throws for an undescribed key, so TForm::Build can ask any component for TabOrder or
// FocusControl.
bool TComponentLayout::Has(std::string_view key) const {
  const TKeyDescription* description = kind ? kind->FindKey(key) : nullptr;
  return description &&
         (values.contains(key) || !std::holds_alternative<std::monostate>(description->fallback));
}

graphics::TRect TComponentLayout::Bounds() const {
  const std::int32_t left = IntProperty("Left"), top = IntProperty("Top");
  // Sizes become edges: Left 10 and Width 80 give a right edge of 90.
  return {left, top, left + IntProperty("Width"), top + IntProperty("Height")};
}

void CheckChoice(const std::string& where, const TKeyDescription& key, std::string_view text) {
  // Value passes every text through here, so other types return early. The match is
  // case-sensitive.
  if (key.type != TValueType::kChoice ||
      std::find(key.choices.begin(), key.choices.end(), text) != key.choices.end())
    return;
  std::string choices;
  for (const std::string_view choice : key.choices)
    choices += (choices.empty() ? "" : ", ") + std::string(choice);
  throw TLayoutError(where + ": \"" + std::string(text) + "\" is none of " + choices);
}

}  // namespace platform
