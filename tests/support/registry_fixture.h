// Writing and removing HKEY_LOCAL_MACHINE keys of the test prefix, in the native or the 32-bit
// view, for tests of code that reads them. Tests that use it take the "registry" lock.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

enum class RegistryView { native, wow32 };

// Creates the key (and the keys above it); true on success.
bool createMachineKey(RegistryView view, const std::wstring& path);
bool setMachineDword(RegistryView view, const std::wstring& path, const std::wstring& name, DWORD value);
bool setMachineString(RegistryView view, const std::wstring& path, const std::wstring& name,
                      const std::wstring& value);
// Removes the key with everything below it; true also when it did not exist.
bool deleteMachineTree(RegistryView view, const std::wstring& path);

}  // namespace testing_support
