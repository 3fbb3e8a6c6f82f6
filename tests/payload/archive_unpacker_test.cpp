// The archive unpacker on real archives made by the host's tar and xz: what the decoder
// accepts and refuses, the log lines, the temporary ".tar" and the reopen attempts.
#include "payload/archive_unpacker.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/logger.h"
#include "core/system_error_text.h"
#include "core/unique_handles.h"
#include "core/window_holder.h"
#include "payload/xz_decompressor.h"
#include "support/file_io.h"
#include "support/held_file.h"
#include "support/process.h"
#include "support/reported_error.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/tree_listing.h"

using namespace testing_support;

namespace {

std::wstring fixtures() { return programBesideTests(L"payload_fixtures"); }


// The log's lines after the "Program started at" line, without their time stamps.
std::vector<std::string> logMessages(const std::wstring& path) {
    std::ifstream in(path.c_str());
    std::vector<std::string> lines;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) lines.push_back(line.size() > 9 ? line.substr(9) : line);
    return lines;
}

struct Unpack {
    TempDir dir;
    std::wstring dest = dir / L"dest";
    std::wstring logPath = dir / L"run.log";
    Unpack() { CreateDirectoryW(dest.c_str(), nullptr); }

    // The report's message, or empty when the archive was unpacked.
    std::wstring run(const std::wstring& name, const std::wstring& srcDir = fixtures()) {
        TXLogger::Logger logger(logPath);
        ThrowingErrorProvider errors;
        try {
            isahandler::unpack(name, srcDir, dest, logger, errors);
        } catch (const ReportedError& e) {
            EXPECT_EQ(e.details, L"");
            return e.message;
        }
        return L"";
    }
    std::vector<std::string> log() const { return logMessages(logPath); }
};

}  // namespace

TEST(ArchiveUnpacker, AcceptedArchivesAreUnpackedWithTheirLogLines) {
    const auto expected = listTree(fixtures() + L"\\tree");
    for (const wchar_t* name : {L"default.isa", L"crc32.isa", L"none.isa", L"arm.isa", L"dict128.isa",
                                L"blocks_default.isa", L"blocks_crc32.isa", L"blocks_none.isa", L"blocks_arm.isa",
                                L"blocks_dict128.isa"}) {
        Unpack u;
        EXPECT_EQ(u.run(name), L"") << narrow(name);
        EXPECT_EQ(listTree(u.dest), expected) << narrow(name);  // no ".tar" either
        const std::wstring archive = fixtures() + L"\\" + name;
        const std::wstring tar = u.dest + L"\\" + std::wstring(name).substr(0, wcslen(name) - 3) + L"tar";
        EXPECT_EQ(u.log(), (std::vector<std::string>{"Decompressing " + narrow(archive) + " to " + narrow(tar),
                                                      "Extracting from " + narrow(tar) + " to " + narrow(u.dest),
                                                      "Deleting " + narrow(tar)}));
    }
}

TEST(ArchiveUnpacker, FolderEntryThatDoesNotFitIsPassedOverAndLogged) {
    Unpack u;
    EXPECT_EQ(u.run(L"long_folder.isa"), L"");
    const std::wstring p = std::wstring(99, L'p') + L"\\", q = std::wstring(53, L'q') + L"\\";
    EXPECT_EQ(listTree(u.dest), (std::map<std::wstring, std::string>{{p, ""}, {p + q, ""}, {L"small.txt", "small\n"}}));
    const std::string entry = "./" + std::string(99, 'p') + "/" + std::string(53, 'q') + "/" + std::string(95, 'f');
    const std::vector<std::string> log = u.log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "Skipping folder entry " + entry + ": its output path of " +
                          std::to_string(u.dest.size() + 1 + entry.size()) + " characters is longer than 255.");
}

TEST(ArchiveUnpacker, RefusedArchivesFailToDecompress) {
    // SHA-256 and the x86, ARM-Thumb and delta filters are not in the decoder; 192 and 256 MiB
    // dictionaries exceed its memory limit; a cut archive ends before its stream does; a block
    // whose CRC64 or CRC32 does not match its data is corrupt. The same in archives of several
    // blocks, where the dictionaries, the damage and the cut are in the last block.
    for (const wchar_t* name :
         {L"sha256.isa", L"x86.isa", L"armthumb.isa", L"delta.isa", L"dict192.isa", L"dict256.isa", L"cut.isa",
          L"badcheck_default.isa", L"badcheck_crc32.isa", L"blocks_sha256.isa", L"blocks_x86.isa",
          L"blocks_armthumb.isa", L"blocks_delta.isa", L"blocks_dict192.isa", L"blocks_dict256.isa",
          L"blocks_cut-block.isa", L"blocks_corrupt-block.isa", L"blocks_bad-check.isa"}) {
        Unpack u;
        EXPECT_EQ(u.run(name), L"Failed to decompress " + fixtures() + L"\\" + name + L".") << narrow(name);
        // Every case tells its own failure: the table goes on after one.
        const std::vector<std::string> log = u.log();
        EXPECT_EQ(log.size(), 1u) << narrow(name);
        EXPECT_TRUE(!log.empty() && log[0].rfind("Decompressing ", 0) == 0) << narrow(name);
        EXPECT_TRUE(listTree(u.dest).empty()) << narrow(name) << ": the partial .tar stayed";
    }
}

TEST(ArchiveUnpacker, OnlyTheFirstOfTwoStreamsIsUnpacked) {
    for (const wchar_t* name : {L"concat.isa", L"blocks_concat.isa"}) {
        Unpack u;
        EXPECT_EQ(u.run(name), L"") << narrow(name);
        EXPECT_EQ(listTree(u.dest), listTree(fixtures() + L"\\tree")) << narrow(name);
    }
}

TEST(ArchiveUnpacker, TarWithoutEndBlockFailsAndLeavesNoTar) {
    Unpack u;
    const std::wstring tar = u.dest + L"\\noend.tar";
    EXPECT_EQ(u.run(L"noend.isa"), L"Failed to extract " + tar + L".");
    EXPECT_FALSE(exists(tar));
    EXPECT_EQ(u.log().size(), 2u);
    EXPECT_TRUE(exists(u.dest + L"\\bin\\win64\\tamrix.ini"));  // entries before the end stay
}

TEST(ArchiveUnpacker, SourceAndDestinationMayBeOneFolder) {
    Unpack u;
    writeBytes(u.dest + L"\\runtime_ext_win64.isa", readBytes(fixtures() + L"\\default.isa"));
    EXPECT_EQ(u.run(L"runtime_ext_win64.isa", u.dest), L"");
    EXPECT_TRUE(exists(u.dest + L"\\runtime_ext_win64.isa"));
    EXPECT_FALSE(exists(u.dest + L"\\runtime_ext_win64.tar"));
    EXPECT_TRUE(exists(u.dest + L"\\data\\mixed.txt"));
}

TEST(ArchiveUnpacker, MissingArchiveOrDestinationIsReported) {
    Unpack u;
    EXPECT_EQ(u.run(L"absent.isa"), L"Can't open file " + fixtures() + L"\\absent.isa");
    EXPECT_TRUE(u.log().empty());
    u.dest = u.dir / L"missing";
    EXPECT_EQ(u.run(L"default.isa"), L"Can't open file " + u.dest + L"\\default.tar");
    EXPECT_TRUE(u.log().empty());
}

TEST(ArchiveUnpacker, EveryFailureClosesBothFilesAndDeletesThePartialTarBeforeItsReport) {
    // The archive lies in the setup folder, as in the installer modes: the report's clean-up can
    // remove that folder only when nothing in it is still open.
    struct Case {
        const wchar_t* archive;
        bool destinationExists;
        std::wstring (*message)(const std::wstring& archivePath, const std::wstring& tarPath);
    };
    const Case cases[] = {
        {L"cut.isa", true, [](const std::wstring& a, const std::wstring&) { return L"Failed to decompress " + a + L"."; }},
        {L"sha256.isa", true, [](const std::wstring& a, const std::wstring&) { return L"Failed to decompress " + a + L"."; }},
        {L"noend.isa", true, [](const std::wstring&, const std::wstring& t) { return L"Failed to extract " + t + L"."; }},
        {L"default.isa", false, [](const std::wstring&, const std::wstring& t) { return L"Can't open file " + t; }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::wstring setup = dir / L"runtimesetup_1";
        CreateDirectoryW(setup.c_str(), nullptr);
        writeBytes(setup + L"\\" + c.archive, readBytes(fixtures() + L"\\" + c.archive));
        const std::wstring dest = dir / L"dest";
        if (c.destinationExists) CreateDirectoryW(dest.c_str(), nullptr);
        const std::wstring tar = dest + L"\\" + std::wstring(c.archive).substr(0, wcslen(c.archive) - 3) + L"tar";

        const std::wstring logPath = dir / L"run.log";
        int thrown = -1;
        {
            TXLogger::Logger logger(logPath);
            WindowHolder holder;
            KwErrorHandler errors(&setup, &logger, &holder, false);
            try {
                isahandler::unpack(c.archive, setup, dest, logger, errors);
            } catch (int code) {
                thrown = code;
            }
        }
        EXPECT_EQ(thrown, 4) << narrow(c.archive);
        const std::vector<std::string> log = logMessages(logPath);
        EXPECT_NE(std::find(log.begin(), log.end(), "EXIT FAILURE: " + narrow(c.message(setup + L"\\" + c.archive, tar))),
                  log.end())
            << narrow(c.archive);
        EXPECT_FALSE(exists(setup)) << narrow(c.archive) << ": the archive was still open";
        EXPECT_FALSE(exists(tar)) << narrow(c.archive) << ": the partial .tar stayed";
    }
}

TEST(ArchiveUnpacker, FailedWriteOfTheTarGivesTheSystemsText) {
    const auto openForWriting = [](const std::wstring& path) {
        return tamrix::UniqueFile(
            CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    // Wine opens the Unix device behind this path; every write to it fails with ENOSPC, as on a
    // full disk.
    tamrix::UniqueFile full = openForWriting(L"Z:\\dev\\full");
    ASSERT_TRUE(full.valid()) << GetLastError();
    tamrix::UniqueStdioFile archive(_wfopen((fixtures() + L"\\default.isa").c_str(), L"rb"));
    ASSERT_TRUE(archive.valid());
    std::wstring writeError;
    EXPECT_EQ(decompressXzFile(archive.get(), std::move(full), &writeError), 1);
    EXPECT_FALSE(systemErrorText(ERROR_DISK_FULL).empty());
    EXPECT_EQ(writeError, systemErrorText(ERROR_DISK_FULL));

    // A refused archive is no write failure: no text.
    archive.reset(_wfopen((fixtures() + L"\\sha256.isa").c_str(), L"rb"));
    TempDir dir;
    writeError.clear();
    EXPECT_EQ(decompressXzFile(archive.get(), openForWriting(dir / L"out.tar"), &writeError), 1);
    EXPECT_EQ(writeError, L"");
}

TEST(ArchiveUnpacker, EntryNamedLikeTheTemporaryTarIsRefused) {
    // runtime_core.isa holds ./runtime_core.tar, then ./z_after.txt: the first would be written
    // over the stream that is being read.
    Unpack u;
    const std::wstring tar = u.dest + L"\\runtime_core.tar";
    EXPECT_EQ(u.run(L"runtime_core.isa"), L"Failed to extract " + tar + L".");
    const std::vector<std::string> log = u.log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "Cannot create file ./runtime_core.tar: " + narrow(systemErrorText(ERROR_SHARING_VIOLATION)));
    // The reading stopped there, and the unpacker deleted its stream.
    EXPECT_TRUE(listTree(u.dest).empty());
}

TEST(ArchiveUnpacker, FileInPlaceOfAFolderEntryIsReported) {
    // plugins.isa holds ./plugins/, an empty folder, then ./readme.txt.
    Unpack u;
    writeBytes(u.dest + L"\\plugins", "a file");
    const std::wstring tar = u.dest + L"\\plugins.tar";
    EXPECT_EQ(u.run(L"plugins.isa"), L"Failed to extract " + tar + L".");
    const std::vector<std::string> log = u.log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "Cannot create folder ./plugins: " + narrow(systemErrorText(ERROR_ALREADY_EXISTS)));
    EXPECT_EQ(listTree(u.dest), (std::map<std::wstring, std::string>{{L"plugins", "a file"}}));
}

namespace {

// A log whose file is a pipe that this test reads byte by byte. A pipe without buffer holds
// every write until it is read, so the unpacker stands still inside a log line while a watch
// runs: that is how another process gets hold of the ".tar", or lets go of it, at exactly the
// point of the unpack that a test names.
class PipeLog {
public:
    // Runs onLine, with the count of such lines so far (1 for the first), as soon as a line
    // that begins with prefix has been read that far.
    struct Watch {
        std::string prefix;
        std::function<void(int)> onLine;
        int seen = 0;
    };

    explicit PipeLog(std::vector<Watch> watches) : watches_(std::move(watches)) {
        name_ = L"\\\\.\\pipe\\tamrix_log_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter_++);
        pipe_.reset(
            CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr));
        reader_ = std::thread([this] { read(); });
    }
    ~PipeLog() {
        if (reader_.joinable()) reader_.join();
    }
    const std::wstring& path() const { return name_; }
    // The messages without time stamps, once the logger has closed the pipe.
    std::vector<std::string> messages() {
        reader_.join();
        return messages_;
    }

private:
    void read() {
        ConnectNamedPipe(pipe_.get(), nullptr);
        std::string line;
        char c;
        DWORD n = 0;
        while (ReadFile(pipe_.get(), &c, 1, &n, nullptr) && n == 1) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                messages_.push_back(line.size() > 9 ? line.substr(9) : line);
                line.clear();
                continue;
            }
            line.push_back(c);
            for (Watch& watch : watches_)
                if (line.size() == 9 + watch.prefix.size() && line.compare(9, watch.prefix.size(), watch.prefix) == 0)
                    watch.onLine(++watch.seen);
        }
        if (!messages_.empty()) messages_.erase(messages_.begin());  // "Program started at ..."
    }

    static inline int counter_ = 0;
    std::vector<Watch> watches_;
    std::wstring name_;
    tamrix::UniqueFile pipe_;  // closed after the reader has ended
    std::thread reader_;
    std::vector<std::string> messages_;
};

// releaseAfter for a holder that keeps the file until the unpacker has given up.
constexpr int neverReleased = 0;

struct ReopenOutcome {
    bool opened;
    std::vector<std::string> log;
    std::chrono::steady_clock::duration waited;
    std::string failureLine;
    unsigned long holderExit;
};

// reopenTar on a file that another process holds from the start and lets go of while the
// releaseAfter-th failed attempt is being logged.
ReopenOutcome reopenWhileHeld(int releaseAfter) {
    TempDir dir;
    const std::wstring tar = dir / L"runtime.tar";
    writeBytes(tar, "tar");
    HeldFile holder(tar);
    EXPECT_TRUE(holder.held());
    ReopenOutcome outcome{};
    PipeLog pipeLog({{"Can't open file ", [&](int failures) {
                          if (failures == releaseAfter) holder.release();
                      }}});
    {
        TXLogger::Logger logger(pipeLog.path());
        const auto start = std::chrono::steady_clock::now();
        outcome.opened = static_cast<bool>(isahandler::reopenTar(tar, logger));
        outcome.waited = std::chrono::steady_clock::now() - start;
    }
    outcome.holderExit = holder.release();
    outcome.log = pipeLog.messages();
    outcome.failureLine = "Can't open file " + narrow(tar) + ", errno 13";
    return outcome;
}

}  // namespace

TEST(ArchiveUnpacker, ReopenWaitsForAnotherProcessToLetGo) {
    const ReopenOutcome outcome = reopenWhileHeld(3);
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(outcome.holderExit, 0u);
    // Three failed attempts one second apart, then the fourth opens it.
    EXPECT_EQ(outcome.log, std::vector<std::string>(3, outcome.failureLine));
    EXPECT_GE(outcome.waited, std::chrono::milliseconds(2900));
}

TEST(ArchiveUnpacker, ReopenGivesUpAfterFiveAttempts) {
    const ReopenOutcome outcome = reopenWhileHeld(neverReleased);
    EXPECT_FALSE(outcome.opened);
    EXPECT_EQ(outcome.holderExit, 0u);
    EXPECT_EQ(outcome.log, std::vector<std::string>(5, outcome.failureLine));
    // Four waits of a second: none after the fifth attempt.
    EXPECT_GE(outcome.waited, std::chrono::milliseconds(3900));
}

namespace {

// Unpacks default.isa while another process holds the fresh ".tar" from the moment the unpacker
// has closed it after decompressing until the releaseAfter-th failed reopen is being logged.
struct HeldUnpack {
    Unpack u;
    std::wstring tar = u.dest + L"\\default.tar";
    std::unique_ptr<HeldFile> holder;
    unsigned long holderExit = 99;
    std::wstring report;
    std::vector<std::string> log;
    // The destination as the unpacker left it, before the holder let go.
    std::map<std::wstring, std::string> leftBehind;

    explicit HeldUnpack(int releaseAfter) {
        PipeLog pipeLog({{"Extracting from ", [&](int) { holder = std::make_unique<HeldFile>(tar); }},
                         {"Can't open file ", [&](int failures) {
                              if (failures == releaseAfter) holderExit = holder->release();
                          }}});
        {
            TXLogger::Logger logger(pipeLog.path());
            ThrowingErrorProvider errors;
            try {
                isahandler::unpack(L"default.isa", fixtures(), u.dest, logger, errors);
            } catch (const ReportedError& e) {
                report = e.message;
            }
        }
        log = pipeLog.messages();
        leftBehind = listTree(u.dest);
        EXPECT_TRUE(holder && holder->held());
        if (holder) holderExit = holder->release();
    }
};

}  // namespace

TEST(ArchiveUnpacker, UnpackGoesOnWhenTheTarIsFreeAtTheFourthAttempt) {
    HeldUnpack run(3);
    EXPECT_EQ(run.report, L"");
    EXPECT_EQ(run.holderExit, 0u);
    const std::string failure = "Can't open file " + narrow(run.tar) + ", errno 13";
    ASSERT_EQ(run.log.size(), 6u);
    EXPECT_EQ(run.log[0].rfind("Decompressing ", 0), 0u);
    EXPECT_EQ(run.log[1], "Extracting from " + narrow(run.tar) + " to " + narrow(run.u.dest));
    EXPECT_EQ(std::vector<std::string>(run.log.begin() + 2, run.log.begin() + 5), std::vector<std::string>(3, failure));
    EXPECT_EQ(run.log[5], "Deleting " + narrow(run.tar));
    EXPECT_EQ(run.leftBehind, listTree(fixtures() + L"\\tree"));
}

TEST(ArchiveUnpacker, UnpackReportsWhenTheTarStaysHeld) {
    HeldUnpack run(neverReleased);
    EXPECT_EQ(run.report, L"Can't open file " + run.tar);
    EXPECT_EQ(run.holderExit, 0u);
    const std::string failure = "Can't open file " + narrow(run.tar) + ", errno 13";
    ASSERT_EQ(run.log.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(run.log.begin() + 2, run.log.end()), std::vector<std::string>(5, failure));
    // Nothing was extracted; the ".tar" could not be deleted while the other process had it.
    EXPECT_EQ(run.leftBehind, (std::map<std::wstring, std::string>{{L"default.tar", readBytes(run.tar)}}));
}
