#include "ui/read_int_field.h"

#include "platform/controls.h"

std::int32_t ReadIntField(const platform::TEdit& field, std::int32_t fallback) {
  return ParseIntField(field.Text()).value_or(fallback);
}
