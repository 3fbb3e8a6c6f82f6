// The lock of a folder against other launcher processes: an exclusive, hidden "lockfile" in it,
// held open while this process works there. It is released only once that work has ended
// normally; a run that ends otherwise keeps it until the process ends, so that no other
// launcher enters a folder this one may still be changing.
#pragma once

#include <map>
#include <string>

#include "core/unique_handles.h"

class ProgressProvider;

// Folder text exactly as given to acquireLockFile, to the open lock file.
extern std::map<std::wstring, tamrix::UniqueFile> openLockFiles;

// Waits, showing the progress display, while another process holds the lock; true once held.
// False, with the system's error kept as the last error, when no waiting can help: the folder
// does not exist, or the lock file cannot be opened for another reason that persists.
bool acquireLockFile(const std::wstring& folder, ProgressProvider& progress);
// Closes and deletes the lock file of a folder this process holds; nothing for any other folder.
void releaseLockFile(const std::wstring& folder);
