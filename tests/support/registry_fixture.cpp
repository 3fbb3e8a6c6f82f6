#include "support/registry_fixture.h"

#include "core/unique_handles.h"

namespace testing_support {

namespace {

REGSAM viewFlag(RegistryView view) { return view == RegistryView::wow32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

tamrix::UniqueRegKey openForWriting(RegistryView view, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | viewFlag(view), nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return {};
    return tamrix::UniqueRegKey(key);
}

}  // namespace

bool createMachineKey(RegistryView view, const std::wstring& path) {
    return openForWriting(view, path).valid();
}

bool setMachineDword(RegistryView view, const std::wstring& path, const std::wstring& name, DWORD value) {
    const tamrix::UniqueRegKey key = openForWriting(view, path);
    if (!key) return false;
    const LONG result =
        RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    return result == ERROR_SUCCESS;
}

bool setMachineString(RegistryView view, const std::wstring& path, const std::wstring& name,
                      const std::wstring& value) {
    const tamrix::UniqueRegKey key = openForWriting(view, path);
    if (!key) return false;
    const LONG result = RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    return result == ERROR_SUCCESS;
}

bool deleteMachineTree(RegistryView view, const std::wstring& path) {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | viewFlag(view), &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    tamrix::UniqueRegKey owned(key);
    // Empties the key (values and subkeys); the key itself goes with RegDeleteKeyExW in its view.
    const LONG emptied = RegDeleteTreeW(owned.get(), nullptr);
    owned.reset();
    return emptied == ERROR_SUCCESS && RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), viewFlag(view), 0) == ERROR_SUCCESS;
}

}  // namespace testing_support
