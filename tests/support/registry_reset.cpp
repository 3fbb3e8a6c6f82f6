// Puts the registry of the build tree's Wine prefix back to the state that the tests expect,
// before any test runs: removes, in both views, every key and value that a test writes. A test
// removes them itself when it ends, which a time-out, a crash or Ctrl-C skips, and the prefix is
// kept from run to run. Prints what it removed; exit code 1 when something could not be removed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "core/unique_handles.h"
#include "runtime/download/download_base_url.h"
#include "support/registry_fixture.h"

using testing_support::RegistryView;

namespace {

// A key with everything below it, or one value of a key when value is set.
struct Written {
    const wchar_t* key;
    const wchar_t* value = nullptr;
};

constexpr Written writtenByTests[] = {
    {L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending"},
    {L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired"},
    {L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full", L"Release"},
    {L"SOFTWARE\\Microsoft\\VisualStudio\\90.0"},
    {L"SOFTWARE\\Microsoft\\VisualStudio\\11.0\\VC\\Runtimes\\x64"},
    {L"SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x64"},
    {download::baseUrlKey, download::baseUrlValue},
};
constexpr wchar_t vendorKey[] = L"SOFTWARE\\TAMRIX";
// Below vendorKey, one key per registered runtime build.
constexpr wchar_t runtimeKeyPrefix[] = L"TAMRIXRuntime";

const char* viewName(RegistryView view) { return view == RegistryView::wow32 ? "32-bit" : "64-bit"; }

tamrix::UniqueRegKey openKey(RegistryView view, const std::wstring& path, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access | testing_support::viewFlag(view), &key) != ERROR_SUCCESS) return {};
    return tamrix::UniqueRegKey(key);
}

std::vector<std::wstring> runtimeKeys(RegistryView view) {
    std::vector<std::wstring> found;
    const tamrix::UniqueRegKey vendor = openKey(view, vendorKey, KEY_READ);
    if (!vendor) return found;
    const size_t prefixLength = std::wcslen(runtimeKeyPrefix);
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(vendor.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (length >= prefixLength && _wcsnicmp(name, runtimeKeyPrefix, prefixLength) == 0)
            found.push_back(std::wstring(vendorKey) + L"\\" + name);
    }
    return found;
}

class Reset {
public:
    void removeKey(RegistryView view, const std::wstring& path) {
        if (!openKey(view, path, KEY_READ)) return;
        report(testing_support::deleteMachineTree(view, path), view, path, nullptr);
    }
    void removeValue(RegistryView view, const std::wstring& path, const wchar_t* value) {
        const tamrix::UniqueRegKey key = openKey(view, path, KEY_QUERY_VALUE | KEY_SET_VALUE);
        if (!key || RegQueryValueExW(key.get(), value, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return;
        report(RegDeleteValueW(key.get(), value) == ERROR_SUCCESS, view, path, value);
    }
    bool failed() const { return failed_; }

private:
    void report(bool removed, RegistryView view, const std::wstring& path, const wchar_t* value) {
        std::wprintf(L"%ls left over: HKLM\\%ls%ls%ls (%hs view)\n", removed ? L"removed" : L"CANNOT REMOVE", path.c_str(),
                     value ? L" value " : L"", value ? value : L"", viewName(view));
        failed_ = failed_ || !removed;
    }
    bool failed_ = false;
};

}  // namespace

int wmain() {
    Reset reset;
    for (const RegistryView view : {RegistryView::native, RegistryView::wow32}) {
        for (const Written& written : writtenByTests) {
            if (written.value) {
                reset.removeValue(view, written.key, written.value);
            } else {
                reset.removeKey(view, written.key);
            }
        }
        for (const std::wstring& key : runtimeKeys(view)) reset.removeKey(view, key);
    }
    return reset.failed() ? 1 : 0;
}
