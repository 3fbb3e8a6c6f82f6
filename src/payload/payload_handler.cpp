// Opens the launcher's payload (in its own file or the sibling ".dat") and extracts from it.
#include "payload/payload_handler.h"

#include "core/errors.h"
#include "core/file_helpers.h"
#include "payload/payload_locator.h"
#include "payload/tar_reader.h"

// The constructor settles which file holds the tar stream, and extractFiles then seeks to the
// stream's start on each call, so extractions can be repeated. Both depend on payloadOffset,
// separateFile and the one open stream.
std::uint64_t payloadOffset = 0;

namespace {

// The tar reader reads 512-byte blocks and seeks over unselected entries.
constexpr std::size_t ioBufferSize = 0x100000;

}  // namespace

PayloadHandler::PayloadHandler(std::wstring& path, KwErrorProvider& errors, TXLogger::Logger* logger)
    : path(path), errors(&errors), logger(logger), ioBuffer(std::make_unique<char[]>(ioBufferSize)) {
    file.reset(_wfopen(path.c_str(), L"rb"));
    if (!file) errors.reportError(L"Cannot open file " + path, L"");
    // The buffer must be set before the first read, which findPayload makes.
    std::setvbuf(file.get(), ioBuffer.get(), _IOFBF, ioBufferSize);

    const PayloadLocation location = findPayload(file.get());
    payloadOffset = location.dataOffset;
    if (location.dataOffset == 0) {
        // reportError does not return, so the file is closed before it.
        file.reset();
        errors.reportError(L"Cannot find payload signature marker.", L"");
    }
    // With any other word the tar stream follows in this same file and path stays as given.
    if (location.word != separatePayloadWord) return;

    separateFile = true;
    // The first stream must let go of ioBuffer before the second one takes it over.
    file.reset();
    // path is a reference, so this changes the caller's string.
    path = siblingDatPath(path);
    if (!fileExists(path)) errors.reportError(L"Cannot open payload file " + path, L"");
    file.reset(_wfopen(path.c_str(), L"rb"));
    if (!file) errors.reportError(L"Cannot open file " + path, L"");
    std::setvbuf(file.get(), ioBuffer.get(), _IOFBF, ioBufferSize);
}

PayloadHandler::~PayloadHandler() {
    // The stream uses ioBuffer until it is closed.
    file.reset();
}

void PayloadHandler::extractFiles(const std::wstring& destDir, const std::vector<const wchar_t*>& names) {
    // A separate file is read from its first byte; the offset belongs to the launcher's own file.
    const std::int64_t start = separateFile ? 0 : static_cast<std::int64_t>(payloadOffset);
    const bool positioned = _fseeki64(file.get(), start, SEEK_SET) == 0;
    if (!positioned ||
        untar(file.get(), destDir.c_str(), names.data(), static_cast<int>(names.size()), logger) != 0) {
        // After a failed extraction the handler holds no open stream.
        file.reset();
        errors->reportError(L"Failed to extract from file " + path + L" to " + destDir + L".", L"");
    }
}
