// Pictures of windows as a person sees them, saved as PNG under <build dir>/screenshots.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Writes 8-bit RGB rows (width * 3 bytes each, top row first) as a PNG file.
bool writePng(const std::wstring& path, int width, int height, const std::vector<std::uint8_t>& rgb);

// Saves a visible window of this process (from its own surface) or of a child process it
// started (from the screen, while no other program's window covers it) as
// <build dir>/screenshots/<name>.png, frame included. Returns the path. Any other window, or
// one that cannot be taken, is skipped: a line says so, no file is left under the name, and the
// result is empty.
std::wstring saveWindowPicture(HWND window, const std::wstring& name);

}  // namespace testing_support
