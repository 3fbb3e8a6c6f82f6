// The registry probes: keys under HKEY_LOCAL_MACHINE, opened for reading only.
#include "runtime/records/registry_probes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "core/string_helpers.h"

namespace {

constexpr REGSAM nativeView = KEY_READ;
constexpr REGSAM wow32View = KEY_READ | KEY_WOW64_32KEY;
constexpr REGSAM bothViews[] = {nativeView, wow32View};

constexpr wchar_t dotNetKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full\\";
// The lowest release number of .NET Framework 4.5.1.
constexpr std::uint32_t lowestDotNetRelease = 378675;
constexpr wchar_t vcRuntimeKeyStart[] = L"SOFTWARE\\Microsoft\\VisualStudio\\";
constexpr wchar_t vcRuntimeKeyEnd[] = L"\\VC\\Runtimes\\x64";
constexpr wchar_t servicingKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing";
constexpr wchar_t updateKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update";
constexpr wchar_t vendorKey[] = L"SOFTWARE\\TAMRIX";
constexpr wchar_t runtimeKeyName[] = L"TAMRIXRuntime";
constexpr wchar_t rootValueName[] = L"TAMRIXROOT";

constexpr DWORD stringBufferBytes = 1024;
constexpr DWORD subkeyNameChars = 255;

// Exactly 4 bytes, type not looked at; longer data fails with ERROR_MORE_DATA.
bool readRegistryNumber(const tamrix::UniqueRegKey& key, const wchar_t* name, std::uint32_t& value) {
    value = 0;
    DWORD size = sizeof(value);
    return RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
           ERROR_SUCCESS;
}

// Calls visit with each subkey's name until it returns false. An index whose name cannot be
// read ends the walk with false when stopOnFailure is set, and is skipped otherwise.
template <typename Visit>
bool forEachSubkey(const tamrix::UniqueRegKey& key, bool stopOnFailure, Visit visit) {
    DWORD count = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    for (DWORD index = 0; index < count; ++index) {
        wchar_t name[subkeyNameChars];
        DWORD length = subkeyNameChars;
        if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            if (stopOnFailure) return false;
            continue;
        }
        if (!visit(std::wstring(name, length))) break;
    }
    return true;
}

bool hasSubkeyNamed(const tamrix::UniqueRegKey& key, const std::wstring& wanted) {
    bool found = false;
    forEachSubkey(key, false, [&](const std::wstring& name) {
        found = name == wanted;
        return !found;
    });
    return found;
}

// The decimal number after the last "." (leading blanks, a sign, digits up to the first other
// character); nothing when there are no digits or the number leaves the signed 32-bit range.
std::optional<long> buildNumber(const std::wstring& keyName) {
    const std::size_t dot = keyName.rfind(L'.');
    const std::wstring part = dot == std::wstring::npos ? keyName : keyName.substr(dot + 1);
    const wchar_t* start = part.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long long number = std::wcstoll(start, &end, 10);
    if (end == start || errno == ERANGE || number < INT_MIN || number > INT_MAX) return std::nullopt;
    return static_cast<long>(number);
}

// An empty "TAMRIXROOT" names no folder: taken as found, it would make "\bin\win64\..." a path
// on the current drive.
bool readRuntimeRoot(const tamrix::UniqueRegKey& key, std::wstring& root) {
    return readRegistryString(key, rootValueName, root) && !root.empty();
}

}  // namespace

tamrix::UniqueRegKey openMachineKey(const std::wstring& path, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return {};
    return tamrix::UniqueRegKey(key);
}

bool readRegistryString(const tamrix::UniqueRegKey& key, const std::wstring& name, std::wstring& out) {
    out.clear();
    wchar_t buffer[stringBufferBytes / sizeof(wchar_t)];
    DWORD size = stringBufferBytes;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    const std::size_t units = size / sizeof(wchar_t);
    out.assign(buffer, std::find(buffer, buffer + units, L'\0'));
    return true;
}

RegistryStringRead readMachineStringSetting(const std::wstring& path, const std::wstring& name, std::wstring& out) {
    out.clear();
    DWORD bytes = 0;
    LSTATUS status =
        RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) return RegistryStringRead::missing;
    if (status == ERROR_SUCCESS) {
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
        bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer.data(),
                              &bytes);
        if (status == ERROR_SUCCESS) {
            out.assign(buffer.data());
            return RegistryStringRead::found;
        }
    }
    return status == ERROR_UNSUPPORTED_TYPE ? RegistryStringRead::notString : RegistryStringRead::failed;
}

bool enumerateSubkeysWithPrefix(const tamrix::UniqueRegKey& key, const std::wstring& prefix, std::vector<std::wstring>& names) {
    return forEachSubkey(key, true, [&](const std::wstring& name) {
        if (startsWith(name, prefix)) names.push_back(name);
        return true;
    });
}

bool isDotNetMissing() {
    const tamrix::UniqueRegKey key = openMachineKey(dotNetKey, nativeView);
    if (!key.valid()) return true;
    std::uint32_t release = 0;
    if (!readRegistryNumber(key, L"Release", release)) return true;
    return release < lowestDotNetRelease;
}

bool isVcRuntimeInstalled(const std::wstring& version, std::uint32_t major, std::uint32_t minor,
                          std::uint32_t build, std::uint32_t revision) {
    const std::wstring path = vcRuntimeKeyStart + version + vcRuntimeKeyEnd;
    for (const REGSAM view : bothViews) {
        const tamrix::UniqueRegKey key = openMachineKey(path, view);
        if (!key.valid()) continue;
        std::uint32_t found[4] = {};
        const wchar_t* const names[4] = {L"Major", L"Minor", L"Bld", L"Rbld"};
        bool complete = true;
        for (int i = 0; i < 4 && complete; ++i) complete = readRegistryNumber(key, names[i], found[i]);
        if (!complete) continue;
        if (found[0] != major) {
            if (found[0] > major) return true;
            continue;
        }
        if (found[1] != minor) {
            if (found[1] > minor) return true;
            continue;
        }
        if (found[2] != build) {
            if (found[2] > build) return true;
            continue;
        }
        // Equal up to the build: the revision decides, and no other view is asked.
        return found[3] >= revision;
    }
    return false;
}

bool isRebootPending() {
    for (const REGSAM view : bothViews) {
        {
            const tamrix::UniqueRegKey servicing = openMachineKey(servicingKey, view);
            if (servicing.valid() && hasSubkeyNamed(servicing, L"RebootPending")) return true;
        }
        const tamrix::UniqueRegKey update = openMachineKey(updateKey, view);
        if (update.valid() && hasSubkeyNamed(update, L"RebootRequired")) return true;
    }
    return false;
}

bool readRuntimeRootFromRegistry(const std::wstring& version, std::wstring& root) {
    const tamrix::UniqueRegKey key = openMachineKey(std::wstring(vendorKey) + L"\\" + runtimeKeyName + version, nativeView);
    if (!key.valid()) return false;
    return readRuntimeRoot(key, root);
}

bool findNewestRuntimeRootInRegistry(const std::wstring& version, std::wstring& root) {
    const tamrix::UniqueRegKey vendor = openMachineKey(vendorKey, nativeView);
    if (!vendor.valid()) return false;
    const std::size_t lastDot = version.rfind(L'.');
    const std::wstring versionPrefix = lastDot == std::wstring::npos ? std::wstring() : version.substr(0, lastDot + 1);

    std::vector<std::wstring> candidates;
    // A failing enumeration still leaves the candidates found before it.
    enumerateSubkeysWithPrefix(vendor, runtimeKeyName + versionPrefix, candidates);
    if (candidates.empty()) return false;
    // Stable: of several keys with the same build, the last one enumerated is taken.
    std::stable_sort(candidates.begin(), candidates.end(), compareRuntimeKeysByBuild);

    const tamrix::UniqueRegKey chosen = openMachineKey(std::wstring(vendorKey) + L"\\" + candidates.back(), nativeView);
    if (!chosen.valid()) return false;
    return readRuntimeRoot(chosen, root);
}

bool compareRuntimeKeysByBuild(std::wstring first, std::wstring second) {
    const std::optional<long> a = buildNumber(first);
    const std::optional<long> b = buildNumber(second);
    // A key without a number ranks below every key with one.
    if (!b) return false;
    if (!a) return true;
    return *a < *b;
}
