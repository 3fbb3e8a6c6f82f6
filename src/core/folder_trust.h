// Whether a folder that another user may have made first (the drive's "\temp") is one that only
// this user and the system control: the decision on its owner, DACL and attributes, and the
// reading of them from the folder itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class FolderTrust {
    trusted,
    notAFolder,
    reparsePoint,
    foreignOwner,
    othersMayChange,
    unreadable,
};

// owner and dacl as the folder's security descriptor gives them (a null DACL lets everyone
// in); user is the SID of the process's user. Trusted owners are the user, SYSTEM, the
// Administrators and TrustedInstaller; any other SID that an entry applying to the folder
// itself allows DELETE, WRITE_DAC, WRITE_OWNER or FILE_DELETE_CHILD could move or replace it.
FolderTrust judgeFolderTrust(PSID owner, const ACL* dacl, DWORD attributes, PSID user);

// Reads the folder at path itself, never what a link there points to, and judges it.
FolderTrust readFolderTrust(const std::wstring& path);

// Why a folder of that verdict cannot be used, as the end of a sentence ("it is a link ...").
std::wstring folderTrustReason(FolderTrust trust);

// The SID of the process's user from its token; empty when the token cannot tell.
std::vector<BYTE> processUserSid();
