// Making and removing folders: a path with every missing level, a fresh folder under a taken
// name, and the removal of a whole tree that never follows a link.
#pragma once

#include <string>

#include "core/owner_only_access.h"

namespace TXLogger {
class Logger;
}

// Creates the folder and every missing folder above it; true when it exists afterwards.
bool createDirectories(std::wstring path);
// Creates parent\name, or parent\name_1 .. parent\name_24 when taken; ends the run with 4
// (endRun) after 25 failures.
std::wstring createUniqueDirectory(const std::wstring& parent, const std::wstring& name,
                                   Access access = Access::inherited);
// Deletes a folder tree, logging the first failure. Links inside are removed, never followed.
bool removeDirectoryRecursive(std::wstring dir, TXLogger::Logger& logger);
