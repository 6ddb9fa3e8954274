// The layouts, pictures and icons embedded in the program.
#pragma once

// Makes them available under /orvanto/...; call once before the first window is made.
void RegisterResources();
