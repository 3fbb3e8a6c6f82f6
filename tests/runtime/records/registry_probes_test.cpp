// The registry probes against keys this test writes in both views of the test prefix.
#include "runtime/records/registry_probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "support/registry_fixture.h"

using testing_support::createMachineKey;
using testing_support::deleteMachineTree;
using testing_support::RegistryView;
using testing_support::setMachineDword;
using testing_support::setMachineString;

namespace {

// Native first, 32-bit second: savedRelease is filled and put back by this same index, so a change
// of order here would restore the .NET value into the wrong view.
constexpr RegistryView bothViews[] = {RegistryView::native, RegistryView::wow32};

constexpr wchar_t dotNetKey[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
constexpr wchar_t servicingKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing";
constexpr wchar_t updateKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update";
// Listed after "RebootPending" and "RebootRequired", which the registry keeps in name order.
constexpr wchar_t laterSibling[] = L"\\Zz tamrix test sibling";
// Versions and key names of this test only, so that no other test reads them.
constexpr wchar_t vcVersion[] = L"90.0";
// Repeats vcVersion inside the path, so the two have to change together, along with the tree that
// clean() deletes.
constexpr wchar_t vcKey[] = L"SOFTWARE\\Microsoft\\VisualStudio\\90.0\\VC\\Runtimes\\x64";
constexpr wchar_t vendorKey[] = L"SOFTWARE\\TAMRIX";
constexpr wchar_t runtimePrefix[] = L"SOFTWARE\\TAMRIX\\TAMRIXRuntime93.2.1.";

// A missing key, a missing value and a value of another type all give nullopt, since RegGetValueW
// fails here unless the type is REG_DWORD. A stored 0 is thus told apart from no value.
std::optional<DWORD> machineDword(RegistryView view, const std::wstring& path, const std::wstring& name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const DWORD flags = RRF_RT_REG_DWORD | (view == RegistryView::wow32 ? RRF_SUBKEY_WOW6432KEY : RRF_SUBKEY_WOW6464KEY);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name.c_str(), flags, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// One build number written with more and more leading zeros: as many keys of one build as a
// sort needs before it stops keeping equal keys in their order.
std::vector<std::wstring> equalBuilds() {
    std::vector<std::wstring> builds;
    // Runs 5, 05, 005 and so on, up to 39 zeros before the 5: forty different key names that all
    // read as build 5.
    for (std::wstring build = L"5"; builds.size() < 40; build = L"0" + build) builds.push_back(build);
    return builds;
}

// The tests write to the same keys, and several begin by expecting a probe to find nothing.
// Cleaning in the constructor as well as the destructor gives them that start even when an aborted
// run left keys behind.
class RegistryProbesTest : public ::testing::Test {
protected:
    // The .NET value belongs to the prefix: it is put back as it was.
    RegistryProbesTest()
        : savedRelease{machineDword(RegistryView::native, dotNetKey, L"Release"),
                       machineDword(RegistryView::wow32, dotNetKey, L"Release")} {
        // savedRelease is read in the initializer list, which runs before this body; read after
        // the cleaning it would be empty and the value lost.
        clean();
    }
    ~RegistryProbesTest() override {
        // Cleaning comes first because it deletes the whole .NET key, and with it any value put
        // back earlier. A view that had no readable value gets none back.
        clean();
        for (int i = 0; i < 2; ++i)
            if (savedRelease[i]) setMachineDword(bothViews[i], dotNetKey, L"Release", *savedRelease[i]);
    }

    // Deletes by explicit name, so a test that registers a new build or version has to add it
    // here. An absent key must count as deleted, since every call names keys that the running test
    // never made. EXPECT lets the remaining deletions run after one has failed.
    static void clean() {
        for (RegistryView view : bothViews) {
            EXPECT_TRUE(deleteMachineTree(view, dotNetKey));
            EXPECT_TRUE(deleteMachineTree(view, L"SOFTWARE\\Microsoft\\VisualStudio\\90.0"));
            // Both spellings, because the restart test creates the wrongly cased ones too. Where
            // the registry ignores case in lookups, the second call finds nothing left.
            for (const wchar_t* name : {L"\\RebootPending", L"\\rebootpending"})
                EXPECT_TRUE(deleteMachineTree(view, std::wstring(servicingKey) + name));
            for (const wchar_t* name : {L"\\RebootRequired", L"\\REBOOTREQUIRED"})
                EXPECT_TRUE(deleteMachineTree(view, std::wstring(updateKey) + name));
            // Under these two parents only the keys the tests make are removed; the parents
            // themselves stay.
            for (const wchar_t* parent : {servicingKey, updateKey})
                EXPECT_TRUE(deleteMachineTree(view, std::wstring(parent) + laterSibling));
        }
        for (RegistryView view : bothViews) {
            for (const wchar_t* build : {L"99", L"100", L"7", L"abc", L"99999999999", L"57x", L"900"})
                EXPECT_TRUE(deleteMachineTree(view, runtimePrefix + std::wstring(build)));
            EXPECT_TRUE(deleteMachineTree(view, L"SOFTWARE\\TAMRIX\\TAMRIXRuntime93.2.2.500"));
            for (const std::wstring& build : equalBuilds())
                EXPECT_TRUE(deleteMachineTree(view, runtimePrefix + build));
        }
    }

    // Without a revision Rbld is not written, but one from an earlier call is not removed either,
    // so callers clean first. A failed ASSERT returns from this helper only: the test itself goes
    // on.
    static void registerVc(RegistryView view, DWORD major, DWORD minor, DWORD build, std::optional<DWORD> revision) {
        ASSERT_TRUE(setMachineDword(view, vcKey, L"Major", major));
        ASSERT_TRUE(setMachineDword(view, vcKey, L"Minor", minor));
        ASSERT_TRUE(setMachineDword(view, vcKey, L"Bld", build));
        if (revision) {
            ASSERT_TRUE(setMachineDword(view, vcKey, L"Rbld", *revision));
        }
    }

    // Writes to the native view only. A second call for the same build replaces its root, which
    // the length test below relies on.
    static void registerRuntime(const std::wstring& build, const std::wstring& root) {
        ASSERT_TRUE(setMachineString(RegistryView::native, runtimePrefix + build, L"TAMRIXROOT", root));
    }

    std::optional<DWORD> savedRelease[2];
};

TEST_F(RegistryProbesTest, DotNetNeedsRelease378675InTheNativeView) {
    EXPECT_TRUE(isDotNetMissing());
    // A key without the Release value is still a missing .NET.
    ASSERT_TRUE(createMachineKey(RegistryView::native, dotNetKey));
    EXPECT_TRUE(isDotNetMissing());

    // 528040 would be enough in the native view; in the 32-bit view it must not count.
    ASSERT_TRUE(setMachineDword(RegistryView::wow32, dotNetKey, L"Release", 528040));
    EXPECT_TRUE(isDotNetMissing());

    struct Case {
        DWORD release;
        bool missing;
    };
    // 378674 and 378675 sit on either side of the limit. 0xFFFFFFFF shows that the compare is
    // unsigned: as a signed number it would be -1 and fall below it.
    for (const Case c : {Case{378674, true}, Case{378675, false}, Case{528040, false}, Case{0, true},
                         Case{0xFFFFFFFF, false}}) {
        ASSERT_TRUE(setMachineDword(RegistryView::native, dotNetKey, L"Release", c.release));
        EXPECT_EQ(isDotNetMissing(), c.missing) << c.release;
    }
    // Longer than 4 bytes: unreadable as a number.
    ASSERT_TRUE(setMachineString(RegistryView::native, dotNetKey, L"Release", L"528040"));
    // The text alone takes 12 bytes, and as a number it would pass the limit, so a true here shows
    // that text is not converted.
    EXPECT_TRUE(isDotNetMissing());
}

TEST_F(RegistryProbesTest, VcRuntimeViewsAreComparedFieldByField) {
    struct Case {
        const char* what;
        // Major, minor, build and revision; nullopt leaves the view without the key.
        std::optional<std::array<DWORD, 4>> native;
        std::optional<std::array<DWORD, 4>> wow32;
        // When set, the fourth number of native is not written, so the probe sees no Rbld there.
        bool nativeWithoutRevision;
        std::array<DWORD, 4> required;
        bool installed;
    };
    using V = std::array<DWORD, 4>;
    // The native view answers yes as soon as a field is higher, and a lower field hands over to
    // the 32-bit view. With 14.11 against a required 14.12.25810.0, the minor 11 is lower, and the
    // 32-bit 14.12.25810.0 then satisfies it. When the first three fields are equal, a native
    // revision settles the answer: 11.0.50727.0 fails against revision 1 although the 32-bit view
    // holds 9.
    const Case cases[] = {
        {"nothing registered", std::nullopt, std::nullopt, false, V{14, 12, 25810, 0}, false},
        {"native lower at minor, 32-bit view decides", V{14, 11, 0, 0}, V{14, 12, 25810, 0}, false,
         V{14, 12, 25810, 0}, true},
        {"equal up to the build: native revision is final", V{11, 0, 50727, 0}, V{11, 0, 50727, 9}, false,
         V{11, 0, 50727, 1}, false},
        {"equal up to the build, revision reached", V{11, 0, 50727, 1}, std::nullopt, false, V{11, 0, 50727, 1}, true},
        {"native without Rbld, 32-bit view decides", V{14, 12, 25810, 0}, V{14, 12, 25810, 0}, true,
         V{14, 12, 25810, 0}, true},
        {"native without Rbld, 32-bit view lower", V{14, 12, 25810, 0}, V{14, 12, 25809, 5}, true,
         V{14, 12, 25810, 0}, false},
        {"higher major decides", V{15, 0, 0, 0}, std::nullopt, false, V{14, 12, 25810, 0}, true},
        {"higher build decides over a lower revision", V{14, 12, 25811, 0}, std::nullopt, false, V{14, 12, 25810, 3},
         true},
        {"only the 32-bit view", std::nullopt, V{14, 13, 0, 0}, false, V{14, 12, 25810, 0}, true},
        {"both lower", V{14, 12, 25809, 0}, V{13, 99, 99999, 99}, false, V{14, 12, 25810, 0}, false},
        {"numbers compare unsigned", V{0x80000000u, 0, 0, 0}, std::nullopt, false, V{1, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        // Without this a case would see the keys of the one before: the Rbld of 1 from the
        // "revision reached" case would survive into the next, which needs a native key without
        // one.
        clean();
        if (c.native) {
            const V& n = *c.native;
            registerVc(RegistryView::native, n[0], n[1], n[2],
                       c.nativeWithoutRevision ? std::nullopt : std::optional<DWORD>(n[3]));
        }
        if (c.wow32) registerVc(RegistryView::wow32, (*c.wow32)[0], (*c.wow32)[1], (*c.wow32)[2], (*c.wow32)[3]);
        const V& r = c.required;
        EXPECT_EQ(isVcRuntimeInstalled(vcVersion, r[0], r[1], r[2], r[3]), c.installed) << c.what;
    }
}

TEST_F(RegistryProbesTest, RestartIsPendingWithEitherSubkeyInEitherView) {
    EXPECT_FALSE(isRebootPending());
    // The key names compare case-sensitively.
    for (RegistryView view : bothViews) {
        ASSERT_TRUE(createMachineKey(view, std::wstring(servicingKey) + L"\\rebootpending"));
        ASSERT_TRUE(createMachineKey(view, std::wstring(updateKey) + L"\\REBOOTREQUIRED"));
    }
    // The wrongly cased keys exist in both views now, so a probe that ignored case would answer
    // true.
    EXPECT_FALSE(isRebootPending());

    struct Case {
        RegistryView view;
        const wchar_t* key;
    };
    for (const Case c : {Case{RegistryView::native, L"\\RebootPending"}, Case{RegistryView::wow32, L"\\RebootPending"},
                         Case{RegistryView::native, L"\\RebootRequired"},
                         Case{RegistryView::wow32, L"\\RebootRequired"}}) {
        // Needed before the first case too: creating a key whose name differs only in case opens
        // the existing one, which keeps its old spelling and would not match.
        clean();
        // Compared as a wstring, because == on two wchar_t pointers would compare addresses.
        const std::wstring parent = std::wstring(c.key) == L"\\RebootPending" ? servicingKey : updateKey;
        ASSERT_TRUE(createMachineKey(c.view, parent + c.key));
        // Found among its siblings, not only as the last subkey listed.
        ASSERT_TRUE(createMachineKey(c.view, parent + laterSibling));
        // Character 7 follows the backslash and "Reboot": P for RebootPending, R for
        // RebootRequired.
        EXPECT_TRUE(isRebootPending()) << (c.view == RegistryView::native ? "native " : "32-bit ") << (c.key[7] == L'P' ? "RebootPending" : "RebootRequired");
    }
}

TEST_F(RegistryProbesTest, ExactVersionRootIsTheTamrixRootValue) {
    std::wstring root = L"untouched";
    EXPECT_FALSE(readRuntimeRootFromRegistry(L"93.2.1.99", root));
    // A key that is not there leaves the caller's string alone, unlike a key whose value cannot be
    // used, which empties it further down.
    EXPECT_EQ(root, L"untouched");

    registerRuntime(L"99", L"D:\\Runtime 99");
    EXPECT_TRUE(readRuntimeRootFromRegistry(L"93.2.1.99", root));
    EXPECT_EQ(root, L"D:\\Runtime 99");
    EXPECT_FALSE(readRuntimeRootFromRegistry(L"93.2.1.9", root));
    EXPECT_EQ(root, L"D:\\Runtime 99");

    // 511 characters and the NUL fill the 1024 bytes; one more does not fit.
    const std::wstring longest(511, L'r');
    registerRuntime(L"99", longest);
    EXPECT_TRUE(readRuntimeRootFromRegistry(L"93.2.1.99", root));
    EXPECT_EQ(root, longest);
    // 512 characters and the NUL come to 1026 bytes. The key is found but the read fails, so the
    // root is emptied and does not keep the earlier text.
    registerRuntime(L"99", longest + L"r");
    EXPECT_FALSE(readRuntimeRootFromRegistry(L"93.2.1.99", root));
    EXPECT_EQ(root, L"");
}

TEST_F(RegistryProbesTest, NewestRootIsTheHighestBuildOfTheVersionPrefix) {
    std::wstring root = L"untouched";
    // The last part of the version asked for plays no role in the search: build 5 is never
    // registered in this test, yet later calls with it succeed.
    EXPECT_FALSE(findNewestRuntimeRootInRegistry(L"93.2.1.5", root));
    EXPECT_EQ(root, L"untouched");

    registerRuntime(L"abc", L"D:\\not a number");
    EXPECT_TRUE(findNewestRuntimeRootInRegistry(L"93.2.1.5", root)) << "a single candidate is taken";
    EXPECT_EQ(root, L"D:\\not a number");

    // As text 99 would sort after 100; as numbers 100 is the highest.
    registerRuntime(L"99", L"D:\\99");
    registerRuntime(L"100", L"D:\\100");
    registerRuntime(L"7", L"D:\\7");
    // Beyond 32 bits, so it ranks below every number and does not beat 100.
    registerRuntime(L"99999999999", L"D:\\out of range");
    ASSERT_TRUE(setMachineString(RegistryView::native, L"SOFTWARE\\TAMRIX\\TAMRIXRuntime93.2.2.500", L"TAMRIXROOT",
                                 L"D:\\other prefix"));
    ASSERT_TRUE(setMachineString(RegistryView::wow32, std::wstring(runtimePrefix) + L"900", L"TAMRIXROOT",
                                 L"D:\\32-bit view"));
    // The native candidates are abc, 7, 99, 100 and the out-of-range one. Build 900 is higher but
    // lies in the 32-bit view, and 500 belongs to 93.2.2.
    EXPECT_TRUE(findNewestRuntimeRootInRegistry(L"93.2.1.5", root));
    EXPECT_EQ(root, L"D:\\100");
}

TEST_F(RegistryProbesTest, OfKeysWithOneBuildTheLastListedIsTaken) {
    for (const std::wstring& build : equalBuilds()) registerRuntime(build, L"D:\\" + build);
    // The registry's own listing order decides, whatever it is.
    const std::wstring prefix = std::wstring(runtimePrefix).substr(std::wstring(vendorKey).size() + 1);
    std::wstring last;
    const tamrix::UniqueRegKey vendor = openMachineKey(vendorKey, KEY_READ);
    ASSERT_TRUE(vendor.valid());
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // Set again on every pass, because the call replaces the buffer size with the length of
        // the name it returned.
        DWORD length = 256;
        if (RegEnumKeyExW(vendor.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // Each match overwrites the one before, so the last one listed remains.
        if (std::wstring(name, length).starts_with(prefix)) last.assign(name, length);
    }
    // Also guards the substr below: with no match last is empty, and cutting it at the prefix
    // length would throw.
    ASSERT_EQ(last.substr(0, prefix.size()), prefix);

    std::wstring root;
    ASSERT_TRUE(findNewestRuntimeRootInRegistry(L"93.2.1.5", root));
    // Each root carries the spelling of its build, such as D:\005, so the root tells which of the
    // equal keys was taken.
    EXPECT_EQ(root, L"D:\\" + last.substr(prefix.size()));
}

TEST_F(RegistryProbesTest, NewestCandidateWithoutRootGivesFalseAndAnEmptyRoot) {
    registerRuntime(L"7", L"D:\\7");
    // 57x reads as 57 and outranks 7, but has no root value. The probe does not fall back to the
    // older build that has one.
    ASSERT_TRUE(createMachineKey(RegistryView::native, std::wstring(runtimePrefix) + L"57x"));
    std::wstring root = L"untouched";
    EXPECT_FALSE(findNewestRuntimeRootInRegistry(L"93.2.1.5", root));
    EXPECT_EQ(root, L"");
}

TEST_F(RegistryProbesTest, EmptyRootCountsAsNotFoundInBothProbes) {
    // Newest build, and the exact version, with an empty value; an older build with a root.
    registerRuntime(L"7", L"D:\\7");
    registerRuntime(L"99", L"");
    std::wstring root = L"untouched";
    EXPECT_FALSE(readRuntimeRootFromRegistry(L"93.2.1.99", root));
    EXPECT_EQ(root, L"");
    // Set again so that the second probe is seen to empty the string itself.
    root = L"untouched";
    EXPECT_FALSE(findNewestRuntimeRootInRegistry(L"93.2.1.5", root));
    EXPECT_EQ(root, L"");
    // The generic reader itself still reads an empty value as read.
    const tamrix::UniqueRegKey key = openMachineKey(std::wstring(runtimePrefix) + L"99", KEY_READ);
    ASSERT_TRUE(key.valid());
    EXPECT_TRUE(readRegistryString(key, L"TAMRIXROOT", root));
}

TEST_F(RegistryProbesTest, SubkeysAreCollectedByCaseSensitivePrefix) {
    registerRuntime(L"7", L"D:\\7");
    registerRuntime(L"99", L"D:\\99");
    const tamrix::UniqueRegKey vendor = openMachineKey(vendorKey, KEY_READ);
    ASSERT_TRUE(vendor.valid());
    // The entry already present shows that matches are appended and the vector is not cleared.
    std::vector<std::wstring> names = {L"kept"};
    EXPECT_TRUE(enumerateSubkeysWithPrefix(vendor, L"TAMRIXRuntime93.2.1.", names));
    // The listing order is not part of the expectation, so the found names are sorted while "kept"
    // stays in front.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"kept", L"TAMRIXRuntime93.2.1.7", L"TAMRIXRuntime93.2.1.99"}));

    std::vector<std::wstring> none;
    // True means that the listing worked, not that anything matched.
    EXPECT_TRUE(enumerateSubkeysWithPrefix(vendor, L"tamrixruntime93.2.1.", none));
    EXPECT_TRUE(none.empty());

    // A failed open gives an invalid handle; the reader must take it, return false and empty the
    // output.
    const tamrix::UniqueRegKey closed = openMachineKey(L"SOFTWARE\\TAMRIX\\no such key", KEY_READ);
    EXPECT_FALSE(closed.valid());
    std::wstring out = L"x";
    EXPECT_FALSE(readRegistryString(closed, L"TAMRIXROOT", out));
    EXPECT_EQ(out, L"");
}

TEST(CompareRuntimeKeysByBuild, BuildPartsCompareAsNumbers) {
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        // False covers both greater and equal, as a sort requires of its comparison.
        bool less;
    };
    // The number is read from the text after the last dot, or from the whole text without one, as
    // in 12 against 3. Leading spaces and a sign are accepted and reading stops at the first
    // non-digit, so 57x equals 57 and is less than 58.
    const Case cases[] = {
        {L"TAMRIXRuntime1.2.3.99", L"TAMRIXRuntime1.2.3.100", true},
        {L"TAMRIXRuntime1.2.3.100", L"TAMRIXRuntime1.2.3.99", false},
        {L"TAMRIXRuntime1.2.3.57", L"TAMRIXRuntime1.2.3.57", false},
        {L"TAMRIXRuntime1.2.3.57x", L"TAMRIXRuntime1.2.3.58", true},
        {L"TAMRIXRuntime1.2.3.57x", L"TAMRIXRuntime1.2.3.57", false},
        {L"TAMRIXRuntime1.2.3. 8", L"TAMRIXRuntime1.2.3.9", true},
        {L"TAMRIXRuntime1.2.3.-1", L"TAMRIXRuntime1.2.3.0", true},
        {L"TAMRIXRuntime1.2.3.+5", L"TAMRIXRuntime1.2.3.4", false},
        {L"12", L"3", false},
        // Not a number, or beyond 32 bits: below every number, equal among themselves.
        {L"TAMRIXRuntime1.2.3.abc", L"TAMRIXRuntime1.2.3.-2147483648", true},
        {L"TAMRIXRuntime1.2.3.0", L"TAMRIXRuntime1.2.3.abc", false},
        {L"TAMRIXRuntime1.2.3.", L"TAMRIXRuntime1.2.3.abc", false},
        {L"TAMRIXRuntime1.2.3.2147483648", L"TAMRIXRuntime1.2.3.0", true},
        {L"TAMRIXRuntime1.2.3.2147483647", L"TAMRIXRuntime1.2.3.2147483648", false},
    };
    for (const Case& c : cases) {
        // The names are narrowed character by character for the message, which works because they
        // are plain ASCII.
        EXPECT_EQ(compareRuntimeKeysByBuild(c.first, c.second), c.less)
            << std::string(c.first, c.first + wcslen(c.first)) << " < "
            << std::string(c.second, c.second + wcslen(c.second));
    }
}

}  // namespace
