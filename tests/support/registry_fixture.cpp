/*
 * Creates, fills, deletes and restores keys under HKEY_LOCAL_MACHINE in a chosen registry view.
 * Writes go through openForWriting, which makes the key when it is missing. TestMachineKey deletes
 * its key at both ends of its life, while SavedMachineKey copies an existing key into memory with
 * readTree and puts it back with writeTree after deleting what the test left. Both act in their
 * destructors, so they must outlive the test's own use of the key.
 */
#include "support/registry_fixture.h"

#include <utility>

#include "core/unique_handles.h"

namespace testing_support {

// Without one of these flags the view would follow the bitness of the calling program.
REGSAM viewFlag(RegistryView view) { return view == RegistryView::wow32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

namespace {

// Opens an existing key as it is and creates a missing one along with its missing parents; an
// empty handle means failure.
tamrix::UniqueRegKey openForWriting(RegistryView view, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | viewFlag(view), nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return {};
    return tamrix::UniqueRegKey(key);
}

SavedMachineKey::Tree readTree(HKEY key, REGSAM view) {
    SavedMachineKey::Tree tree;
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return tree;
    for (DWORD i = 0; i < values; ++i) {
        // The longest name is counted in characters without the terminator, hence the + 1; data is
        // counted in bytes. If the longest name is "Version", the buffer holds 8 characters, and
        // reading "Path" sets nameLength to 4, to which the name is then cut.
        SavedMachineKey::Value value{std::wstring(longestName + 1, L'\0'), REG_NONE, std::vector<BYTE>(longestData)};
        DWORD nameLength = longestName + 1;
        DWORD size = longestData;
        // An entry that cannot be read is left out of the tree and the rest are still collected.
        if (RegEnumValueW(key, i, value.name.data(), &nameLength, nullptr, &value.type, value.data.data(), &size) !=
            ERROR_SUCCESS)
            continue;
        value.name.resize(nameLength);
        value.data.resize(size);
        tree.values.push_back(std::move(value));
    }
    for (DWORD i = 0; i < subkeys; ++i) {
        std::wstring name(longestSubkey + 1, L'\0');
        DWORD nameLength = longestSubkey + 1;
        if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        name.resize(nameLength);
        HKEY subkey = nullptr;
        if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ | view, &subkey) != ERROR_SUCCESS) continue;
        const tamrix::UniqueRegKey owned(subkey);
        // The subkey's handle stays open during the recursion, so one handle is held for each
        // level of depth.
        tree.subkeys.emplace_back(name, readTree(owned.get(), view));
    }
    return tree;
}

// Opening creates the key first, so a key without values or subkeys comes back too. A key that
// cannot be opened is skipped with everything below it.
void writeTree(RegistryView view, const std::wstring& path, const SavedMachineKey::Tree& tree) {
    const tamrix::UniqueRegKey key = openForWriting(view, path);
    if (!key) return;
    for (const SavedMachineKey::Value& value : tree.values) {
        RegSetValueExW(key.get(), value.name.c_str(), 0, value.type, value.data.empty() ? nullptr : value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    }
    for (const auto& [name, subtree] : tree.subkeys) writeTree(view, path + L"\\" + name, subtree);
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
    // The size is in bytes and includes the terminator: "ab" is (2 + 1) * 2 = 6 bytes.
    const LONG result = RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    return result == ERROR_SUCCESS;
}

bool deleteMachineTree(RegistryView view, const std::wstring& path) {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | viewFlag(view), &key);
    // A key that is already absent counts as deleted, so the call can be repeated.
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    tamrix::UniqueRegKey owned(key);
    // Empties the key (values and subkeys); the key itself goes with RegDeleteKeyExW in its view.
    const LONG emptied = RegDeleteTreeW(owned.get(), nullptr);
    // Closed before the deletion, because a deleted key lingers until its last handle is closed.
    owned.reset();
    return emptied == ERROR_SUCCESS && RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), viewFlag(view), 0) == ERROR_SUCCESS;
}

TestMachineKey::TestMachineKey(RegistryView view, std::wstring path) : view_(view), path_(std::move(path)) {
    // Removes what an earlier run may have left, so the test starts without the key.
    deleteMachineTree(view_, path_);
}

TestMachineKey::~TestMachineKey() { deleteMachineTree(view_, path_); }

SavedMachineKey::SavedMachineKey(RegistryView view, std::wstring path) : view_(view), path_(std::move(path)) {
    HKEY key = nullptr;
    // When the key cannot be opened, saved_ stays unset and the destructor only deletes. The
    // constructor itself changes nothing in the registry.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, KEY_READ | viewFlag(view_), &key) != ERROR_SUCCESS)
        return;
    const tamrix::UniqueRegKey owned(key);
    saved_ = readTree(owned.get(), viewFlag(view_));
}

SavedMachineKey::~SavedMachineKey() {
    // Deleting first removes values and subkeys the test added, which writing the saved tree over
    // them would leave in place.
    deleteMachineTree(view_, path_);
    if (saved_) writeTree(view_, path_, *saved_);
}

}  // namespace testing_support
