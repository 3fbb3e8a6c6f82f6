// Folder, path and environment helpers shared by every part of the launcher.
#include "core/file_helpers.h"

#include "core/constants.h"
#include "core/errors.h"
#include "core/folder_trust.h"
#include "core/logger.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <optional>
#include <stack>
#include <vector>

namespace {

bool isAscii(const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c <= 127; });
}

std::wstring untilFirstZero(const wchar_t* text) { return std::wstring(text); }

std::wstring shortPathOf(const std::wstring& path) {
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::vector<wchar_t> buffer(size + 1, L'\0');
    if (GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())) == 0) return path;
    return untilFirstZero(buffer.data());
}

enum class MakeResult { Done, ParentMissing, Failed };

MakeResult makeFolder(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return MakeResult::Done;
    switch (GetLastError()) {
        case ERROR_ALREADY_EXISTS:
            return MakeResult::Done;
        case ERROR_PATH_NOT_FOUND:
            return MakeResult::ParentMissing;
        default:
            return MakeResult::Failed;
    }
}

void logPathError(TXLogger::Logger& logger, const char* what, const std::wstring& path) {
    logger.log([&](std::ostream& out) { out << what << toUtf8(path); });
}

// A junction or symbolic link is removed as the entry it is: its target lies outside the tree.
bool removeLinkEntry(const std::wstring& path, DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) != 0
                                                   : DeleteFileW(path.c_str()) != 0;
}

// The SID of the process's user as text; empty when the token cannot tell.
std::wstring processUserSidText() {
    std::vector<BYTE> sid = processUserSid();
    wchar_t* text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(sid.data(), &text)) return {};
    const tamrix::UniqueLocal<wchar_t*> ownedText(text);
    return text;
}

// Full control for the user, SYSTEM and the Administrators; protected, so that the parent's
// entries (in C:\temp: every authenticated user may change) are not inherited. A folder's
// entries are passed on to what is made inside it.
class OwnerOnlySecurity {
public:
    explicit OwnerOnlySecurity(bool folder) {
        const std::wstring user = processUserSidText();
        if (user.empty()) return;
        std::wstring dacl = L"D:P";
        for (const std::wstring& sid : {std::wstring(L"SY"), std::wstring(L"BA"), user})
            dacl += (folder ? L"(A;OICI;FA;;;" : L"(A;;FA;;;") + sid + L")";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(dacl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
            descriptor_.reset(descriptor);
            attributes_ = {sizeof(attributes_), descriptor, FALSE};
        }
    }

    // Null when the descriptor could not be made: nothing is then to be created with it.
    SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    tamrix::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

[[noreturn]] void refuseTempFolder(const std::wstring& folder, const std::wstring& reason,
                                   const std::wstring& details = {}) {
    throw TempFolderRefused{L"The temporary folder " + folder + L" cannot be used: " + reason + L".", details};
}

// The drive's "\temp\" is shared: whoever makes it first owns it, and whoever may move it or
// what is in it can put another program in place of the one the user is asked to elevate.
void claimSharedTempFolder(const std::wstring& folder) {
    const std::wstring path = folder.substr(0, folder.size() - 1);
    OwnerOnlySecurity ownerOnly(true);
    if (!ownerOnly.attributes()) refuseTempFolder(folder, L"its permissions cannot be set up");
    if (CreateDirectoryW(path.c_str(), ownerOnly.attributes())) return;
    if (GetLastError() != ERROR_ALREADY_EXISTS) refuseTempFolder(folder, L"it cannot be created", lastErrorText());
    if (const FolderTrust trust = readFolderTrust(path); trust != FolderTrust::trusted)
        refuseTempFolder(folder, folderTrustReason(trust));
}

}  // namespace

bool listFiles(const std::wstring& pattern, std::vector<std::wstring>& names) {
    WIN32_FIND_DATAW data;
    tamrix::UniqueFind find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return false;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(data.cFileName);
    } while (FindNextFileW(find.get(), &data));
    return true;
}

std::wstring launcherPath(unsigned long capacity) {
    // One more zero than the call may fill, so that a cut path still ends.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(capacity) + 1, L'\0');
    if (GetModuleFileNameW(nullptr, buffer.data(), capacity) == 0) return {};
    return untilFirstZero(buffer.data());
}

std::wstring tempPath() {
    const DWORD size = GetTempPathW(0, nullptr);
    if (size == 0) return {};
    std::vector<wchar_t> buffer(size + 1, L'\0');
    if (GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data()) == 0) return {};
    return untilFirstZero(buffer.data());
}

std::wstring safeTempPath() {
    const std::wstring t = tempPath();
    if (t.empty()) return t;
    if (isAscii(t)) return withTrailingSeparator(t);
    // Still a folder that only the user controls, when the system gives it an ASCII name.
    if (const std::wstring shortForm = shortPathOf(t); isAscii(shortForm)) return withTrailingSeparator(shortForm);
    std::wstring drive;
    if (!getEnvironmentVariable(L"SystemDrive", drive) || !isAscii(drive)) drive = L"C:";
    const std::wstring shared = drive + L"\\temp\\";
    claimSharedTempFolder(shared);
    return shared;
}

std::wstring shellFolderPath(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    // A folder the shell cannot tell is an empty text, never whatever the buffer holds.
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer))) return {};
    return untilFirstZero(buffer);
}

std::wstring userProfileFolder(bool shortPath) {
    const std::wstring profile = shellFolderPath(CSIDL_PROFILE);
    if (!shortPath || profile.empty()) return profile;
    return shortPathOf(profile);
}

std::wstring localAppDataFolder() { return shellFolderPath(CSIDL_LOCAL_APPDATA); }

bool getEnvironmentVariable(const std::wstring& name, std::wstring& value) {
    const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) return false;
    std::vector<wchar_t> buffer(size + 1, L'\0');
    GetEnvironmentVariableW(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    value = untilFirstZero(buffer.data());
    return true;
}

std::wstring parentDirectory(const std::wstring& path) {
    const std::size_t last = path.find_last_of(L"\\/");
    if (last == std::wstring::npos || last == 0) return {};
    return path.substr(0, last);
}

bool createDirectories(std::wstring path) {
    std::stack<std::wstring> missing;
    for (;;) {
        const MakeResult made = makeFolder(path);
        if (made == MakeResult::Done) break;
        if (made == MakeResult::Failed) return false;
        missing.push(path);
        path = parentDirectory(path);
        if (path.empty()) return false;
    }
    // Nearest to the existing folder first, the requested folder last.
    for (; !missing.empty(); missing.pop()) {
        if (makeFolder(missing.top()) != MakeResult::Done) return false;
    }
    return true;
}

bool folderExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool fileExists(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    const tamrix::UniqueFind find(FindFirstFileW(path.c_str(), &data));
    return find.valid();
}

std::wstring createUniqueDirectory(const std::wstring& parent, const std::wstring& name, Access access) {
    if (!folderExists(parent)) createDirectories(parent);
    std::optional<OwnerOnlySecurity> ownerOnly;
    SECURITY_ATTRIBUTES* security = nullptr;
    if (access == Access::ownerOnly) {
        security = ownerOnly.emplace(true).attributes();
        // Never made with weaker rights than asked for.
        if (!security) endRun(tamrix::exitcode::failure);
    }
    for (int attempt = 0; attempt < 25; ++attempt) {
        std::wstring candidate = parent + L"\\" + name;
        if (attempt > 0) candidate += L"_" + std::to_wstring(attempt);
        if (CreateDirectoryW(candidate.c_str(), security)) return candidate;
    }
    endRun(tamrix::exitcode::failure);
}

tamrix::UniqueFile createOwnerOnlyFile(const std::wstring& path) {
    OwnerOnlySecurity security(false);
    if (!security.attributes()) return tamrix::UniqueFile();
    // An existing file keeps its own rights when it is overwritten, and may be another user's
    // or a link to elsewhere: it goes, and a new one is made or none.
    DeleteFileW(path.c_str());
    return tamrix::UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          security.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool removeDirectoryRecursive(std::wstring dir, TXLogger::Logger& logger) {
    // An empty text would name the root of the current drive.
    if (dir.empty()) return false;
    // A tree that is itself a link goes as the link.
    if (const DWORD own = GetFileAttributesW(dir.c_str());
        own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (removeLinkEntry(dir, own)) return true;
        logPathError(logger, "Error removing directory ", dir);
        return false;
    }
    dir = withTrailingSeparator(dir);

    WIN32_FIND_DATAW data;
    tamrix::UniqueFind find(FindFirstFileW((dir + L"*.*").c_str(), &data));
    if (!find) return false;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring full = dir + name;
        const DWORD attributes = data.dwFileAttributes;
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            find.reset();
            logPathError(logger, "Error reading file attributes ", full);
            return false;
        }
        // Never descended into, and its read-only bit is left alone: setting it would reach the target.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (!removeLinkEntry(full, attributes)) {
                find.reset();
                logPathError(logger, (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "Error removing directory "
                                                                              : "Error deleting file ",
                             full);
                return false;
            }
            continue;
        }
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            if (!SetFileAttributesW(full.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
                find.reset();
                logPathError(logger, "Error setting file attributes ", full);
                return false;
            }
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!removeDirectoryRecursive(full, logger)) return false;
        } else if (!DeleteFileW(full.c_str())) {
            find.reset();
            logPathError(logger, "Error deleting file ", full);
            return false;
        }
    } while (FindNextFileW(find.get(), &data));
    if (GetLastError() != ERROR_NO_MORE_FILES) return false;
    find.reset();

    if (!RemoveDirectoryW(dir.c_str())) {
        logPathError(logger, "Error removing directory ", dir);
        return false;
    }
    return true;
}
