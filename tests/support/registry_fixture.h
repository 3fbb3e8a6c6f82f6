// Writing and removing HKEY_LOCAL_MACHINE keys of the test prefix, in the native or the 32-bit
// view, for tests of code that reads them, and the guards that put them back. Tests that use it
// take the "registry" lock.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

enum class RegistryView { native, wow32 };

// The access flag that opens a key in that view.
REGSAM viewFlag(RegistryView view);

// Creates the key (and the keys above it); true on success.
bool createMachineKey(RegistryView view, const std::wstring& path);
bool setMachineDword(RegistryView view, const std::wstring& path, const std::wstring& name, DWORD value);
bool setMachineString(RegistryView view, const std::wstring& path, const std::wstring& name,
                      const std::wstring& value);
// Removes the key with everything below it; true also when it did not exist.
bool deleteMachineTree(RegistryView view, const std::wstring& path);

// A key that a test writes: removed when the guard is made and again when it ends, also when an
// assertion or an exception ends the test early.
class TestMachineKey {
public:
    TestMachineKey(RegistryView view, std::wstring path);
    ~TestMachineKey();
    TestMachineKey(const TestMachineKey&) = delete;
    TestMachineKey& operator=(const TestMachineKey&) = delete;
    const std::wstring& path() const { return path_; }

private:
    RegistryView view_;
    std::wstring path_;
};

// A key of the prefix that a test changes or removes: everything it holds (values of every type
// and its subkeys), or that it is absent, is read when the guard is made and put back when it ends.
class SavedMachineKey {
public:
    struct Value {
        std::wstring name;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    struct Tree {
        std::vector<Value> values;
        std::vector<std::pair<std::wstring, Tree>> subkeys;
    };

    SavedMachineKey(RegistryView view, std::wstring path);
    ~SavedMachineKey();
    SavedMachineKey(const SavedMachineKey&) = delete;
    SavedMachineKey& operator=(const SavedMachineKey&) = delete;

private:
    RegistryView view_;
    std::wstring path_;
    std::optional<Tree> saved_;
};

}  // namespace testing_support
