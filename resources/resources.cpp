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
  // The window's own icons: title bars, task bars and window switchers ask for 16 to 128 pixels.
  // The 256 one is for menus and launchers, which read the icon theme: in the window's list it
  // cost a twentieth of the start-up (decoded, turned into a 256 KB property, sent to the X
  // server and read back by the window manager) for no one to see.
  for (int size : {16, 32, 48, 128})
    paths.push_back("/orvanto/icons/orvanto-" + std::to_string(size) + ".png");
  return paths;
}

}  // namespace resources
