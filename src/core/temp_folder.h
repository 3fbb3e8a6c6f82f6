// Where the setup folder goes: a temporary folder with a pure ASCII path, and the trust rules
// for the drive's shared "\temp\" when the user's own has none.
#pragma once

#include <string>

// Why no temporary folder with a pure ASCII path can be used; the message names the folder.
struct TempFolderRefused {
    std::wstring message;
    std::wstring details;
};

// A temporary folder whose path is pure ASCII, ending in a separator: the user's own, or its
// short form, or else the system drive's "\temp\" when only the user and the system control
// it (made so when missing). Throws TempFolderRefused when none of them serves.
std::wstring safeTempPath();
