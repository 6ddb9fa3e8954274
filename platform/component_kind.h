// What one kind of component is, as data: the keys a layout may give it with their types and
// defaults, the events it raises with the handler each one sets, and how a window makes it. The
// layout reader, the window's builder and binding, and the components reading their own layout
// all ask the one description of a kind (component_kinds.cpp) instead of knowing it themselves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <variant>

#include "platform/component_host.h"

namespace platform {

class TComponent;
class TControl;
struct TComponentLayout;

// The edges of its area a control keeps its distance to when the area changes size. Anchored
// to neither side, a control keeps its distance from the left (top) edge.
struct TAnchors {
  bool left = true, top = true, right = false, bottom = false;
  friend bool operator==(const TAnchors&, const TAnchors&) = default;
};

// How a layout writes a key's value, and what the value is read as.
enum class TValueType {
  kNumber,           // a whole number
  kSize,             // a whole number, never negative: a length, a count of milliseconds
  kFlag,             // true or false
  kText,             // any text
  kChoice,           // one of the key's choices
  kAnchors,          // the edges joined by ';', such as Top;Left;Right
  kKeyboardControl,  // the name of a component of the same layout that takes the keyboard
};

// What a key stands for when its layout leaves it out: a number (kNumber, kSize), a flag, a text
// (kText, kChoice, kKeyboardControl) or anchors; nothing where leaving it out means something of
// its own (a control without a TabOrder is not in the tab order).
using TKeyDefault = std::variant<std::monostate, std::int32_t, bool, std::string_view, TAnchors>;

struct TKeyDescription {
  std::string_view name;
  TValueType type = TValueType::kText;
  TKeyDefault fallback;
  std::span<const std::string_view> choices;  // a kChoice key's values, its default first
};

struct TEventDescription {
  std::string_view name;  // as a layout names it: OnClick
  // The handler the event runs, in a component of the kind the description belongs to.
  TNotifyEvent& (*handler)(TComponent& component);
};

struct TComponentKind {
  using TMakeControl = std::unique_ptr<TControl> (*)(TComponentHost& owner,
                                                     const TComponentLayout& layout,
                                                     std::int32_t areaWidth,
                                                     std::int32_t areaHeight);
  using TMakeComponent = std::unique_ptr<TComponent> (*)(TComponentHost& owner,
                                                         const TComponentLayout& layout);

  std::string_view name;  // as a layout names it: Kind=Button
  std::span<const TKeyDescription> keys{};
  std::span<const TEventDescription> events{};  // none, for a kind that raises none
  // How a window makes one: a control, placed in an area (the client area, or a picture) of the
  // given size, or a component without a place. The window has neither: its class makes it.
  TMakeControl makeControl = nullptr;
  TMakeComponent makeComponent = nullptr;
  bool window = false;         // the first component of every layout, and only that one
  bool holdsControls = false;  // a control lying wholly on one is put inside it, drawn over it
  bool takesKeyboard = false;  // what a label's FocusControl may name

  const TKeyDescription* FindKey(std::string_view key) const {
    const auto it = std::find_if(keys.begin(), keys.end(),
                                 [key](const TKeyDescription& k) { return k.name == key; });
    return it == keys.end() ? nullptr : &*it;
  }
  const TEventDescription* FindEvent(std::string_view event) const {
    const auto it = std::find_if(events.begin(), events.end(),
                                 [event](const TEventDescription& e) { return e.name == event; });
    return it == events.end() ? nullptr : &*it;
  }
};

}  // namespace platform
