// Pictures of windows as a person sees them, saved as PNG under <build dir>/screenshots.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Writes 8-bit RGB rows (width * 3 bytes each, top row first) as a PNG file.
bool writePng(const std::wstring& path, int width, int height, const std::vector<std::uint8_t>& rgb);

// Copies the window's rectangle from the screen as a person sees it (nothing of a hidden
// window) and saves it as <build dir>/screenshots/<name>.png. Returns the path, empty on failure.
std::wstring saveWindowPicture(HWND window, const std::wstring& name);

}  // namespace testing_support
