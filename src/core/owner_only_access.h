// Folders and files that only this process's user, SYSTEM and the Administrators may use: the
// security descriptor that says so, and the making of such a file.
#pragma once

#include <windows.h>

#include <string>

#include "core/unique_handles.h"

// Who may use a folder or file the launcher makes: what the parent folder passes on, or only
// this process's user, SYSTEM and the Administrators (a protected DACL, nothing inherited).
enum class Access { inherited, ownerOnly };

// Full control for the user, SYSTEM and the Administrators; protected, so that the parent's
// entries (in C:\temp: every authenticated user may change) are not inherited. A folder's
// entries are passed on to what is made inside it.
class OwnerOnlySecurity {
public:
    explicit OwnerOnlySecurity(bool folder);

    // Null when the descriptor could not be made: nothing is then to be created with it.
    SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

private:
    tamrix::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

// Makes path a new empty file that only the owner, SYSTEM and the Administrators may use and
// gives it open for writing, shared for reading and writing but not for deletion; a file
// already there is deleted first. Not valid when no such file could be made: then
// GetLastError tells why.
tamrix::UniqueFile createOwnerOnlyFile(const std::wstring& path);
