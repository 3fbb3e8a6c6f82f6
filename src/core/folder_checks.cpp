// The rules a runtime folder must meet, and the write probe that tries the folder itself.
#include "core/folder_checks.h"

#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/string_helpers.h"

#include <windows.h>

#include <algorithm>

namespace {

// The last failing rule decides the message, so the hash rule outranks all others.
std::wstring ruleMessage(const std::wstring& path) {
    std::wstring message;
    if (path.empty()) message = L"Invalid destination folder. The path must not be empty.";
    // Latin-1 ends at 0xFF, so é (0xE9) passes while Ł (0x141) is refused.
    if (std::any_of(path.begin(), path.end(), [](wchar_t c) { return c > 0xFF; }))
        message = L"Invalid destination folder. The path must not contain non-Latin1 characters.";
    if (path.find(L'!') != std::wstring::npos)
        message = L"Invalid destination folder. The path must not contain exclamation mark characters.";
    if (path.find(L'#') != std::wstring::npos)
        message = L"Invalid destination folder. The path must not contain hash characters.";
    return message;
}

}  // namespace

int validateDestinationFolder(const std::wstring& path, bool showBox) {
    std::wstring message = ruleMessage(path);
    // The disk is probed only once the text rules have passed, so a path they refuse creates no
    // folders.
    if (message.empty()) {
        // An existing C:\Apps is probed as C:\Apps\TAMRIX; a missing folder, or one already ending
        // in \TAMRIX, is probed as given.
        const std::wstring probed =
            folderExists(path) && !endsWith(path, L"\\TAMRIX") ? path + L"\\TAMRIX" : path;
        if (!canWriteToFolder(probed) && !fileExists(probed))
            message = L"Current user does not have permission to write in selected folder.";
    }
    if (message.empty()) return 0;
    if (showBox) MessageBoxW(nullptr, message.c_str(), L"Error", MB_ICONERROR);
    return 1;
}

bool canWriteToFolder(const std::wstring& folder) {
    const std::wstring probe = folder + L"\\txTamrixTemp_" + std::to_wstring(GetCurrentProcessId());
    // Must be read before createDirectories, which also makes a missing folder on the way to the
    // probe; afterwards a new folder would look like an old one.
    const bool existed = folderExists(folder);
    const bool ok = createDirectories(probe);
    // The probe goes before its parent because RemoveDirectoryW removes only empty folders.
    RemoveDirectoryW(probe.c_str());
    if (!existed) RemoveDirectoryW(folder.c_str());
    return ok;
}
