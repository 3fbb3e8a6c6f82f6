// The 16-byte marker that starts the payload behind the launcher's image. It is stored only
// XOR-masked, so that the image never holds the bytes the search looks for; tools/pack-launcher
// reads both definitions below from this file, so keep each on one line.
#pragma once

#include <array>

inline constexpr unsigned char payloadMarkerMask = 0x24;
inline constexpr std::array<unsigned char, 16> payloadMarker = {0x35, 0x80, 0xFD, 0x43, 0x9E, 0xD1, 0x0C, 0xB2, 0xF5, 0x1D, 0xED, 0x78, 0xD2, 0x0B, 0x31, 0x40};
