// What the program asks of the desktop and the system besides windows.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Asks the desktop's default handler to open `uri`; true if it could be started. The address
// goes to the handler as one argument: no shell, no command line built from text.
bool OpenURL(const std::string& uri) noexcept;

// Blocks the calling thread.
void Sleep(std::uint32_t milliseconds);

// The bytes of a resource embedded in the program. Throws std::runtime_error if absent.
std::string LoadResource(const std::string& path);

}  // namespace platform
