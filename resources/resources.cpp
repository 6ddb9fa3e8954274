#include "resources/resources.h"

namespace resources {

// Named by glib-compile-resources (--c-name orvanto).
extern "C" void orvanto_register_resource(void);  // NOLINT(readability-identifier-naming)

namespace {

void RegisterOnce() {
  static const bool kRegistered = (orvanto_register_resource(), true);
  static_cast<void>(kRegistered);
}

}  // namespace

const char* Embedded(const char* path) {
  RegisterOnce();
  return path;
}

std::vector<std::string> IconResources() {
  RegisterOnce();
  std::vector<std::string> paths;
  for (int size : {16, 32, 48, 128, 256})
    paths.push_back("/orvanto/icons/orvanto-" + std::to_string(size) + ".png");
  return paths;
}

}  // namespace resources
