// Reads a ustar stream header by header: makes its folders and writes the selected regular
// files under a destination folder. Modes, owners, times and links are not applied.
#pragma once

#include <cstdio>

namespace TXLogger {
class Logger;
}

// Returns 0 when the end block was reached, 1 on a short read or write, a bad header checksum,
// an impossible size, an entry path that would leave the destination (absolute, with a colon,
// a backslash or a ".." component), a destination folder whose path leaves no room for an
// entry, or a selected file whose output path is longer than 255 characters. A folder entry
// whose path does not fit is passed over, and so is every unselected entry.
// nameCount 0 selects every regular file; otherwise a file is selected when one of the names
// occurs in its output path. Names are decoded from UTF-8 when they are well-formed UTF-8,
// otherwise read one character per byte. The file position afterwards lies somewhere inside
// the stream. With a logger, an entry or destination that does not fit is logged.
int untar(std::FILE* archive, const wchar_t* destDir, const wchar_t* const* names, int nameCount,
          TXLogger::Logger* logger = nullptr);

// Makes the folder and its missing parents, splitting only at "/"; silent on failure. The path
// comes back unchanged except that one trailing "/" may be gone.
void createDirectoryRecursive(wchar_t* path);
