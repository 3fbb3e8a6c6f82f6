// Folder, path and environment helpers used by every part. Paths go to the wide Win32 file
// functions as they are: nothing here normalises separators or checks lengths.
#pragma once

#include <string>
#include <vector>

#include "core/unique_handles.h"

namespace TXLogger {
class Logger;
}

// Appends the bare names of the non-folder entries matching pattern; false when nothing matches.
bool listFiles(const std::wstring& pattern, std::vector<std::wstring>& names);
// The launcher's own file as GetModuleFileNameW gives it in a buffer of capacity characters:
// a longer path comes back cut; empty when it cannot be read.
std::wstring launcherPath(unsigned long capacity = 260);
std::wstring tempPath();
// Why no temporary folder with a pure ASCII path can be used; the message names the folder.
struct TempFolderRefused {
    std::wstring message;
    std::wstring details;
};
// A temporary folder whose path is pure ASCII, ending in a separator: the user's own, or its
// short form, or else the system drive's "\temp\" when only the user and the system control
// it (made so when missing). Throws TempFolderRefused when none of them serves.
std::wstring safeTempPath();
// A special folder by its CSIDL; empty when the shell cannot tell it.
std::wstring shellFolderPath(int csidl);
// Empty when the shell cannot tell the folder.
std::wstring userProfileFolder(bool shortPath);
std::wstring localAppDataFolder();
// False (value untouched) when the variable does not exist.
bool getEnvironmentVariable(const std::wstring& name, std::wstring& value);
std::wstring parentDirectory(const std::wstring& path);
// Creates the folder and every missing folder above it; true when it exists afterwards.
bool createDirectories(std::wstring path);
bool fileExists(const std::wstring& path);
// True when GetFileAttributesW reports the folder attribute.
bool folderExists(const std::wstring& path);
// Who may use a folder or file the launcher makes: what the parent folder passes on, or only
// this process's user, SYSTEM and the Administrators (a protected DACL, nothing inherited).
enum class Access { inherited, ownerOnly };
// Creates parent\name, or parent\name_1 .. parent\name_24 when taken; ends the run with 4
// (endRun) after 25 failures.
std::wstring createUniqueDirectory(const std::wstring& parent, const std::wstring& name,
                                   Access access = Access::inherited);
// Makes path a new empty file that only the owner, SYSTEM and the Administrators may use and
// gives it open for writing, shared for reading and writing but not for deletion; a file
// already there is deleted first. Not valid when no such file could be made: then
// GetLastError tells why.
tamrix::UniqueFile createOwnerOnlyFile(const std::wstring& path);
// Deletes a folder tree, logging the first failure. Links inside are removed, never followed.
bool removeDirectoryRecursive(std::wstring dir, TXLogger::Logger& logger);
