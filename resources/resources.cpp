#include "resources/resources.h"

extern "C" void orvanto_register_resource(void);

void RegisterResources() {
  orvanto_register_resource();
}

std::vector<std::string> IconResources() {
  std::vector<std::string> paths;
  for (int size : {16, 32, 48, 128, 256})
    paths.push_back("/orvanto/icons/orvanto-" + std::to_string(size) + ".png");
  return paths;
}
