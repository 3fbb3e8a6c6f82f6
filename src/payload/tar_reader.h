// Reads a ustar stream header by header: makes its folders and writes the selected regular
// files under a destination folder. Modes, owners, times and links are not applied.
#pragma once

#include <cstdio>

// Returns 0 when the end block was reached, 1 on a short read or write, a bad header checksum,
// an impossible size, an entry path that would leave the destination (absolute, with a colon,
// a backslash or a ".." component) or an output path longer than 255 characters.
// nameCount 0 selects every regular file; otherwise a file is selected when one of the names
// occurs in its output path. The file position afterwards lies somewhere inside the stream.
int untar(std::FILE* archive, const wchar_t* destDir, const wchar_t* const* names, int nameCount);

// Makes the folder and its missing parents, splitting only at "/"; silent on failure. The path
// comes back unchanged except that one trailing "/" may be gone.
void createDirectoryRecursive(wchar_t* path);
