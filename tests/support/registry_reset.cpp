// Puts the registry of the build tree's Wine prefix back to the state that the tests expect,
// before any test runs: removes, in both views, every key and value that a test writes. A test
// removes them itself when it ends, which a time-out, a crash or Ctrl-C skips, and the prefix is
// kept from run to run. Prints what it removed and what it could not open or remove, and a last
// line in any case; exit code 1 when something could not be opened or removed.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "core/system_error_text.h"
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

// A key that is absent is the state the tests expect; any other failure to open one is reported.
class Reset {
public:
    tamrix::UniqueRegKey openKey(RegistryView view, const std::wstring& path, REGSAM access) {
        HKEY key = nullptr;
        const LONG opened =
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access | testing_support::viewFlag(view), &key);
        if (opened == ERROR_SUCCESS) return tamrix::UniqueRegKey(key);
        if (opened != ERROR_FILE_NOT_FOUND) fail(L"cannot open", view, path, nullptr, opened);
        return {};
    }
    std::vector<std::wstring> runtimeKeys(RegistryView view) {
        std::vector<std::wstring> found;
        const tamrix::UniqueRegKey vendor = openKey(view, vendorKey, KEY_READ);
        if (!vendor) return found;
        const size_t prefixLength = std::wcslen(runtimeKeyPrefix);
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = 256;
            const LONG listed = RegEnumKeyExW(vendor.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (listed == ERROR_NO_MORE_ITEMS) break;
            if (listed != ERROR_SUCCESS) {
                fail(L"cannot list the keys of", view, vendorKey, nullptr, listed);
                break;
            }
            if (length >= prefixLength && _wcsnicmp(name, runtimeKeyPrefix, prefixLength) == 0)
                found.push_back(std::wstring(vendorKey) + L"\\" + name);
        }
        return found;
    }
    void removeKey(RegistryView view, const std::wstring& path) {
        if (!openKey(view, path, KEY_READ)) return;
        if (testing_support::deleteMachineTree(view, path)) {
            removed(view, path, nullptr);
        } else {
            fail(L"cannot remove the left-over", view, path, nullptr);
        }
    }
    void removeValue(RegistryView view, const std::wstring& path, const wchar_t* value) {
        const tamrix::UniqueRegKey key = openKey(view, path, KEY_QUERY_VALUE | KEY_SET_VALUE);
        if (!key || RegQueryValueExW(key.get(), value, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return;
        const LONG deleted = RegDeleteValueW(key.get(), value);
        if (deleted == ERROR_SUCCESS) {
            removed(view, path, value);
        } else {
            fail(L"cannot remove the left-over", view, path, value, deleted);
        }
    }
    // One last line, also when nothing was left over: a failed run without it never got this far.
    int finish() const {
        std::wprintf(L"registry_reset: %ls (%d left-overs removed)\n",
                     failed_ ? L"FAILED, see above" : L"the registry is as the tests expect it", removed_);
        std::fflush(stdout);
        return failed_ ? 1 : 0;
    }

private:
    void removed(RegistryView view, const std::wstring& path, const wchar_t* value) {
        ++removed_;
        std::wprintf(L"removed left over: HKLM\\%ls%ls%ls (%hs view)\n", path.c_str(), value ? L" value " : L"",
                     value ? value : L"", viewName(view));
    }
    // code is the call's result where it gives one.
    void fail(const wchar_t* what, RegistryView view, const std::wstring& path, const wchar_t* value,
              std::optional<LONG> code = std::nullopt) {
        std::wprintf(L"registry_reset: %ls HKLM\\%ls%ls%ls (%hs view)", what, path.c_str(), value ? L" value " : L"",
                     value ? value : L"", viewName(view));
        if (code) std::wprintf(L": error %ld, %ls", *code, systemErrorText(static_cast<unsigned long>(*code)).c_str());
        std::wprintf(L"\n");
        failed_ = true;
    }
    bool failed_ = false;
    int removed_ = 0;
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
        for (const std::wstring& key : reset.runtimeKeys(view)) reset.removeKey(view, key);
    }
    return reset.finish();
}
