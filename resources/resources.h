// The layouts, pictures and icons embedded in the program.
#pragma once

#include <string>
#include <vector>

// Makes them available under /orvanto/...; call once before the first window is made.
void RegisterResources();

// The application icon's embedded sizes, smallest first.
std::vector<std::string> IconResources();
