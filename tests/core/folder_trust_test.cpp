// The decision on a shared folder's owner, DACL and attributes, on descriptors built here
// (Wine keeps only part of a DACL that is set on a folder), and the reading of real folders.
#include "core/folder_trust.h"
#include "core/unique_handles.h"

#include "support/file_io.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/unix_links.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

namespace {

using testing_support::narrow;
using testing_support::TempDir;

// Gives the "S-1-..." text of a SID, or an empty text when the SID is empty or cannot be
// converted, so a failure shows up as an empty string for the caller to test.
std::wstring sidText(std::vector<BYTE> sid) {
    wchar_t* text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(sid.data(), &text)) return {};
    // The conversion allocates the text with LocalAlloc. The return value is copied from it before
    // this owner frees it.
    const tamrix::UniqueLocal<wchar_t*> owned(text);
    return text;
}

// Filled during static initialization, before gtest runs a test, so a failure cannot be reported
// here. The owner test asserts that it is not empty.
const std::wstring user = sidText(processUserSid());
// SDDL has no two-letter alias for this service account, so its SID is spelled out.
const std::wstring trustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const std::wstring otherUser = L"S-1-5-21-1111-2222-3333-1001";

// Judges the owner and DACL of a descriptor written in SDDL, for a plain folder unless told.
FolderTrust judge(const std::wstring& sddl, DWORD attributes = FILE_ATTRIBUTE_DIRECTORY) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. A descriptor
    // that does not parse stays null and comes back as unreadable, which no caller of judge
    // expects, so the case fails as well.
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                     nullptr))
        << narrow(sddl) << ": " << GetLastError();
    // The owner and DACL read below point into this block, so it has to live until
    // judgeFolderTrust has returned.
    const tamrix::UniqueLocal<PSECURITY_DESCRIPTOR> owned(descriptor);
    if (!descriptor) return FolderTrust::unreadable;
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    // Without an "O:" part the owner stays null, which is how the case with no owner reaches the
    // judgement.
    GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted);
    PACL dacl = nullptr;
    BOOL present = FALSE;
    BOOL daclDefaulted = FALSE;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &daclDefaulted);
    std::vector<BYTE> self = processUserSid();
    return judgeFolderTrust(owner, dacl, attributes, self.data());
}

TEST(JudgeFolderTrust, OwnerMustBeTheUserOrTheSystem) {
    ASSERT_FALSE(user.empty());
    struct Case {
        const char* name;
        std::wstring owner;
        FolderTrust expected;
    };
    const Case cases[] = {
        {"the user", user, FolderTrust::trusted},
        {"SYSTEM", L"SY", FolderTrust::trusted},
        {"Administrators", L"BA", FolderTrust::trusted},
        {"TrustedInstaller", trustedInstaller, FolderTrust::trusted},
        {"another user", otherUser, FolderTrust::foreignOwner},
        {"Everyone", L"WD", FolderTrust::foreignOwner},
    };
    // "SY" gives "O:SYD:(A;;FA;;;SY)": the owner is also the one SID let in. For the other user
    // both owner and DACL are foreign, and foreignOwner is expected, so the owner is reported
    // before the DACL.
    for (const Case& c : cases)
        EXPECT_EQ(judge(L"O:" + c.owner + L"D:(A;;FA;;;" + c.owner + L")"), c.expected) << c.name;
    EXPECT_EQ(judge(L"D:(A;;FA;;;" + user + L")"), FolderTrust::foreignOwner) << "no owner at all";
}

TEST(JudgeFolderTrust, NullDaclLetsEveryoneIn) {
    std::vector<BYTE> self = processUserSid();
    // A null DACL means no access control at all, the opposite of an empty one, which grants
    // nothing and is the last case of the next test.
    EXPECT_EQ(judgeFolderTrust(self.data(), nullptr, FILE_ATTRIBUTE_DIRECTORY, self.data()), FolderTrust::othersMayChange);
}

TEST(JudgeFolderTrust, NoOtherSidMayMoveOrReprotectTheFolder) {
    struct Case {
        const char* name;
        std::wstring dacl;
        FolderTrust expected;
    };
    const std::wstring other = otherUser;
    // DELETE allows renaming the folder, WRITE_DAC and WRITE_OWNER allow taking over its
    // protection, and FILE_DELETE_CHILD allows removing what is in it. The mask 0x1301bf is
    // refused because it holds the DELETE bit 0x10000; 0x1200a9 and 0x00100006 hold none of these
    // four. An inherit-only entry applies to children and not to the folder itself.
    const Case cases[] = {
        {"only trusted entries", L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;FA;;;" + trustedInstaller + L")(A;;FA;;;" +
                                     user + L")",
         FolderTrust::trusted},
        {"DELETE", L"D:(A;;0x00010000;;;" + other + L")", FolderTrust::othersMayChange},
        {"WRITE_DAC", L"D:(A;;0x00040000;;;" + other + L")", FolderTrust::othersMayChange},
        {"WRITE_OWNER", L"D:(A;;0x00080000;;;" + other + L")", FolderTrust::othersMayChange},
        {"FILE_DELETE_CHILD", L"D:(A;;0x00000040;;;" + other + L")", FolderTrust::othersMayChange},
        {"GENERIC_ALL", L"D:(A;;GA;;;" + other + L")", FolderTrust::othersMayChange},
        {"modify for Authenticated Users (a folder made with what C:\\ passes on)", L"D:(A;;0x1301bf;;;AU)",
         FolderTrust::othersMayChange},
        {"full control for Everyone after the user's", L"D:(A;;FA;;;" + user + L")(A;;FA;;;WD)",
         FolderTrust::othersMayChange},
        {"only read", L"D:(A;;FR;;;" + other + L")(A;;0x1200a9;;;BU)", FolderTrust::trusted},
        {"adding files and folders", L"D:(A;;0x00100006;;;AU)", FolderTrust::trusted},
        {"inherit-only full control", L"D:(A;OICIIO;FA;;;" + other + L")(A;OICIIO;GA;;;CO)", FolderTrust::trusted},
        {"a deny entry", L"D:(D;;FA;;;" + other + L")", FolderTrust::trusted},
        {"an empty DACL lets no one in", L"D:", FolderTrust::trusted},
    };
    // The user owns every one of these descriptors, so the DACL alone decides the result.
    for (const Case& c : cases) EXPECT_EQ(judge(L"O:" + user + c.dacl), c.expected) << c.name << ": " << narrow(c.dacl);
}

TEST(JudgeFolderTrust, ALinkOrAFileIsNoFolderToTrust) {
    // Owner and DACL pass here, so a refusal below can come from the attributes alone.
    const std::wstring sound = L"O:" + user + L"D:(A;;FA;;;" + user + L")";
    EXPECT_EQ(judge(sound, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT), FolderTrust::reparsePoint);
    // Without the directory bit this is still reparsePoint and not notAFolder, so the link check
    // has to come first.
    EXPECT_EQ(judge(sound, FILE_ATTRIBUTE_REPARSE_POINT), FolderTrust::reparsePoint);
    EXPECT_EQ(judge(sound, FILE_ATTRIBUTE_NORMAL), FolderTrust::notAFolder);
    EXPECT_EQ(judge(sound, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN), FolderTrust::trusted);
}

TEST(ReadFolderTrust, ReadsTheFolderItselfNeverItsTarget) {
    TempDir dir;
    const std::wstring folder = dir / L"own";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // Wine gives a folder made without a descriptor to the user, with an entry for Everyone that
    // only reads.
    EXPECT_EQ(readFolderTrust(folder), FolderTrust::trusted);

    const std::wstring link = dir / L"link";
    ASSERT_TRUE(testing_support::makeUnixSymlink(link, folder));
    // The link leads to a folder just judged trusted, so a read that followed it would return
    // trusted here.
    EXPECT_EQ(readFolderTrust(link), FolderTrust::reparsePoint);
    EXPECT_TRUE(testing_support::removeUnixSymlink(link));

    testing_support::writeBytes(dir / L"file", "x");
    EXPECT_EQ(readFolderTrust(dir / L"file"), FolderTrust::notAFolder);
    EXPECT_EQ(readFolderTrust(dir / L"missing"), FolderTrust::unreadable);
}

}  // namespace
