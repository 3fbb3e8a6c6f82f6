// Owner-only rights: the DACL written as SDDL for the process's user, and the file made with it.
#include "core/owner_only_access.h"

#include "core/folder_trust.h"

#include <sddl.h>

#include <vector>

namespace {

// The SID of the process's user as text; empty when the token cannot tell.
std::wstring processUserSidText() {
    std::vector<BYTE> sid = processUserSid();
    wchar_t* text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(sid.data(), &text)) return {};
    const tamrix::UniqueLocal<wchar_t*> ownedText(text);
    return text;
}

}  // namespace

OwnerOnlySecurity::OwnerOnlySecurity(bool folder) {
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

tamrix::UniqueFile createOwnerOnlyFile(const std::wstring& path) {
    OwnerOnlySecurity security(false);
    if (!security.attributes()) return tamrix::UniqueFile();
    // An existing file keeps its own rights when it is overwritten, and may be another user's
    // or a link to elsewhere: it goes, and a new one is made or none.
    DeleteFileW(path.c_str());
    return tamrix::UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          security.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}
