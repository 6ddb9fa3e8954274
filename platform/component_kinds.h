// Every kind of component a layout may name, each described once (component_kind.h), in
// component_kinds.cpp: the table the layout reader, the window's builder and its binding read.
#pragma once

#include <span>
#include <string_view>

#include "platform/component_kind.h"

namespace platform {

// Every kind, the window's first.
std::span<const TComponentKind* const> ComponentKinds();

// The kind a layout names `name` (Kind=Button), or null.
const TComponentKind* FindKind(std::string_view name);

}  // namespace platform
