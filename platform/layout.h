// Window layouts as data: each window's components, their places and their event bindings are
// described in a key file, one group per component, the window itself first:
//
//   [frmMain]            the window: Kind=Form, Caption, ClientWidth, ClientHeight, ...
//   [btnCasuale]         Kind=Button, Left, Top, Width, Height, Caption, Anchors=Top;Left,
//                        TabOrder=0, OnClick=btnCasualeClick
//
// Parsing checks everything that does not need the window class: known kinds and keys, numbers
// that are numbers, unique names. That handlers and members resolve is checked when a window is
// built from its layout.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A layout that cannot be used: a programming error, never a user's.
class LayoutError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

enum class ComponentKind { kForm, kLabel, kEdit, kButton, kImage, kTimer };

struct Anchors {
  bool left = true, top = true, right = false, bottom = false;
};

struct ComponentLayout {
  ComponentKind kind = ComponentKind::kLabel;
  std::string name;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  std::string caption;  // Caption, or Text for an edit field
  Anchors anchors;
  std::optional<std::int32_t> tabOrder;
  std::map<std::string, std::string> events;      // "OnClick" -> handler name
  std::map<std::string, std::string> properties;  // the remaining keys of the kind, as text

  // A kind-specific property, or `fallback` when absent.
  std::string Property(const std::string& key, const std::string& fallback = {}) const;
  std::int32_t IntProperty(const std::string& key, std::int32_t fallback) const;
  bool BoolProperty(const std::string& key, bool fallback) const;
};

struct FormLayout {
  ComponentLayout form;
  std::vector<ComponentLayout> components;  // in creation order: later ones lie on top
};

// `source` names the layout in error messages.
FormLayout ParseLayout(std::string_view source, std::string_view text);

}  // namespace platform
