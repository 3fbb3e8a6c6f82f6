// Whether a folder that another user may have made first is controlled by this user and the
// system only.
#include "core/folder_trust.h"

#include <aclapi.h>
#include <sddl.h>

#include <array>

#include "core/unique_handles.h"

namespace {

// The TrustedInstaller service, which owns the system's own folders.
constexpr wchar_t trustedInstallerSid[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Whoever holds one of these rights on a folder can rename it, delete what others made in it,
// or give themselves every other right.
constexpr DWORD takeOverRights = DELETE | WRITE_DAC | WRITE_OWNER | FILE_DELETE_CHILD;

class TrustedSids {
public:
    explicit TrustedSids(PSID user) : user_(user) {
        const wchar_t* const texts[] = {L"SY", L"BA", trustedInstallerSid};
        for (std::size_t i = 0; i < wellKnown_.size(); ++i) {
            PSID sid = nullptr;
            if (ConvertStringSidToSidW(texts[i], &sid)) wellKnown_[i].reset(sid);
        }
    }

    bool holds(PSID sid) const {
        if (user_ && IsValidSid(user_) && EqualSid(sid, user_)) return true;
        for (const auto& known : wellKnown_)
            if (known && EqualSid(sid, known.get())) return true;
        return false;
    }

private:
    PSID user_;
    std::array<tamrix::UniqueLocal<PSID>, 3> wellKnown_;
};

// Generic rights in an entry count as the file rights they stand for.
bool grantsTakeOver(ACCESS_MASK mask) {
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    MapGenericMask(&mask, &mapping);
    return (mask & takeOverRights) != 0;
}

}  // namespace

FolderTrust judgeFolderTrust(PSID owner, const ACL* dacl, DWORD attributes, PSID user) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderTrust::reparsePoint;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderTrust::notAFolder;
    const TrustedSids trusted(user);
    if (!owner || !IsValidSid(owner) || !trusted.holds(owner)) return FolderTrust::foreignOwner;
    if (!dacl) return FolderTrust::othersMayChange;
    PACL entries = const_cast<PACL>(dacl);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(entries, i, &ace)) return FolderTrust::unreadable;
        const ACE_HEADER& header = *static_cast<const ACE_HEADER*>(ace);
        // Passed on to what is made inside, not in force on the folder itself.
        if (header.AceFlags & INHERIT_ONLY_ACE) continue;
        // Every allowing kind keeps its mask where the plain one does.
        const ACCESS_MASK mask = static_cast<const ACCESS_ALLOWED_ACE*>(ace)->Mask;
        switch (header.AceType) {
            case ACCESS_ALLOWED_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
                if (grantsTakeOver(mask) && !trusted.holds(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart))
                    return FolderTrust::othersMayChange;
                break;
            case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
                // Its SID sits behind optional object types: taken as granted to anyone.
                if (grantsTakeOver(mask)) return FolderTrust::othersMayChange;
                break;
            default:
                // Denying entries take rights away, never give them.
                break;
        }
    }
    return FolderTrust::trusted;
}

FolderTrust readFolderTrust(const std::wstring& path) {
    // Wine opens what a link points to even when asked for the link itself; the path's own
    // attributes still tell it is one.
    const DWORD pathAttributes = GetFileAttributesW(path.c_str());
    if (pathAttributes == INVALID_FILE_ATTRIBUTES) return FolderTrust::unreadable;
    // One handle for the attributes and the descriptor, so both describe the same folder.
    const tamrix::UniqueFile folder(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                                nullptr));
    if (!folder) return FolderTrust::unreadable;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(folder.get(), &information)) return FolderTrust::unreadable;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return FolderTrust::unreadable;
    const tamrix::UniqueLocal<PSECURITY_DESCRIPTOR> ownedDescriptor(descriptor);
    std::vector<BYTE> user = processUserSid();
    if (user.empty()) return FolderTrust::unreadable;
    return judgeFolderTrust(owner, dacl, information.dwFileAttributes | (pathAttributes & FILE_ATTRIBUTE_REPARSE_POINT),
                            user.data());
}

std::wstring folderTrustReason(FolderTrust trust) {
    switch (trust) {
        case FolderTrust::trusted:
            return {};
        case FolderTrust::notAFolder:
            return L"it is not a folder";
        case FolderTrust::reparsePoint:
            return L"it is a link to another place";
        case FolderTrust::foreignOwner:
            return L"it belongs to another user";
        case FolderTrust::othersMayChange:
            return L"other users may move or delete it or change its permissions";
        case FolderTrust::unreadable:
            break;
    }
    return L"its owner and permissions cannot be read";
}

std::vector<BYTE> processUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const tamrix::UniqueHandle ownedToken(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const BYTE* start = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(start, start + GetLengthSid(sid));
}
