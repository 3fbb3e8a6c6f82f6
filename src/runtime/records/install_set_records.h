// The records of a runtime root: the install sets it holds ("\uninstall\isl\isl.dat") and the
// products registered with it ("\uninstall\isl\bw.dat"). A file that cannot be read is empty.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace TXLogger {
class Logger;
}

// Install-set names of root's "isl.dat", without empty lines and lines ending in ".runtime".
std::set<std::wstring> readAlreadyInstalledSets(const std::wstring& root);
// Appends each archive name less its ".isa" as a line of root's "isl.dat", creating the folder.
void updateAlreadyInstalledSets(const std::wstring& root, const std::vector<std::wstring>& archiveNames,
                                TXLogger::Logger& logger);
// Product names of root's "bw.dat", without empty lines.
std::set<std::wstring> readInstalledBridgewayProducts(const std::wstring& root);
