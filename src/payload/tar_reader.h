// Reads a ustar stream header by header: makes its folders and writes the selected regular
// files under a destination folder. Modes, owners, times and links are not applied.
#pragma once

#include <cstdio>

namespace TXLogger {
class Logger;
}

// Returns 0 when the end block was reached, 1 (after which nothing more is read) on:
// - a short read, a bad header checksum, or a size that no seek can reach;
// - a destination folder whose path leaves no room for an entry (logged);
// - any entry, whatever its type and the names, whose path would leave the destination:
//   absolute, with a colon, a backslash or a ".." component (logged);
// - a folder entry or a selected regular file with a path component that is not a plain name
//   (core/plain_name.h: a reserved device name in any case and with any extension, one of
//   <>"|?* or a control character, a trailing dot or blank) (logged). Empty and "." components
//   ("./a", "a//b", "a/") are no names and pass;
// - a selected regular file whose output path is longer than 255 characters (logged);
// - a selected regular file that cannot be created, after its missing folders were made once,
//   (held open by another process, a folder in its place, a missing destination) (logged with
//   the system's error text);
// - a failed write of a selected file (logged with the system's error text);
// - a folder entry, whatever the names, or a selected regular file whose name ends in "/" (as
//   older tar programs wrote folders), whose folder is not there as a folder once it and its
//   missing parents were made (a file in its place, access denied, a name the system refuses)
//   (logged with the system's error text). A folder that is there already is no failure.
// Skipped, without effect on the result: unselected regular files, links, devices and FIFOs
// (whatever their names, except the ".." rule above), and a folder entry whose path does not
// fit (logged). A selected regular file whose name ends in "/" makes that folder and writes no
// file.
// Files written before a failure stay on disk. nameCount 0 selects every regular file;
// otherwise a file is selected when one of the names occurs in its output path. Names are
// decoded from UTF-8 when they are well-formed UTF-8, otherwise read one character per byte.
// The file position afterwards lies somewhere inside the stream. Log lines need a logger.
int untar(std::FILE* archive, const wchar_t* destDir, const wchar_t* const* names, int nameCount,
          TXLogger::Logger* logger = nullptr);
