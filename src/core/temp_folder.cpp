// The choice of the temporary folder, and the claim on the drive's shared "\temp\".
#include "core/temp_folder.h"

#include "core/file_helpers.h"
#include "core/folder_trust.h"
#include "core/owner_only_access.h"
#include "core/string_helpers.h"
#include "core/system_error_text.h"

#include <windows.h>

#include <algorithm>

namespace {

bool isAscii(const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c <= 127; });
}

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
