// Paths, shell folders, environment variables and file tests used by every part. Paths go to
// the wide Win32 file functions as they are: nothing here normalises separators or checks lengths.
#pragma once

#include <string>
#include <vector>

// Appends the bare names of the non-folder entries matching pattern; false when nothing matches.
bool listFiles(const std::wstring& pattern, std::vector<std::wstring>& names);
// The launcher's own file as GetModuleFileNameW gives it in a buffer of capacity characters:
// a longer path comes back cut; empty when it cannot be read.
std::wstring launcherPath(unsigned long capacity = 260);
std::wstring tempPath();
// The short form of path as GetShortPathNameW gives it; path itself when there is none.
std::wstring shortPathOf(const std::wstring& path);
// A special folder by its CSIDL; empty when the shell cannot tell it.
std::wstring shellFolderPath(int csidl);
// Empty when the shell cannot tell the folder.
std::wstring userProfileFolder(bool shortPath);
std::wstring localAppDataFolder();
// False (value untouched) when the variable does not exist.
bool getEnvironmentVariable(const std::wstring& name, std::wstring& value);
std::wstring parentDirectory(const std::wstring& path);
bool fileExists(const std::wstring& path);
// True when GetFileAttributesW reports the folder attribute.
bool folderExists(const std::wstring& path);
