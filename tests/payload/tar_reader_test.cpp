// The tar reader on real GNU tar output and on hand-made streams that show one rule each.
#include "payload/tar_reader.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/system_error_text.h"
#include "core/unique_handles.h"
#include "support/file_io.h"
#include "support/held_file.h"
#include "support/process.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/tree_listing.h"

using namespace testing_support;

namespace {

using Tree = std::map<std::wstring, std::string>;

// Hands the names to untar as a pointer and a count, so the default empty list arrives as a count
// of 0, which the tests below use to select every entry. A stream that cannot be opened throws
// instead of returning 1, so a missing file is not mistaken for a refusal by the reader.
int untarFile(const std::wstring& streamPath, const std::wstring& dest, std::vector<const wchar_t*> names = {},
              TXLogger::Logger* logger = nullptr) {
    tamrix::UniqueStdioFile file(_wfopen(streamPath.c_str(), L"rb"));
    if (!file) throw std::runtime_error("cannot open the stream");
    return untar(file.get(), dest.c_str(), names.data(), static_cast<int>(names.size()), logger);
}

// A stream file beside the destination folder "out", both in a fresh temporary folder; the
// log of the last run lies beside them.
struct Extraction {
    // Must stay the first member: out and logPath are built from dir, and members are initialised
    // in the order of their declaration.
    TempDir dir;
    std::wstring out = dir / L"out";
    std::wstring logPath = dir / L"run.log";
    Extraction() { CreateDirectoryW(out.c_str(), nullptr); }
    // Writes stream.tar anew and unpacks it, into out when dest is empty. The logger lives only
    // for this call, so log() reads the file after the logger is gone. The result is untar's own:
    // the tests expect 0 for a stream read to its end and 1 for one that failed or was refused.
    int run(const std::string& stream, std::vector<const wchar_t*> names = {}, const std::wstring& dest = {}) {
        writeBytes(dir / L"stream.tar", stream);
        TXLogger::Logger logger(logPath);
        return untarFile(dir / L"stream.tar", dest.empty() ? out : dest, names, &logger);
    }
    std::map<std::wstring, std::string> written() const { return listTree(out); }
    // Everything in the temporary folder but the log and the stream, which must be unchanged.
    std::map<std::wstring, std::string> everything(const std::string& stream) const {
        // Lists the whole temporary folder and not just out, so a file written beside the
        // destination by a path such as "../up.txt" shows up in the comparison.
        Tree tree = listTree(dir.path());
        tree.erase(L"run.log");
        // Indexing the map gives an empty string for a missing stream.tar, so its loss fails the
        // check instead of throwing. Size and content are compared apart, and the content only as
        // true or false, to keep the raw bytes out of the failure message.
        EXPECT_EQ(tree[L"stream.tar"].size(), stream.size());
        EXPECT_TRUE(tree[L"stream.tar"] == stream);
        tree.erase(L"stream.tar");
        return tree;
    }
    std::string log() const { return readBytes(logPath); }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The fixtures are looked up beside the test program, so the current folder of the test run does
// not matter.
std::wstring fixture(const std::wstring& name) { return programBesideTests(L"payload_fixtures\\" + name); }

}  // namespace

TEST(TarReader, GnuTarStreamIsWrittenByteForByte) {
    Extraction x;
    ASSERT_EQ(untarFile(fixture(L"tree.tar"), x.out), 0);
    const auto expected = listTree(fixture(L"tree"));
    EXPECT_EQ(x.written(), expected);
    // The deep path is longer than a name field: GNU tar put its front into the prefix.
    bool deepFound = false;
    // Guards the fixture itself: if the deep file were missing from the expected tree and from the
    // output, the comparison above would still pass. A path of more than 100 characters cannot fit
    // the name field alone, so finding one proves that the prefix was used.
    for (const auto& [path, bytes] : expected)
        if (path.find(L"long_file_name.txt") != std::wstring::npos && path.size() > 100) deepFound = bytes == "in the prefix\n";
    EXPECT_TRUE(deepFound);
}

TEST(TarReader, OneEntryAndOneZeroBlockIsAWholeStream) {
    Extraction x;
    EXPECT_EQ(x.run(tarFile("a.txt", "hello") + tarEnd()), 0);
    EXPECT_EQ(x.written(), (std::map<std::wstring, std::string>{{L"a.txt", "hello"}}));
}

TEST(TarReader, StreamWithoutEndBlockWritesEveryEntryThenFails) {
    Extraction x;
    // The result 1 does not mean that nothing was written: entries are written as they are read,
    // and the missing end shows only after the last one. The 700 bytes take two blocks, 512 and
    // 188, so the padding of the second must be passed over and not land in the file.
    EXPECT_EQ(x.run(tarFile("a.txt", "A") + tarFile("b.txt", std::string(700, 'b'))), 1);
    EXPECT_EQ(x.written(), (std::map<std::wstring, std::string>{{L"a.txt", "A"}, {L"b.txt", std::string(700, 'b')}}));
}

TEST(TarReader, HeaderWithOneWrongByteFailsAndKeepsEarlierEntries) {
    Extraction x;
    std::string second = tarFile("b.txt", "B");
    // Byte 3 is the "x" of "b.txt"; flipping its lowest bit makes it "y". The sum over the header
    // then differs by one from the stored checksum, the smallest damage the sum can show. Without
    // the check an entry "b.tyt" would be written.
    second[3] ^= 0x01;
    EXPECT_EQ(x.run(tarFile("a.txt", "A") + second + tarEnd()), 1);
    EXPECT_EQ(x.written(), (std::map<std::wstring, std::string>{{L"a.txt", "A"}}));
}

TEST(TarReader, CutDataBlockFails) {
    Extraction x;
    const std::string stream = tarFile("a.txt", std::string(1000, 'a')) + tarEnd();
    // Keeps the 512-byte header and 700 of the 1000 data bytes: one full data block and 188 bytes
    // of the second. Only the result is checked, so the test says nothing about what remains of
    // a.txt.
    EXPECT_EQ(x.run(stream.substr(0, 512 + 700)), 1);
}

TEST(TarReader, MissingFoldersAreMadeForAFile) {
    Extraction x;
    // The stream has no folder entries, so docs and docs\guide can only come from the file's own
    // path.
    EXPECT_EQ(x.run(tarFile("docs/guide/readme.txt", "r") + tarEnd()), 0);
    EXPECT_EQ(readBytes(x.out + L"\\docs\\guide\\readme.txt"), "r");
}

TEST(TarReader, FolderEntriesAreMadeWhateverTheNames) {
    Extraction x;
    // The names filter files, not folders: "data/" matches nothing in the list and is still made,
    // while data/x.txt is left out.
    EXPECT_EQ(x.run(tarFolder("data/") + tarFile("data/x.txt", "x") + tarEnd(), {L"nothing-matches"}), 0);
    EXPECT_EQ(x.written(), (std::map<std::wstring, std::string>{{L"data\\", ""}}));
}

TEST(TarReader, SelectedFileNamedLikeAFolderLeavesOnlyTheFolder) {
    Extraction x;
    // Type '0' marks a regular file, but the trailing slash wins: the folder "old" is made, no
    // file is opened and the reading goes on to a normal end.
    EXPECT_EQ(x.run(tarHeader("old/", 0, '0') + tarEnd()), 0);
    EXPECT_EQ(x.written(), (std::map<std::wstring, std::string>{{L"old\\", ""}}));
}

TEST(TarReader, NamesSelectBySubstringOfTheWholeOutputPath) {
    // The filter is no test of the extension: "model.zqm.bak" matches in the middle, and
    // "a.zqm/readme" matches through its folder. Only "other.txt" has no ".zqm" anywhere in its
    // path.
    const std::string stream = tarFile("model.zqm", "1") + tarFile("model.zqm.bak", "2") + tarFile("a.zqm/readme", "3") +
                               tarFile("other.txt", "4") + tarEnd();
    Extraction x;
    EXPECT_EQ(x.run(stream, {L".zqm"}), 0);
    EXPECT_EQ(x.written(), (std::map<std::wstring, std::string>{
                               {L"model.zqm", "1"}, {L"model.zqm.bak", "2"}, {L"a.zqm\\", ""}, {L"a.zqm\\readme", "3"}}));

    // The destination is part of the path that is searched. With ".zqm" in the destination's own
    // name every entry matches, "other.txt" too, which gives four files and the folder a.zqm, five
    // items in all.
    const std::wstring zqmDest = x.dir / L"dest.zqm";
    CreateDirectoryW(zqmDest.c_str(), nullptr);
    EXPECT_EQ(x.run(stream, {L".zqm"}, zqmDest), 0);
    EXPECT_EQ(listTree(zqmDest).size(), 5u);
    EXPECT_EQ(readBytes(zqmDest + L"\\other.txt"), "4");
}

TEST(TarReader, Base256SizeOverFourGibibytesIsSeekedOver) {
    Extraction x;
    // The size field starts at byte 124 and is 12 bytes long: the marker 0x80, three zero bytes,
    // then the low 64 bits from byte 128, highest byte first. 2^32 sets the fifth byte from the
    // end to 1. A reader that kept only 32 bits would see size 0 and take the empty region after
    // the header for the end of the stream.
    const std::uint64_t size = 0x100000000ull;  // 0x80, 00 00 00, 00 00 00 01 00 00 00 00
    const std::string header = tarHeader("huge.bin", size, '0', "", true);
    ASSERT_EQ(static_cast<unsigned char>(header[124]), 0x80);
    // The length 8 is given because the expected bytes contain zeros, at which a plain string
    // literal would end.
    ASSERT_EQ(header.substr(128, 8), std::string("\0\0\0\1\0\0\0\0", 8));
    const std::string rest = tarFile("after.txt", "after") + tarEnd();

    // The data region is left as a hole: the file is sparse and needs no 4 GiB of disk.
    const std::wstring stream = x.dir / L"huge.tar";
    tamrix::UniqueFile file(CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.valid());
    DWORD written = 0;
    WriteFile(file.get(), header.data(), 512, &written, nullptr);
    LARGE_INTEGER position;
    // 4 GiB is a multiple of 512, so no padding follows the data and the next header starts at
    // exactly 512 + 4294967296 = 4294967808.
    position.QuadPart = static_cast<LONGLONG>(512 + size);
    SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN);
    WriteFile(file.get(), rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr);
    // The file was opened with share mode 0, so it must be closed before untarFile can open it for
    // reading.
    file.reset();

    // Only "after" is selected: huge.bin is not written, and after.txt is found only if the reader
    // moved over the full 4 GiB.
    EXPECT_EQ(untarFile(stream, x.out, {L"after"}), 0);
    EXPECT_EQ(x.written(), (std::map<std::wstring, std::string>{{L"after.txt", "after"}}));
}

TEST(TarReader, SizeNoSeekCanReachIsRefused) {
    Extraction x;
    // The size is 2^64 - 1. Rounded up to whole blocks in 64 bits it would wrap round to 0, and
    // the zero block behind the header would then pass for a normal end with result 0. The name is
    // not selected, so the refusal has to come from passing over the data, not from writing it.
    EXPECT_EQ(x.run(tarHeader("bogus", 0xFFFFFFFFFFFFFFFFull, '0', "", true) + tarEnd(), {L"nothing"}), 1);
}

TEST(TarReader, FullPrefixFieldIsTakenWhole) {
    Extraction x;
    // 155 characters fill the prefix field to its last byte and leave no terminating zero, so the
    // reader must stop at the field's width. "ok" and 510 zero bytes make up the single data
    // block.
    const std::string prefix(155, 'p');
    EXPECT_EQ(x.run(tarHeader("n.txt", 2, '0', prefix) + std::string("ok") + std::string(510, '\0') + tarEnd()), 0);
    EXPECT_EQ(readBytes(x.out + L"\\" + std::wstring(155, L'p') + L"\\n.txt"), "ok");
}

TEST(TarReader, DestinationThatLeavesNoRoomIsRefusedWhateverTheEntries) {
    // The entry with a full prefix field comes second: behind a destination of 867 to 1022
    // characters, its output path with its terminator is longer than 1024 characters.
    const std::string stream = tarFile("o", "1") + tarHeader("n.txt", 2, '0', std::string(155, 'p')) + "ok" +
                               std::string(510, '\0') + tarEnd();
    // One destination length with one list of names. At 253 the first entry fits, but the second
    // needs 253 + 1 + 155 + 1 + 5 = 415 characters: the run fails when it is selected and succeeds
    // when it is not. From 254 on even a one-character name makes 256, so the destination is
    // refused before anything is written, whatever the names.
    struct Case {
        std::size_t length;
        std::vector<const wchar_t*> names;
        int result;
        Tree written;
    };
    // 253 characters, a backslash and "o" make 255: the one output path that still fits.
    const std::vector<Case> cases = {
        {253, {}, 1, {{L"o", "1"}}}, {253, {L"nothing-matches"}, 0, {}},
        {254, {}, 1, {}},            {254, {L"nothing-matches"}, 1, {}},
        {255, {}, 1, {}},            {256, {L"nothing-matches"}, 1, {}},
        {900, {}, 1, {}},            {900, {L"nothing-matches"}, 1, {}},
        {1023, {}, 1, {}},           {1023, {L"nothing-matches"}, 1, {}},
    };
    for (const Case& c : cases) {
        // A new temporary folder for each case, so no long folder or file of one case is seen by
        // the next.
        Extraction x;
        const std::wstring dest = makeFolderOfLength(x.dir.path(), c.length);
        ASSERT_TRUE(isFolder(dest)) << c.length;
        const std::wstring logPath = x.dir / L"run.log";
        int result = -1;
        {
            // The inner block ends the logger before the log is read below.
            TXLogger::Logger logger(logPath);
            writeBytes(x.dir / L"stream.tar", stream);
            result = untarFile(x.dir / L"stream.tar", dest, c.names, &logger);
        }
        EXPECT_EQ(result, c.result) << c.length << " " << c.names.size();
        EXPECT_EQ(listTree(dest), c.written) << c.length << " " << c.names.size();
        const std::string log = readBytes(logPath);
        const bool refusalLogged = log.find(" leaves no room for an entry within 255 characters.") != std::string::npos;
        // Ties the log line to the length alone: at 253 an entry may be refused, but the
        // destination is not.
        EXPECT_EQ(refusalLogged, c.length >= 254) << log;
    }
}

TEST(TarReader, EntriesThatDoNotFitArePassedOverUnlessTheyWouldBeWritten) {
    const std::string prefix(155, 'p');
    const std::string name(95, 'n');
    // Prefix, slash and name make 155 + 1 + 95 = 251 characters, so with the destination in front
    // the path is over 255. The file and the link use the same prefix, and the link's extra "l"
    // tells it apart in the log.
    const std::string longFolder = tarHeader(name + "/", 0, '5', prefix);
    const std::string longFile = tarHeader(name, 4, '0', prefix) + "long" + std::string(508, '\0');
    const std::string longLink = tarHeader(name + "l", 0, '2', prefix);
    const std::string stream = longFolder + longFile + longLink + tarFile("version.info", "v") + tarEnd();
    const std::string entry = prefix + "/" + name;

    Extraction x;
    const std::wstring logPath = x.dir / L"run.log";
    {
        // One logger covers both runs, so the log read afterwards holds the lines of the two
        // together.
        TXLogger::Logger logger(logPath);
        writeBytes(x.dir / L"stream.tar", stream);
        // Not selected: the folder, the file and the link are passed over, the small file written.
        EXPECT_EQ(untarFile(x.dir / L"stream.tar", x.out, {L"version.info"}, &logger), 0);
        EXPECT_EQ(x.written(), (Tree{{L"version.info", "v"}}));
        // Selected, the long file would be written under a path that does not fit: refused, not cut.
        EXPECT_EQ(untarFile(x.dir / L"stream.tar", x.out, {}, &logger), 1);
        EXPECT_EQ(x.written(), (Tree{{L"version.info", "v"}}));
    }
    const std::string log = readBytes(logPath);
    // The length counts the destination, one backslash and the entry. The folder is logged without
    // its trailing slash, so the folder and the file share this text and differ only in how the
    // line begins.
    const std::string tooLong = ": its output path of " + std::to_string(x.out.size() + 1 + entry.size()) +
                                " characters is longer than 255.";
    const std::string skipped = "Skipping folder entry " + entry + tooLong;
    const std::string refused = "Cannot extract entry " + entry + tooLong;
    EXPECT_NE(log.find(skipped), std::string::npos) << log;
    EXPECT_NE(log.find(refused), std::string::npos) << log;
    // The first and the last match are at the same place, so the line stands once in the log of
    // two runs.
    EXPECT_EQ(log.find(refused), log.rfind(refused)) << "only the selected run refuses it";
    EXPECT_EQ(log.find("Cannot extract entry " + entry + "l"), std::string::npos) << "a link is never written";
}

TEST(TarReader, FolderWhoseOutputPathHas255CharactersIsMadeAndOneMoreIsPassedOver) {
    Extraction x;
    const std::wstring dest = makeFolderOfLength(x.dir.path(), 250);
    ASSERT_TRUE(isFolder(dest));
    EXPECT_EQ(x.run(tarFolder("abcd/") + tarFolder("abcde/") + tarEnd(), {}, dest), 0);
    EXPECT_EQ(listTree(dest), (Tree{{L"abcd\\", ""}}));
    EXPECT_TRUE(contains(x.log(), "Skipping folder entry abcde: its output path of 256 characters is longer than 255."))
        << x.log();
}

TEST(TarReader, SelectedFileThatCannotBeCreatedEndsTheReadingWithTheSystemsText) {
    // b.txt after the failing entry shows where the reading stopped.
    struct Case {
        const char* what;
        std::string stream;
        std::string entry;
        DWORD error;
        bool missingDestination = false;
        bool held = false;
    };
    const std::string after = tarFile("b.txt", "b") + tarEnd();
    const std::vector<Case> cases = {
        {"missing destination", tarFile("a.txt", "a") + after, "a.txt", ERROR_PATH_NOT_FOUND, true},
        {"a folder in its place", tarFolder("a.txt/") + tarFile("a.txt", "a") + after, "a.txt", ERROR_ACCESS_DENIED},
        {"a file in place of its folder", tarFile("f", "f") + tarFile("f/a.txt", "a") + after, "f/a.txt",
         ERROR_PATH_NOT_FOUND},
        {"held open by another process", tarFile("a.txt", "new") + after, "a.txt", ERROR_SHARING_VIOLATION, false, true},
    };
    for (const Case& c : cases) {
        Extraction x;
        const std::wstring dest = c.missingDestination ? x.dir / L"missing" : x.out;
        if (c.held) writeBytes(x.out + L"\\a.txt", "old");
        const Tree before = x.written();
        std::optional<HeldFile> holder;
        if (c.held) ASSERT_TRUE(holder.emplace(x.out + L"\\a.txt").held());

        // Not selected, the entry is skipped.
        EXPECT_EQ(x.run(c.stream, {L"nothing-matches"}, dest), 0) << c.what;
        EXPECT_FALSE(contains(x.log(), "Cannot create file")) << c.what << x.log();

        EXPECT_EQ(x.run(c.stream, {}, dest), 1) << c.what;
        const std::string logged = "Cannot create file " + c.entry + ": " + narrow(systemErrorText(c.error));
        EXPECT_TRUE(contains(x.log(), logged)) << c.what << "\n" << x.log();
        holder.reset();
        Tree expected = before;
        if (c.stream.starts_with(tarFile("f", "f"))) expected[L"f"] = "f";
        if (c.stream.starts_with(tarFolder("a.txt/"))) expected[L"a.txt\\"] = "";
        EXPECT_EQ(x.written(), expected) << c.what;
        EXPECT_FALSE(exists(dest + L"\\b.txt")) << c.what;
    }
}

TEST(TarReader, FolderEntryThatIsNotThereAsAFolderEndsTheReadingWithTheSystemsText) {
    // readme.txt after the folder entry shows where the reading stopped.
    struct Case {
        const char* what;
        std::string stream;       // the entries before readme.txt
        std::string entry;        // the folder as the log names it
        DWORD error;              // 0: the folder is made, or is there already
        bool failsUnselected;     // folder entries are made whatever the names select
        std::wstring inPlace;     // made in the destination first: a file, or a folder ending in "\"
        std::wstring dest = {};   // another destination than "out"
    };
    const DWORD refusedHere = CreateDirectoryW(L"Z:\\proc\\tamrix_refused", nullptr) ? 0 : GetLastError();
    ASSERT_NE(refusedHere, 0u);
    // 155 bytes that are no UTF-8, one letter each: 310 bytes of UTF-8 for the host's file
    // system, which takes a name of at most 255.
    const std::string latin(155, '\xE9');
    const DWORD tooLongHere = CreateDirectoryW((TempDir().path() + L"\\" + std::wstring(155, L'\u00E9')).c_str(), nullptr)
                                  ? 0
                                  : GetLastError();
    ASSERT_NE(tooLongHere, 0u);
    const std::vector<Case> cases = {
        {"a file in place of the folder", tarFolder("./plugins/"), "./plugins", ERROR_ALREADY_EXISTS, true, L"plugins"},
        {"a file in place of the older form's folder", tarHeader("f/", 0, '0'), "f", ERROR_ALREADY_EXISTS, false, L"f"},
        {"an earlier entry's file in its place", tarFile("p", "p") + tarFolder("p/"), "p", ERROR_ALREADY_EXISTS, false, L""},
        {"a file in place of its parent", tarFolder("f/sub/"), "f/sub", ERROR_PATH_NOT_FOUND, true, L"f"},
        // Wine runs as root: procfs refuses new folders even then (the error its own, not access denied).
        {"a place where the system makes no folder", tarFolder("tamrix_refused/"), "tamrix_refused", refusedHere, true, L"",
         L"Z:\\proc"},
        {"a name the host cannot keep", tarHeader("", 0, '5', latin), narrow(std::wstring(155, L'\u00E9')), tooLongHere,
         true, L""},
        {"a folder there already", tarFolder("./plugins/"), "", 0, false, L"plugins\\"},
        {"the older form over a folder there already", tarHeader("old/", 0, '0'), "", 0, false, L"old\\"},
    };
    for (const Case& c : cases) {
        const std::string stream = c.stream + tarFile("./readme.txt", "r") + tarEnd();
        const std::string logged = "Cannot create folder " + c.entry + ": " + narrow(systemErrorText(c.error));
        for (const bool selected : {false, true}) {
            const std::string label = std::string(c.what) + (selected ? ", selected" : ", nothing selected");
            Extraction x;
            const std::wstring dest = c.dest.empty() ? x.out : c.dest;
            if (c.inPlace.ends_with(L"\\")) {
                ASSERT_TRUE(CreateDirectoryW((x.out + L"\\" + c.inPlace).c_str(), nullptr)) << label;
            } else if (!c.inPlace.empty()) {
                writeBytes(x.out + L"\\" + c.inPlace, "in place");
            }
            const Tree before = x.written();
            const bool fails = selected ? c.error != 0 : c.failsUnselected;

            EXPECT_EQ(x.run(stream, selected ? std::vector<const wchar_t*>{} : std::vector{L"nothing-matches"}, dest),
                      fails ? 1 : 0)
                << label;
            EXPECT_EQ(contains(x.log(), "Cannot create folder"), fails) << label << "\n" << x.log();
            if (fails) {
                EXPECT_TRUE(contains(x.log(), logged)) << label << "\n" << x.log();
            }
            if (!c.dest.empty()) continue;
            Tree expected = before;
            if (selected && c.stream.starts_with(tarFile("p", "p"))) expected[L"p"] = "p";
            if (!selected && c.stream.starts_with(tarFile("p", "p"))) expected[L"p\\"] = "";
            if (selected && !fails) expected[L"readme.txt"] = "r";
            EXPECT_EQ(x.written(), expected) << label;
        }
    }
}

TEST(TarReader, EmptyAndDotComponentsMakeTheMissingParentsOfFoldersAndFiles) {
    // No entry makes a parent first: the retry of the folder maker meets the "//" and "/./".
    struct Case {
        std::string stream;
        Tree written;
    };
    const std::vector<Case> cases = {
        {tarFolder("./q//sub/"), {{L"q\\", ""}, {L"q\\sub\\", ""}}},
        {tarFolder("r/./sub/"), {{L"r\\", ""}, {L"r\\sub\\", ""}}},
        {tarFolder("./e//f/.//g/"), {{L"e\\", ""}, {L"e\\f\\", ""}, {L"e\\f\\g\\", ""}}},
        {tarHeader("m//n/", 0, '0'), {{L"m\\", ""}, {L"m\\n\\", ""}}},
        {tarFile("a//b.txt", "b"), {{L"a\\", ""}, {L"a\\b.txt", "b"}}},
        {tarFile("./c/./d.txt", "d"), {{L"c\\", ""}, {L"c\\d.txt", "d"}}},
        {tarFile("h//i/./j//k.txt", "k"), {{L"h\\", ""}, {L"h\\i\\", ""}, {L"h\\i\\j\\", ""}, {L"h\\i\\j\\k.txt", "k"}}},
    };
    for (const Case& c : cases) {
        Extraction x;
        const std::string entry = c.stream.substr(0, c.stream.find('\0'));
        EXPECT_EQ(x.run(c.stream + tarEnd()), 0) << entry << "\n" << x.log();
        EXPECT_EQ(x.written(), c.written) << entry;
    }
}

TEST(TarReader, LinksAndDevicesLeaveNothing) {
    Extraction x;
    std::string stream;
    // Types 1 and 2 are hard and symbolic links, 3 and 4 character and block devices, 6 a FIFO.
    // Type 5 is left out because it is a folder, which is made.
    for (char type : {'1', '2', '3', '4', '6'}) stream += tarHeader(std::string("entry") + type, 0, type);
    // A link entry with data: its blocks are passed over and the next header is found.
    stream += tarHeader("hard", 600, '1') + std::string(1024, 'x');
    // The 600 bytes of the link take two blocks, hence the 1024 bytes above. If links were taken
    // to have no data, the first block of "x" would be read as a header and fail its checksum.
    stream += tarFile("after.txt", "z") + tarEnd();
    EXPECT_EQ(x.run(stream), 0);
    EXPECT_EQ(x.written(), (std::map<std::wstring, std::string>{{L"after.txt", "z"}}));
}

TEST(TarReader, EntryPathsThatLeaveTheDestinationOrThatWindowsWouldChangeAreRefused) {
    enum Refused {
        always,         // whatever the entry's type and the names: the path leaves the destination
        whenCreated,    // a folder entry, or a regular file when selected: Windows would change the name
        never,          // a link is never created, so its name does not matter
    };
    // Holds the raw fields of one header and when it must be refused. The field logged is needed
    // where the log shows other text than the header holds: the single byte B2 appears as the
    // UTF-8 pair C2 B2, and control characters appear as \xNN.
    struct Case {
        std::string name;
        std::string prefix;
        char type;
        Refused refused;
        std::string logged = {};  // the entry as the log names it, when not prefix/name
    };
    const std::vector<Case> cases = {
        {"/abs.txt", "", '0', always},        {"\\abs.txt", "", '0', always},       {"C:drive.txt", "", '0', always},
        {"a.txt:stream", "", '0', always},    {"dir\\file.txt", "", '0', always},   {"../up.txt", "", '0', always},
        {"a/../../up.txt", "", '0', always},  {"a/..", "", '5', always},            {"up.txt", "..", '0', always},
        {"x.txt", "/abs", '0', always},       {"../evil/", "", '5', always},        {"ok/../../x", "", '2', always},
        // Reserved device names, in any case and with any extension.
        {"devs/CON", "", '0', whenCreated},   {"prn", "", '0', whenCreated},        {"Aux.txt", "", '0', whenCreated},
        {"nul.tar.gz", "", '0', whenCreated}, {"COM1", "", '0', whenCreated},       {"lpt9.log", "", '0', whenCreated},
        {"COM\xC2\xB9", "", '0', whenCreated}, {"lpt\xC2\xB3.txt", "", '0', whenCreated},
        {"COM\xB2", "", '0', whenCreated, "COM\xC2\xB2"},  // one byte, read as Latin-1
        {"CONIN$", "", '0', whenCreated},     {"conout$.log", "", '0', whenCreated}, {"CON .txt", "", '0', whenCreated},
        {"file.txt", "aux", '0', whenCreated}, {"CON/", "", '5', whenCreated},     {"sub/LPT2/", "", '5', whenCreated},
        {"CON", "", '2', never},
        // Characters Windows refuses or reads as wildcards.
        {"bad/a?b.txt", "", '0', whenCreated}, {"a<b", "", '0', whenCreated},       {"a>b", "", '0', whenCreated},
        {"a\"b", "", '0', whenCreated},       {"a|b", "", '0', whenCreated},       {"a*b", "", '0', whenCreated},
        {"what?/", "", '5', whenCreated},     {"a*b", "", '1', never},
        // Control characters, written in the log as \xNN.
        {"bad\x01name", "", '0', whenCreated, "bad\\x01name"}, {"tab\tname", "", '0', whenCreated, "tab\\x09name"},
        {"line\nbreak/", "", '5', whenCreated, "line\\x0Abreak/"},
        // A trailing dot or blank that Windows drops.
        {"trail/x.", "", '0', whenCreated},   {"trail/y ", "", '0', whenCreated},   {"dir./file.txt", "", '0', whenCreated},
        {"dir /f", "", '0', whenCreated},     {"x./", "", '5', whenCreated},        {"z.txt", "p ", '0', whenCreated},
    };
    // Selects the two neighbours of the entry under test and not the entry itself, so the second
    // run shows what is checked without selection.
    const std::vector<const wchar_t*> others = {L"first.txt", L"last.txt"};
    for (const Case& c : cases) {
        const std::string label = c.prefix + "|" + c.name + "|" + c.type;
        Extraction x;
        // The refused entry comes second: the first one shows where the reading stopped.
        const std::string data = c.type == '0' ? std::string("evil") + std::string(508, '\0') : std::string();
        const std::string stream = tarFile("first.txt", "1") + tarHeader(c.name, c.type == '0' ? 4u : 0u, c.type, c.prefix) +
                                   data + tarFile("last.txt", "3") + tarEnd();
        // No parent folders of the refused entry appear here: for "devs/CON" or "trail/x." the
        // refusal must come before "devs" or "trail" is made.
        const Tree stopped = {{L"out\\", ""}, {L"out\\first.txt", "1"}};
        const Tree whole = {{L"out\\", ""}, {L"out\\first.txt", "1"}, {L"out\\last.txt", "3"}};
        const std::string refusal =
            "Cannot extract entry " + (c.logged.empty() ? (c.prefix.empty() ? "" : c.prefix + "/") + c.name : c.logged) + ": ";

        // Every entry selected.
        EXPECT_EQ(x.run(stream), c.refused == never ? 0 : 1) << label;
        EXPECT_EQ(x.everything(stream), c.refused == never ? whole : stopped) << label;
        EXPECT_EQ(contains(x.log(), refusal), c.refused != never) << label << "\n" << x.log();

        // The entry not selected: only a path that leaves the destination, or a folder, still refuses.
        const bool refusedUnselected = c.refused == always || (c.refused == whenCreated && c.type == '5');
        // Empties the destination, so that first.txt and last.txt must come from the second run.
        removeTree(x.out);
        CreateDirectoryW(x.out.c_str(), nullptr);
        EXPECT_EQ(x.run(stream, others), refusedUnselected ? 1 : 0) << label;
        EXPECT_EQ(x.everything(stream), refusedUnselected ? stopped : whole) << label;
        // Counts on each logger starting its file anew: a refusal left from the first run would
        // make this fail for the files that are no longer selected.
        EXPECT_EQ(contains(x.log(), refusal), refusedUnselected) << label << "\n" << x.log();
    }
}

TEST(TarReader, DotComponentsAndNamesNearTheRefusedOnesStayValid) {
    Extraction x;
    // Components that are "." or empty are dropped, so "./a/./b.txt" and "a//e.txt" end up in the
    // same folder a. The two dots in "c..d.txt" are not a component of their own, COM10, CONSOLE
    // and aux_file only begin like device names, and a leading blank is kept where a trailing one
    // is refused.
    EXPECT_EQ(x.run(tarFolder("./") + tarFolder("./a/") + tarFile("./a/./b.txt", "b") + tarFile("c..d.txt", "c") +
                    tarFile("a//e.txt", "e") + tarFile("COM10.txt", "1") + tarFile("CONSOLE", "2") +
                    tarFile("aux_file", "3") + tarFile(" lead", "4") + tarFile(".hidden", "5") + tarEnd()),
              0);
    EXPECT_EQ(x.written(), (Tree{{L"a\\", ""},
                                 {L"a\\b.txt", "b"},
                                 {L"a\\e.txt", "e"},
                                 {L"c..d.txt", "c"},
                                 {L"COM10.txt", "1"},
                                 {L"CONSOLE", "2"},
                                 {L"aux_file", "3"},
                                 {L" lead", "4"},
                                 {L".hidden", "5"}}));
}

TEST(TarReader, ShortWriteEndsTheReading) {
    // Wine opens the Unix device behind this path; every write to it fails with ENOSPC.
    Extraction x;
    // Drive Z: is Wine's usual mapping of the Unix root. The probe makes the test stop here with
    // errno where the device cannot be opened, instead of failing later with a puzzling log.
    tamrix::UniqueStdioFile probe(_wfopen(L"Z:\\dev\\full", L"wb"));
    ASSERT_TRUE(probe.valid()) << errno;
    probe.reset();
    // Less than the stream's buffer: the failure only shows when the buffer is flushed.
    const std::string logged = "Cannot write file full: " + narrow(systemErrorText(ERROR_DISK_FULL));
    EXPECT_EQ(x.run(tarFile("full", std::string(3000, 'f')) + tarEnd(), {L"full"}, L"Z:\\dev"), 1);
    EXPECT_TRUE(contains(x.log(), logged)) << x.log();
    // 20000 bytes take 40 blocks, so a stream buffer of the usual size fills up while data is
    // still being copied and the error can show before the last flush. Both ways must end with the
    // same result and text.
    EXPECT_EQ(x.run(tarFile("full", std::string(20000, 'f')) + tarEnd(), {L"full"}, L"Z:\\dev"), 1);
    EXPECT_TRUE(contains(x.log(), logged)) << x.log();
}

TEST(TarReader, NamesAreUtf8WhenWellFormedAndOneCharacterPerByteOtherwise) {
    // A field that is not well-formed UTF-8 is read one byte to one character. C3 A9 is one "é",
    // while a lone E9 before "." is no sequence and becomes U+00E9 by its value. C0 AF must not
    // turn into the slash it encodes, which would add a path component. In the last case 99
    // letters and C3 fill the 100-byte name field, so the lead byte has nothing to follow it.
    struct Case {
        const char* what;
        std::string prefix;
        std::string name;
        std::wstring path;
    };
    const std::vector<Case> cases = {
        {"UTF-8 name", "", "caf\xC3\xA9.txt", L"caf\u00E9.txt"},
        {"Latin-1 name", "", "caf\xE9.txt", L"caf\u00E9.txt"},
        {"UTF-8 prefix and name", "d\xC3\xBCr", "\xE2\x82\xAC.txt", L"d\u00FCr\\\u20AC.txt"},
        {"above U+FFFF", "", "\xF0\x9F\x98\x80.txt", L"\U0001F600.txt"},
        {"overlong slash stays two bytes", "", "\xC0\xAF.txt", L"\u00C0\u00AF.txt"},
        {"encoded surrogate", "", "\xED\xA0\x80.txt", L"\u00ED\u00A0\u0080.txt"},
        {"each field on its own", "gr\xC3\xBC\xC3\x9F", "caf\xE9", L"gr\u00FC\u00DF\\caf\u00E9"},
        {"sequence cut by the field's end", "", std::string(99, 'x') + "\xC3", std::wstring(99, L'x') + L"\u00C3"},
    };
    for (const Case& c : cases) {
        Extraction x;
        EXPECT_EQ(x.run(tarHeader(c.name, 1, '0', c.prefix) + "e" + std::string(511, '\0') + tarEnd()), 0) << c.what;
        const Tree written = x.written();
        ASSERT_FALSE(written.empty()) << c.what;
        // A prefix adds a folder to the tree, but its key is the beginning of the file's key and
        // sorts before it, so the last item is the file.
        EXPECT_EQ(written.rbegin()->first, c.path) << c.what;
        EXPECT_EQ(written.rbegin()->second, "e") << c.what;
    }
}

TEST(TarReader, DecodedNameSelectsItsEntry) {
    Extraction x;
    const std::string stream = tarFile("Pl\xC3\xBCgins.zip", "p") + tarFile("other.zip", "o") + tarEnd();
    // The names are compared with the decoded path: the bytes C3 BC in the header match the one
    // character U+00FC in the list.
    EXPECT_EQ(x.run(stream, {L"Pl\u00FCgins.zip"}), 0);
    EXPECT_EQ(x.written(), (Tree{{L"Pl\u00FCgins.zip", "p"}}));
}
