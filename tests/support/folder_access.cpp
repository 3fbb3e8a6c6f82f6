/*
 * Turns a path's DACL into a list of SIDs in text form, so that the check can compare plain
 * strings. readDacl collects the SIDs that are allowed access, currentUserSid gives the user's in
 * the same form, and expectOnlyTheOwnerLetIn looks for the one and for the absence of the broad
 * groups.
 */
#include "support/folder_access.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "core/text_conversion.h"
#include "core/unique_handles.h"

namespace testing_support {

namespace {

std::wstring sidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return {};
    // The system allocates the text; owned keeps it until the returned string has been copied from
    // it.
    const tamrix::UniqueLocal<wchar_t*> owned(text);
    return text;
}

}  // namespace

DaclReadBack readDacl(const std::wstring& path) {
    DaclReadBack result;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return result;
    // dacl points into this descriptor, so the descriptor must live until the loop is done, and
    // dacl is not freed by itself.
    const tamrix::UniqueLocal<PSECURITY_DESCRIPTOR> ownedDescriptor(descriptor);
    result.read = true;
    // A null DACL differs from an empty one: the empty one lets nobody in and gives present true
    // with no SIDs.
    result.present = dacl != nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        // Deny entries and other types are skipped; only the plain allow type is read through
        // ACCESS_ALLOWED_ACE.
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        // SidStart is the first part of the SID itself, so its address serves as the SID pointer.
        result.allowedSids.push_back(sidText(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart));
    }
    return result;
}

std::wstring currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const tamrix::UniqueHandle ownedToken(token);
    // Holds the TOKEN_USER and the SID it points to. A SID takes at most 68 bytes, so 512 are
    // enough; the text is made before the buffer goes.
    BYTE buffer[512];
    DWORD size = 0;
    const bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    return ok ? sidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) : std::wstring();
}

void expectOnlyTheOwnerLetIn(const std::wstring& path) {
    const DaclReadBack dacl = readDacl(path);
    // A failed ASSERT leaves this function only; the calling test runs on.
    ASSERT_TRUE(dacl.read) << toUtf8(path);
    ASSERT_TRUE(dacl.present) << toUtf8(path) << ": no DACL lets everyone in";
    const auto has = [&](const std::wstring& sid) {
        return std::find(dacl.allowedSids.begin(), dacl.allowedSids.end(), sid) != dacl.allowedSids.end();
    };
    EXPECT_TRUE(has(currentUserSid())) << toUtf8(path);
    for (const wchar_t* other : {L"S-1-1-0", L"S-1-5-32-545", L"S-1-5-11"})  // Everyone, Users, Authenticated Users
        EXPECT_FALSE(has(other)) << toUtf8(path) << " lets in " << toUtf8(other);
}

}  // namespace testing_support
