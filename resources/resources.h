// The layouts, pictures and icons embedded in the program, under /orvanto/... Asking for any of
// them here makes them all available first, so no program built on the windows can forget to.
#pragma once

#include <string>
#include <vector>

namespace resources {

// `path` itself, once the embedded files are available:
// platform::LoadLayout(resources::Embedded("/orvanto/...")).
const char* Embedded(const char* path);

// The application icon in the sizes its windows carry, smallest first.
std::vector<std::string> IconResources();

}  // namespace resources
