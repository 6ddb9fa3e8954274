// Reading whole numbers typed by the user into a window's edit field.
#pragma once

#include <cstdint>

#include "fields/int_field.h"

namespace platform {
class TEdit;
}

namespace ui {

// The field's value (by ParseIntField), or `fallback` when its text is not a number.
std::int32_t ReadIntField(const platform::TEdit& field, std::int32_t fallback);

}  // namespace ui
