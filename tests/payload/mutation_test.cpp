// A bounded, seeded mutation run over real tar streams and archives: flipped bytes, cuts,
// bogus sizes, names and checksums. Whatever the input, the reader answers 0 or 1, the
// unpacker unpacks or reports, and nothing is written outside the destination.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/unique_handles.h"
#include "payload/archive_unpacker.h"
#include "payload/tar_reader.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/reported_error.h"
#include "support/temp_dir.h"
#include "support/tree_listing.h"

using namespace testing_support;

namespace {

std::wstring fixture(const std::wstring& name) { return programBesideTests(L"payload_fixtures\\" + name); }

// Offsets of the header blocks of a well-formed stream.
std::vector<std::size_t> headerOffsets(const std::string& tar) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at + 512 <= tar.size();) {
        if (tar.compare(at, 512, std::string(512, '\0')) == 0) break;
        offsets.push_back(at);
        const std::uint64_t size = std::strtoull(tar.substr(at + 124, 12).c_str(), nullptr, 8);
        at += 512 + (size + 511) / 512 * 512;
    }
    return offsets;
}

void fixChecksum(std::string& tar, std::size_t header) {
    std::fill_n(&tar[header + 148], 8, ' ');
    unsigned sum = 0;
    for (std::size_t i = 0; i < 512; ++i) sum += static_cast<unsigned char>(tar[header + i]);
    std::snprintf(&tar[header + 148], 8, "%06o", sum);
}

class Mutator {
public:
    explicit Mutator(unsigned seed) : random_(seed) {}

    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    unsigned char byte() { return static_cast<unsigned char>(below(256)); }

    // Any damage to any stream: flips and cuts.
    std::string damage(std::string bytes) {
        switch (below(3)) {
        case 0:
            for (std::size_t i = 0, n = 1 + below(8); i < n; ++i) bytes[below(bytes.size())] ^= static_cast<char>(1 + below(255));
            return bytes;
        case 1:
            return bytes.substr(0, below(bytes.size()));
        default: {
            std::string copy = bytes;
            copy[below(copy.size())] = static_cast<char>(byte());
            return copy.substr(0, bytes.size() - below(64));
        }
        }
    }

    // Damage that keeps the header checksums right, so that the reader acts on the bogus fields.
    std::string bogusHeader(std::string tar, const std::vector<std::size_t>& headers) {
        const std::size_t h = headers[below(headers.size())];
        switch (below(5)) {
        case 0: {  // octal size, anything up to 11 digits
            char text[16];
            std::snprintf(text, sizeof text, "%011llo", static_cast<unsigned long long>(random_() % (1ull << 33)));
            std::copy_n(text, 11, &tar[h + 124]);
            break;
        }
        case 1:  // base-256 size of any value
            tar[h + 124] = static_cast<char>(0x80);
            for (int i = 128; i < 136; ++i) tar[h + i] = static_cast<char>(byte());
            break;
        case 2:  // name bytes: separators, dots, colons and anything else
            for (std::size_t i = 0, n = 1 + below(6); i < n; ++i) {
                static const char pick[] = "/\\.:.C/..";
                tar[h + below(100)] = below(2) ? pick[below(sizeof pick - 1)] : static_cast<char>(byte());
            }
            break;
        case 3:  // type flag
            tar[h + 156] = static_cast<char>(below(2) ? '0' + below(8) : byte());
            break;
        default:  // prefix
            for (std::size_t i = 0, n = 1 + below(6); i < n; ++i) tar[h + 345 + below(155)] = below(2) ? '.' : '/';
            break;
        }
        fixChecksum(tar, h);
        if (below(4) == 0) tar[h + 148 + below(8)] = static_cast<char>(byte());  // and sometimes a bogus checksum
        return tar;
    }

private:
    std::mt19937_64 random_;
};

// Everything below root except the destination folder and the input file.
std::map<std::wstring, std::string> outside(const std::wstring& root, const std::wstring& inputName) {
    std::map<std::wstring, std::string> rest;
    for (auto& [path, bytes] : listTree(root))
        if (path.rfind(L"dest\\", 0) != 0 && path != inputName) rest[path] = bytes;
    return rest;
}

// The files in a folder, not below it: for the drive roots and the current folder, where an
// absolute or drive-relative entry path would land. Folders are left out: tests running beside
// this one may make their own folders in a drive root.
std::set<std::wstring> namesIn(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    const tamrix::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return names;
    do
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(data.cFileName);
    while (FindNextFileW(find.get(), &data));
    return names;
}

std::wstring currentFolder() {
    wchar_t buffer[MAX_PATH];
    return std::wstring(buffer, GetCurrentDirectoryW(MAX_PATH, buffer));
}

}  // namespace

TEST(PayloadMutation, TarReaderAnswersZeroOrOneAndStaysInTheDestination) {
    // Under CTest the current folder lies on Wine's Z: drive, the host's own root.
    const std::wstring currentRoot = currentFolder().substr(0, 2);
    const std::set<std::wstring> driveC = namesIn(L"C:"), driveRoot = namesIn(currentRoot),
                                 current = namesIn(currentFolder());
    const std::string original = readBytes(fixture(L"tree.tar"));
    const auto headers = headerOffsets(original);
    ASSERT_GT(headers.size(), 5u);
    Mutator mutator(20261221);
    int failures = 0;
    for (int round = 0; round < 400; ++round) {
        TempDir dir;
        const std::string stream = round % 2 ? mutator.bogusHeader(original, headers) : mutator.damage(original);
        writeBytes(dir / L"in.tar", stream);
        CreateDirectoryW((dir / L"dest").c_str(), nullptr);
        tamrix::UniqueStdioFile file(_wfopen((dir / L"in.tar").c_str(), L"rb"));
        std::vector<const wchar_t*> names;
        if (round % 3 == 0) names = {L"mixed", L"ini"};
        const int result = untar(file.get(), (dir / L"dest").c_str(), names.data(), static_cast<int>(names.size()));
        ASSERT_TRUE(result == 0 || result == 1) << "round " << round;
        failures += result;
        ASSERT_TRUE(outside(dir.path(), L"in.tar").empty()) << "round " << round;
    }
    // The run must really reach the failure paths, not only intact streams.
    EXPECT_GT(failures, 100);
    EXPECT_EQ(namesIn(L"C:"), driveC);
    EXPECT_EQ(namesIn(currentRoot), driveRoot);
    EXPECT_EQ(namesIn(currentFolder()), current);
}

TEST(PayloadMutation, UnpackerUnpacksOrReportsAndStaysInTheDestination) {
    const std::string original = readBytes(fixture(L"default.isa"));
    Mutator mutator(42);
    int reports = 0;
    for (int round = 0; round < 120; ++round) {
        TempDir dir;
        CreateDirectoryW((dir / L"src").c_str(), nullptr);
        CreateDirectoryW((dir / L"dest").c_str(), nullptr);
        writeBytes(dir / L"src\\a.isa", mutator.damage(original));
        TXLogger::Logger logger;
        ThrowingErrorProvider errors;
        try {
            isahandler::unpack(L"a.isa", dir / L"src", dir / L"dest", logger, errors);
        } catch (const ReportedError& e) {
            ASSERT_FALSE(e.message.empty());
            ++reports;
        }
        ASSERT_EQ(outside(dir.path(), L"src\\a.isa"), (std::map<std::wstring, std::string>{{L"src\\", ""}}))
            << "round " << round;
    }
    EXPECT_GT(reports, 60);
}
