// Unpacks an ".isa" archive: xz-decode into a temporary ".tar", extract it, delete it.
#include "payload/archive_unpacker.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <share.h>
#include <utility>

#include "core/errors.h"
#include "core/logger.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "payload/tar_reader.h"
#include "payload/xz_decompressor.h"

namespace {

constexpr int reopenAttempts = 5;
constexpr DWORD reopenWaitMs = 1000;
// The tar reader reads in 512-byte pieces: a large stream buffer keeps the system calls few.
constexpr std::size_t tarBufferSize = 1 << 20;

void logLine(TXLogger::Logger& logger, const std::string& text) {
    logger.log([&](std::ostream& out) { out << text; });
}

}  // namespace

namespace isahandler {

// Another process (a virus scanner, an indexer) may hold the fresh file for a moment. Others
// may read it but not write it while it is open: an entry of the stream that names the ".tar"
// itself (in any spelling of its name) then cannot be created, and the extraction fails
// instead of writing over the stream it reads.
tamrix::UniqueStdioFile reopenTar(const std::wstring& tarPath, TXLogger::Logger& logger) {
    for (int attempt = 1; attempt <= reopenAttempts; ++attempt) {
        tamrix::UniqueStdioFile file(_wfsopen(tarPath.c_str(), L"rb+", _SH_DENYWR));
        if (file) return file;
        const int error = errno;
        logLine(logger, "Can't open file " + toUtf8(tarPath) + ", errno " + std::to_string(error));
        if (attempt < reopenAttempts) Sleep(reopenWaitMs);
    }
    return {};
}

// Every report below comes after the archive and the ".tar" are closed and a partial ".tar" is
// deleted: the report removes the setup folder (which holds the archive in the installer
// modes), and an open file would keep it and itself on disk.
void unpack(const std::wstring& name, const std::wstring& srcDir, const std::wstring& destDir,
            TXLogger::Logger& logger, KwErrorProvider& errors) {
    const std::wstring archivePath = srcDir + L"\\" + name;
    const std::wstring tarPath = replaceExtension(destDir + L"\\" + name, L"tar");

    tamrix::UniqueStdioFile archive(_wfopen(archivePath.c_str(), L"rb"));
    if (!archive) errors.reportError(L"Can't open file " + archivePath, L"");
    tamrix::UniqueFile tarOut(CreateFileW(tarPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!tarOut) {
        archive.reset();
        errors.reportError(L"Can't open file " + tarPath, L"");
    }

    logLine(logger, "Decompressing " + toUtf8(archivePath) + " to " + toUtf8(tarPath));
    std::wstring writeError;
    const int decompressed = decompressXzFile(archive.get(), std::move(tarOut), &writeError);
    archive.reset();
    if (decompressed != 0) {
        DeleteFileW(tarPath.c_str());
        // A full disk is told as the system tells it.
        errors.reportError(L"Failed to decompress " + archivePath + L".", writeError);
    }

    logLine(logger, "Extracting from " + toUtf8(tarPath) + " to " + toUtf8(destDir));
    tamrix::UniqueStdioFile tar = reopenTar(tarPath, logger);
    if (!tar) {
        DeleteFileW(tarPath.c_str());
        errors.reportError(L"Can't open file " + tarPath, L"");
    }
    std::setvbuf(tar.get(), nullptr, _IOFBF, tarBufferSize);
    if (untar(tar.get(), destDir.c_str(), nullptr, 0, &logger) != 0) {
        tar.reset();
        DeleteFileW(tarPath.c_str());
        errors.reportError(L"Failed to extract " + tarPath + L".", L"");
    }
    tar.reset();
    logLine(logger, "Deleting " + toUtf8(tarPath));
    DeleteFileW(tarPath.c_str());
}

}  // namespace isahandler
