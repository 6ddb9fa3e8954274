/*
 * Turns the text of a key file into a TFormLayout, or throws TLayoutError at the first thing it
 * refuses. GLib splits the text into groups and keys; a group's Kind picks the description that
 * decides how its other keys are read, as typed values or as event bindings. References between
 * components are checked only after the last group is read, because a component may name one
 * further down. The small readers above ParseLayout get the place of the value as `where`, so that
 * their errors can name it.
 */
#include "platform/layout.h"

#include <glib.h>

#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "platform/component_kinds.h"
#include "platform/glib_util.h"
#include "platform/shell.h"

namespace platform {
namespace {

// The whole text must be the number: from_chars skips no leading spaces and takes no plus sign,
// but does take a minus, so callers that want no negatives check for themselves.
std::int32_t ParseInt(const std::string& where, const std::string& text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // "10px" reads as 10 but stops at the p, short of `end`; empty text and values beyond 32 bits
  // are reported in `ec`.
  if (ec != std::errc() || ptr != end)
    throw TLayoutError(where + ": \"" + text + "\" is not a number");
  return value;
}

// Only these two spellings count, in lower case; "yes" and "1" are refused.
bool ParseBool(const std::string& where, const std::string& text) {
  if (text == "true") return true;
  if (text == "false") return false;
  throw TLayoutError(where + ": \"" + text + "\" is neither true nor false");
}

// Cuts the text at each semicolon and sets one flag per piece. Order does not matter, a repeated
// side changes nothing, and empty pieces are passed over, so "Top;Left;" reads like "Left;Top".
TAnchors ParseAnchors(const std::string& where, const std::string& text) {
  TAnchors a{false, false, false, false};
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto cut = rest.find(';');
    const std::string_view side = rest.substr(0, cut);
    // The last piece has no semicolon, and npos + 1 wraps to 0, which would hand the same text
    // back and loop for ever; hence the separate empty view.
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
      throw TLayoutError(where + ": unknown anchor \"" + std::string(side) + "\"");
  }
  // Anchored to neither side, a control keeps its distance from the left (top) edge.
  if (!a.left && !a.right) a.left = true;
  // Each direction is settled by itself: "Right" alone becomes right and top, and empty text
  // becomes left and top.
  if (!a.top && !a.bottom) a.top = true;
  return a;
}

// A key's text read by its type; `where` names it in errors.
TLayoutValue ReadValue(const std::string& where, const TKeyDescription& key,
                       const std::string& text) {
  switch (key.type) {
    case TValueType::kNumber:
      // The alternative is named outright, so the type stored follows from the key's description
      // and not from a conversion.
      return TLayoutValue(std::in_place_type<std::int32_t>, ParseInt(where, text));
    case TValueType::kSize: {
      const std::int32_t size = ParseInt(where, text);
      // Checked after parsing, so "-1" is called negative while "wide" is called not a number.
      if (size < 0) throw TLayoutError(where + ": \"" + text + "\" is negative");
      return TLayoutValue(std::in_place_type<std::int32_t>, size);
    }
    case TValueType::kFlag:
      return TLayoutValue(std::in_place_type<bool>, ParseBool(where, text));
    case TValueType::kAnchors:
      return TLayoutValue(std::in_place_type<TAnchors>, ParseAnchors(where, text));
    case TValueType::kChoice:
      CheckChoice(where, key, text);
      break;
    case TValueType::kText:
    // Whether the named control exists cannot be told yet, as its group may come later;
    // ParseLayout checks it at the end.
    case TValueType::kKeyboardControl:
      break;
  }
  return TLayoutValue(std::in_place_type<std::string>, text);
}

// A key that `kind` has neither as a key nor as an event: misspelt, or another kind's.
TLayoutError UnknownKey(const std::string& at, const TComponentKind& kind, const std::string& key) {
  // Asks every kind for the key, to tell a misspelling from a key put on the wrong component. The
  // error is returned rather than thrown, so that the throw stands visibly at the caller.
  std::string owners;
  for (const TComponentKind* other : ComponentKinds())
    if (other->FindKey(key) || other->FindEvent(key))
      owners += (owners.empty() ? "" : ", ") + std::string(other->name);
  if (owners.empty()) return TLayoutError(at + ": unknown key " + key);
  return TLayoutError(at + "." + key + ": not a key of " + std::string(kind.name) + " (only of " +
                      owners + ")");
}

}  // namespace

TFormLayout ParseLayout(std::string_view source, std::string_view text) {
  const std::string where(source);
  const TKeyFilePtr file(g_key_file_new());
  TErrorPtr error;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                 TOutPtr(error)))
    throw TLayoutError(where + ": " + MessageOr(error, "?"));

  TFormLayout layout;
  std::set<std::string> names;
  gsize groupCount = 0;
  const TStrvPtr groups(g_key_file_get_groups(file.get(), &groupCount));
  // A text without groups would leave layout.form unfilled, and the checks below follow its
  // `kind`.
  if (groupCount == 0) throw TLayoutError(where + ": no components");

  for (gsize g = 0; g < groupCount; ++g) {
    const std::string name = groups.get()[g];
    const std::string at = where + ": " + name;
    if (!names.insert(name).second) throw TLayoutError(at + ": name used twice");

    auto get = [&](const char* key) -> std::optional<std::string> {
      const TStringPtr v(g_key_file_get_string(file.get(), name.c_str(), key, nullptr));
      if (!v) return std::nullopt;
      return std::string(v.get());
    };
    // A missing Kind becomes the empty name, which is then refused like an unknown one.
    const std::string kindName = get("Kind").value_or("");
    const TComponentKind* kind = FindKind(kindName);
    if (!kind) throw TLayoutError(at + ": unknown Kind \"" + kindName + "\"");
    // One comparison refuses both mistakes: a control in the first group (true against false) and
    // a window in a later one (false against true).
    if ((g == 0) != kind->window)
      throw TLayoutError(at + ": the window, and only the window, comes first");

    TComponentLayout c;
    c.kind = kind;
    c.name = name;
    gsize keyCount = 0;
    const TStrvPtr keys(g_key_file_get_keys(file.get(), name.c_str(), &keyCount, nullptr));
    for (gsize k = 0; k < keyCount; ++k) {
      const std::string key = keys.get()[k];
      // Already used to pick the description, which has no such key itself.
      if (key == "Kind") continue;
      const std::string value = get(key.c_str()).value_or("");
      const std::string keyAt = at + "." + key;
      if (const TKeyDescription* described = kind->FindKey(key)) {
        // Only keys written in the file are stored; one left out stays out of `values`, and its
        // kind's default answers for it.
        c.values[key] = ReadValue(keyAt, *described, value);
      } else if (kind->FindEvent(key)) {
        if (value.empty()) throw TLayoutError(keyAt + ": no handler named");
        c.events[key] = value;
      } else {
        throw UnknownKey(at, *kind, key);
      }
    }

    if (g == 0)
      layout.form = std::move(c);
    else
      layout.components.push_back(std::move(c));
  }

  // Tab orders are unique, and every name a component gives for another thing is of the kind
  // that thing must be: a label names a control that takes the keyboard, a handler is no
  // component.
  std::set<std::int32_t> tabOrders;
  std::map<std::string, const TComponentKind*> kinds;
  // The window is entered too, so a label pointing at it is told that it does not take the
  // keyboard, not that it does not exist.
  kinds.emplace(layout.form.name, layout.form.kind);
  for (const auto& c : layout.components) kinds.emplace(c.name, c.kind);
  auto refused = [&](const TComponentLayout& c, std::string_view property,
                     const std::string& target, const std::string& why) {
    return TLayoutError(where + ": " + c.name + "." + std::string(property) + ": " + target + " " +
                        why);
  };
  auto check = [&](const TComponentLayout& c) {
    for (const auto& [event, handler] : c.events)
      if (kinds.contains(handler))
        throw refused(c, event, handler, "is a component, not a handler");
    // Has is false for a tab order left out, so controls without one do not clash with each other.
    if (c.Has("TabOrder") && !tabOrders.insert(c.IntProperty("TabOrder")).second)
      throw refused(c, "TabOrder", std::to_string(c.IntProperty("TabOrder")), "is used twice");
    for (const TKeyDescription& key : c.kind->keys) {
      if (key.type != TValueType::kKeyboardControl || !c.Has(key.name)) continue;
      const std::string target = c.Property(key.name);
      // An empty name, written or by default, refers to nothing and needs no target.
      if (target.empty()) continue;
      const auto it = kinds.find(target);
      if (it == kinds.end()) throw refused(c, key.name, target, "does not exist");
      if (!it->second->takesKeyboard)
        throw refused(c, key.name, target, "does not take the keyboard");
    }
  };
  check(layout.form);
  // Goes in file order, so of two components with the same tab order the later one is named in the
  // error.
  for (const auto& c : layout.components) check(c);
  return layout;
}

TFormLayout LoadLayout(const std::string& resourcePath) {
  // The path serves twice, to find the text and to name the layout in errors.
  return ParseLayout(resourcePath, LoadResource(resourcePath));
}

}  // namespace platform
