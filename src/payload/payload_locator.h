// Finds the payload marker near the start of the launcher's file and reads the switch word
// behind it; names the sibling ".dat" file that the switch word can point to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct PayloadLocation {
    std::uint64_t dataOffset = 0;  // first byte after the switch word; 0 when there is no marker
    std::uint64_t word = 0;        // the switch word; 0 when there is no marker
};

// The switch word that moves the tar stream into the sibling ".dat" file (-255 as signed).
inline constexpr std::uint64_t separatePayloadWord = 0xFFFFFFFFFFFFFF01ull;
// The marker must lie wholly within this many bytes at the start of the file.
inline constexpr std::int64_t payloadSearchWindow = 0xA00000;

// Moves the file position. A marker at offset 0, one that is not followed by a whole switch
// word, and a file whose size cannot be read all count as no marker.
PayloadLocation findPayload(std::FILE* file);

// The path up to its last "." (anywhere, also in a folder name) followed by ".dat";
// a path without "." gets ".dat" appended.
std::wstring siblingDatPath(const std::wstring& path);
