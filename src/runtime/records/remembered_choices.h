// What the launcher remembers per user between runs ("location.ini", "compactPath.ini",
// "accept.dat", "cad.dat") and the two settings it reads from "tamrix.prefs".
// None of these functions throws or reports an error: a file that cannot be read reads as empty.
#pragma once

#include <map>
#include <string>

namespace TXLogger {
class Logger;
}

// The entries of "compactPath.ini": runtime version to runtime parent folder, in plain wide order.
// Every load empties it first; main thread only.
extern std::map<std::wstring, std::wstring> compactPathEntries;

// First line of folder\location.ini; empty when there is none.
std::wstring getPreviouslySelectedPath(const std::wstring& folder, TXLogger::Logger& logger);
// Creates folder when needed and appends path as a line to folder\location.ini.
void writeSelectedPath(const std::wstring& folder, const std::wstring& path, TXLogger::Logger& logger);

// The runtime parent folder remembered for version in folder\compactPath.ini; empty when none.
std::wstring getPreviouslySelectedCompactPath(const std::wstring& folder, const std::wstring& version);
// Sets version's entry, keeping the others, and rewrites the whole file in key order.
void writeSelectedCompactPath(const std::wstring& folder, const std::wstring& version, const std::wstring& parent,
                              TXLogger::Logger& logger);

// The unescaped value of the first line of folder\tamrix.prefs that begins with key; empty when none.
std::wstring readPrefs(const std::wstring& folder, const std::wstring& key, TXLogger::Logger& logger);

// True when folder\accept.dat holds a line equal to version.
bool isAgreementAccepted(const std::wstring& folder, const std::wstring& version);
// Appends version as a line to folder\accept.dat; the folder must exist. A version that the file
// cannot hold is not written, and the refusal goes to logger when one is given.
void writeAgreementAccepted(const std::wstring& folder, const std::wstring& version,
                            TXLogger::Logger* logger = nullptr);

// True when folder\cad.dat exists; its content does not matter.
bool isCadInstalled(const std::wstring& folder);
// Appends "Yes" to folder\cad.dat; the folder must exist.
void writeCadInstalled(const std::wstring& folder);
