// Window layouts as data: each window's components, their places and their event bindings are
// described in a key file, one group per component, the window itself first:
//
//   [frmMain]            the window: Kind=Form, Caption, ClientWidth, ClientHeight, ...
//   [btnCasuale]         Kind=Button, Left, Top, Width, Height, Caption, Anchors=Top;Left,
//                        TabOrder=0, OnClick=btnCasualeClick
//
// What each kind allows, its keys with their types and its events, is its description's
// (component_kinds.cpp). Reading checks everything that does not need the window class: known
// kinds, keys and events of the component's own kind, values of the key's type, unique names and
// tab orders, names of the right kind of component. That handlers and members resolve is checked
// when a window is built from its layout.
#pragma once

#include <string>
#include <string_view>

#include "platform/component_layout.h"

namespace platform {

// `source` names the layout in error messages.
TFormLayout ParseLayout(std::string_view source, std::string_view text);

// The layout embedded in the program at `resourcePath`.
TFormLayout LoadLayout(const std::string& resourcePath);

}  // namespace platform
