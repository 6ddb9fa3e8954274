// A window's layout as data: what its layout file gives each component, read by the types its
// kind's description says (layout.h reads the files). A key the file leaves out is its kind's
// default, so that no reader keeps a default of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "graphics/bitmap.h"
#include "platform/component_kind.h"

namespace platform {

// A layout that cannot be used: a programming error, never a user's.
class TLayoutError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A key's value: a number (kNumber, kSize), a flag, a text (kText, kChoice, kKeyboardControl)
// or anchors.
using TLayoutValue = std::variant<std::int32_t, bool, std::string, TAnchors>;

struct TComponentLayout {
  const TComponentKind* kind = nullptr;
  std::string name;
  std::map<std::string, TLayoutValue, std::less<>> values;  // the keys the layout gives
  std::map<std::string, std::string> events;                // "OnClick" -> handler name

  // A key's value: the layout's, else its kind's default. A key its kind does not describe, one
  // with neither, or one asked for as another type than it has is a LayoutError.
  TLayoutValue Value(std::string_view key) const;
  std::string Property(std::string_view key) const;
  std::int32_t IntProperty(std::string_view key) const;
  bool BoolProperty(std::string_view key) const;
  TAnchors AnchorsProperty(std::string_view key) const;
  // Whether the key has a value, the layout's or a default.
  bool Has(std::string_view key) const;
  // A control's place in its area: Left, Top, Width, Height.
  graphics::TRect Bounds() const;
};

struct TFormLayout {
  TComponentLayout form;
  std::vector<TComponentLayout> components;  // in creation order: later ones lie on top
};

// Throws a LayoutError, naming the value `where`, unless `text` is one of `key`'s choices; any
// text will do for a key of another type.
void CheckChoice(const std::string& where, const TKeyDescription& key, std::string_view text);

}  // namespace platform
