// Reading back who a file's or folder's DACL lets in, as the system reports it.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct DaclReadBack {
    bool read = false;     // the security information could be read
    bool present = false;  // false: no DACL at all, which lets everyone do everything
    std::vector<std::wstring> allowedSids;  // the SIDs, as text, of the entries that allow access
};

DaclReadBack readDacl(const std::wstring& path);
// The SID of this process's user, as text, from its token.
std::wstring currentUserSid();

// Expects a DACL that lets in the current user and none of Everyone, Users and Authenticated
// Users. (Wine keeps the entries for the user and SYSTEM of such a DACL, not the protection
// flag nor the Administrators' entry.)
void expectOnlyTheOwnerLetIn(const std::wstring& path);

}  // namespace testing_support
