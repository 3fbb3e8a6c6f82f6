#include "support/registry_fixture.h"

namespace testing_support {

namespace {

REGSAM viewFlag(RegistryView view) { return view == RegistryView::wow32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

HKEY openForWriting(RegistryView view, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | viewFlag(view), nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

}  // namespace

bool createMachineKey(RegistryView view, const std::wstring& path) {
    HKEY key = openForWriting(view, path);
    if (!key) return false;
    RegCloseKey(key);
    return true;
}

bool setMachineDword(RegistryView view, const std::wstring& path, const std::wstring& name, DWORD value) {
    HKEY key = openForWriting(view, path);
    if (!key) return false;
    const LONG result =
        RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool setMachineString(RegistryView view, const std::wstring& path, const std::wstring& name,
                      const std::wstring& value) {
    HKEY key = openForWriting(view, path);
    if (!key) return false;
    const LONG result = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool deleteMachineTree(RegistryView view, const std::wstring& path) {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | viewFlag(view), &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    // Empties the key (values and subkeys); the key itself goes with RegDeleteKeyExW in its view.
    const LONG emptied = RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    return emptied == ERROR_SUCCESS && RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), viewFlag(view), 0) == ERROR_SUCCESS;
}

}  // namespace testing_support
