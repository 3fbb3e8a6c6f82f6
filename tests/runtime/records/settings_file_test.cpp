// The one-time rewrite of the runtime's settings file, on real files, byte for byte.
#include "runtime/records/settings_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/unique_handles.h"
#include "support/file_io.h"
#include "support/runtime_test_env.h"

using testing_support::exists;
using testing_support::makeFolders;
using testing_support::readBytes;
using testing_support::writeBytes;

namespace {

// The tail that a rewrite puts after the kept lines, closed by an empty line.
constexpr char added[] = "-Xverify:none\r\n-Dtx.javasecurity=off\r\n\r\n";

// The names are copied into strings because the caller's buffers may be gone by the time a test
// looks at them. Of the backup name only its presence is kept.
struct ReplaceFileCall {
    std::wstring replaced;
    std::wstring replacement;
    bool withBackup;
    DWORD flags;
};

// Puts a recorder in this program's import slot of ReplaceFileW for its lifetime; the recorder
// passes every call on to the system.
class ReplaceFileSpy {
public:
    // The slot's content is saved before it is overwritten, since the recorder forwards through
    // it. If the constructor throws, the destructor does not run, so a null slot is never written.
    // Only one spy may exist at a time: a second would save the recorder itself as the original,
    // and the recorder would then call itself without end.
    ReplaceFileSpy() : slot(importSlot("ReplaceFileW")) {
        calls.clear();
        if (!slot) throw std::runtime_error("no import of ReplaceFileW");
        original = reinterpret_cast<Function>(*slot);
        write(reinterpret_cast<void*>(&record));
    }
    ~ReplaceFileSpy() { write(reinterpret_cast<void*>(original)); }
    // A copy would restore the slot at its own end while the first spy is still meant to record.
    ReplaceFileSpy(const ReplaceFileSpy&) = delete;
    ReplaceFileSpy& operator=(const ReplaceFileSpy&) = delete;

    // Static because the import slot takes a plain function address, which carries no object. The
    // list outlives the spy until the next one clears it.
    static inline std::vector<ReplaceFileCall> calls;

private:
    using Function = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID);

    // The signature and calling convention have to match ReplaceFileW exactly, as callers jump
    // here through its slot.
    static BOOL WINAPI record(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                              LPVOID reserved) {
        // Recorded before the call is passed on, so a replacement that fails is counted too.
        calls.push_back({replaced, replacement, backup != nullptr, flags});
        return original(replaced, replacement, backup, flags, exclude, reserved);
    }

    static void** importSlot(const char* name) {
        // A null name gives the base of the running program. Only its own import table is
        // searched, so calls made from other modules are not recorded.
        BYTE* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        // The offsets in the headers are relative to the base, and a descriptor with a zero Name
        // ends the table.
        for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); module->Name;
             ++module) {
            // Two parallel arrays: the first still holds the imported names, while the loader has
            // put the function addresses into the second. The same index in both belongs to one
            // function.
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                // An import by ordinal has no name, and its value must not be followed as an
                // offset.
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
                    return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
        return nullptr;
    }

    void write(void* target) const {
        DWORD protection = 0;
        // The import table may lie in read-only memory, so the page is made writable for the one
        // store and then gets its old protection back.
        VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
        *slot = target;
        VirtualProtect(slot, sizeof(void*), protection, &protection);
    }

    static inline Function original = nullptr;
    void** slot;
};

class SettingsFileTest : public ::testing::Test {
protected:
    SettingsFileTest()
        : root(env.info.runtimeRoot), ini(root + L"\\bin\\win64\\tamrix.ini"), tmp(ini + L".tmp") {
        makeFolders(root + L"\\bin\\win64");
    }
    // The file after one rewrite, with no ".tmp" left beside it.
    std::string rewrite(const std::string& before) {
        writeBytes(ini, before);
        return rewriteAgain();
    }
    // Runs the update on the file as it stands. EXPECT is used because ASSERT returns without a
    // value and does not compile in a function that returns a string.
    std::string rewriteAgain() {
        updateSettingsFile(root, env.logger);
        EXPECT_FALSE(exists(tmp));
        return readBytes(ini);
    }
    int updatedLines() const {
        int count = 0;
        // The comparison adds 1 for a line that equals the message exactly and 0 otherwise.
        for (const std::string& line : env.logMessages()) count += line == "Updated ini file.";
        return count;
    }

    // The order of these members matters: root is initialised from env, ini from root and tmp from
    // ini.
    testing_support::RuntimeTestEnv env;
    std::wstring root;
    std::wstring ini;
    std::wstring tmp;
};

TEST_F(SettingsFileTest, SecurityOptionsAndEmptyLinesGoAndTheMarkerComesFirst) {
    EXPECT_EQ(rewrite("-Xmx2g\n\n-Djava.security.manager=allow\n-Dtx.javasecurity=on\n-Dtx.render=gl\n"),
              std::string("# Runtime Updated\r\n-Xmx2g\r\n-Dtx.render=gl\r\n") + added);
    EXPECT_EQ(updatedLines(), 1);
}

TEST_F(SettingsFileTest, EdgeCases) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // Options are matched by prefix from the line's first character, so managerX goes while the
    // indented policy line stays. The added options are not checked against those present, so
    // -Xverify:none can stand twice. A last line without an ending gets CR LF.
    const Case cases[] = {
        {"policy prefix dropped, indented one kept",
         "-Djava.security.policyfile=x\r\n -Djava.security.policy=y\r\n-Djava.security.managerX\r\n",
         std::string("# Runtime Updated\r\n -Djava.security.policy=y\r\n") + added},
        {"an option already there stays", "-Xverify:none\r\n",
         std::string("# Runtime Updated\r\n-Xverify:none\r\n") + added},
        {"marker in another case is an ordinary line", "# runtime updated\r\n-Xmx1g",
         std::string("# Runtime Updated\r\n# runtime updated\r\n-Xmx1g\r\n") + added},
        {"marker with a trailing blank is an ordinary line", "# Runtime Updated \n",
         std::string("# Runtime Updated\r\n# Runtime Updated \r\n") + added},
        {"byte-order mark is part of the first line", "\xEF\xBB\xBF# Runtime Updated\r\n-Xmx1g\r\n",
         std::string("# Runtime Updated\r\n\xEF\xBB\xBF# Runtime Updated\r\n-Xmx1g\r\n") + added},
        {"high bytes, a lone CR and a 0x1A byte pass through", "-Dpath=C:\\\xE9\x80\xFF\r\n-Da=1\rb\r\n-Db=\x1A\r\n-Dc=2",
         std::string("# Runtime Updated\r\n-Dpath=C:\\\xE9\x80\xFF\r\n-Da=1\rb\r\n-Db=\x1A\r\n-Dc=2\r\n") + added},
        {"marker further down is an ordinary line", "-Xmx1g\n# Runtime Updated\n",
         std::string("# Runtime Updated\r\n-Xmx1g\r\n# Runtime Updated\r\n") + added},
    };
    for (const Case& c : cases) EXPECT_EQ(rewrite(c.before), c.after) << c.what;
}

TEST_F(SettingsFileTest, AMarkedFileIsLeftAsItIs) {
    // The LF endings, the security option and the empty line would each change in a rewrite, so
    // equal bytes show that there was none.
    const std::string marked = "# Runtime Updated\n-Djava.security.manager\n\n";
    // The stale temporary file has to disappear even though the marked file needs no rewrite;
    // rewriteAgain checks that.
    writeBytes(tmp, "left by an earlier run");
    EXPECT_EQ(rewrite(marked), marked);
    EXPECT_EQ(rewrite("# Runtime Updated"), "# Runtime Updated");
    EXPECT_EQ(updatedLines(), 0);
}

TEST_F(SettingsFileTest, AnEmptyFileGetsNoMarkerUntilItsNextRewrite) {
    EXPECT_EQ(rewrite(""), added);
    // The first run left no marker, so this one rewrites again: it puts the marker on top, keeps
    // -Xverify:none, drops the javasecurity line and the empty line, and adds the tail once more.
    // The third run finds the marker and changes nothing, which makes two updates.
    EXPECT_EQ(rewriteAgain(), std::string("# Runtime Updated\r\n-Xverify:none\r\n") + added);
    EXPECT_EQ(rewriteAgain(), std::string("# Runtime Updated\r\n-Xverify:none\r\n") + added);
    EXPECT_EQ(updatedLines(), 2);
}

TEST_F(SettingsFileTest, WithoutASettingsFileNothingHappens) {
    // The constructor made the folder, so only the file itself is missing here.
    updateSettingsFile(root, env.logger);
    EXPECT_FALSE(exists(ini));
    EXPECT_FALSE(exists(tmp));
    EXPECT_TRUE(env.logMessages().empty());
}

TEST_F(SettingsFileTest, TheNewContentReplacesTheFileThroughReplaceFileW) {
    const ReplaceFileSpy spy;
    writeBytes(ini, "-Xmx1g\n");
    EXPECT_EQ(rewriteAgain(), std::string("# Runtime Updated\r\n-Xmx1g\r\n") + added);
    // ASSERT stops the test here, because front() on an empty list is undefined.
    ASSERT_EQ(ReplaceFileSpy::calls.size(), 1u);
    const ReplaceFileCall& call = ReplaceFileSpy::calls.front();
    EXPECT_EQ(call.replaced, ini);
    EXPECT_EQ(call.replacement, tmp);
    EXPECT_FALSE(call.withBackup);
    EXPECT_EQ(call.flags, 0u);

    rewriteAgain();
    EXPECT_EQ(ReplaceFileSpy::calls.size(), 1u) << "a marked file is not replaced";
}

TEST_F(SettingsFileTest, AReplacementThatWindowsRefusesLeavesTheFileAndIsNotLoggedAsDone) {
    writeBytes(ini, "-Xmx1g\n");
    // Another process reading the file without allowing its deletion.
    tamrix::UniqueFile reader(CreateFileW(ini.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    // Without this open handle the replacement would succeed and the checks below would test
    // nothing.
    ASSERT_TRUE(reader.valid());
    updateSettingsFile(root, env.logger);
    // The handle has to stay open until the update has run, and is released before the file is
    // read back.
    reader.reset();
    EXPECT_EQ(readBytes(ini), "-Xmx1g\n");
    EXPECT_FALSE(exists(tmp));
    EXPECT_EQ(updatedLines(), 0);
    bool told = false;
    for (const std::string& line : env.logMessages()) told |= line.rfind("Could not update ini file ", 0) == 0;
    EXPECT_TRUE(told);
}

}  // namespace
