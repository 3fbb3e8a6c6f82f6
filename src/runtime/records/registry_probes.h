// Read-only questions to HKEY_LOCAL_MACHINE: .NET 4 release, VC runtime libraries, a pending
// restart, the roots of installed runtimes, and a string setting. Every failure of a probe is
// its negative answer; the setting's reader says how it failed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/unique_handles.h"

// One key below HKEY_LOCAL_MACHINE, opened with the given access; empty when it does not open.
tamrix::UniqueRegKey openMachineKey(const std::wstring& path, REGSAM access);

// The value as text up to its first NUL (type not checked); false, out empty, on any error or
// when the data is larger than 1024 bytes.
bool readRegistryString(const tamrix::UniqueRegKey& key, const std::wstring& name, std::wstring& out);
// How reading a setting ended: a string read, no such key or value, a value of another type,
// or another failure.
enum class RegistryStringRead { found, missing, notString, failed };
// The REG_SZ value name of the key at path below HKEY_LOCAL_MACHINE, of any length; out empty
// unless found. A value deleted between the size query and the read counts as failed.
RegistryStringRead readMachineStringSetting(const std::wstring& path, const std::wstring& name, std::wstring& out);
// Appends the names of key's subkeys that begin with prefix; false when the enumeration failed.
bool enumerateSubkeysWithPrefix(const tamrix::UniqueRegKey& key, const std::wstring& prefix, std::vector<std::wstring>& names);

// True when .NET Framework 4.5.1 or later is not registered.
bool isDotNetMissing();
// True when the x64 VC runtime libraries of version are at least major.minor.build.revision.
bool isVcRuntimeInstalled(const std::wstring& version, std::uint32_t major, std::uint32_t minor,
                          std::uint32_t build, std::uint32_t revision);
bool isRebootPending();

// "TAMRIXROOT" of the runtime of exactly version; root untouched when the key does not open.
// An empty value counts as not found, in both probes.
bool readRuntimeRootFromRegistry(const std::wstring& version, std::wstring& root);
// "TAMRIXROOT" of the highest build sharing version's prefix; root untouched when no key opens.
bool findNewestRuntimeRootInRegistry(const std::wstring& version, std::wstring& root);
// Build number (after the last ".") of first below that of second. A build part that is not a
// 32-bit number ranks below every number.
bool compareRuntimeKeysByBuild(std::wstring first, std::wstring second);
