/*
 * Parses a field's text; a parsed 0 is kept, not replaced by the fallback.
 */
#include "ui/read_int_field.h"

#include "platform/controls.h"

namespace ui {

std::int32_t ReadIntField(const platform::TEdit& field, std::int32_t fallback) {
  return fields::ParseIntField(field.Text()).value_or(fallback);
}

}  // namespace ui
