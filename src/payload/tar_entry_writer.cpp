// The entry writer: output paths below the destination, the refusals that keep them there and
// keep their names as written, and the folders and files made through the system's calls.
#include "payload/tar_entry_writer.h"

#include <cwchar>
#include <ostream>

#include "core/file_helpers.h"
#include "core/logger.h"
#include "core/plain_name.h"
#include "core/system_error_text.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"

namespace {

constexpr std::size_t maxOutputPath = 255;
constexpr std::size_t writeBufferSize = 256 * 1024;

// An entry path from a stream the launcher did not write must stay below the destination:
// no leading separator, no drive or stream colon, no backslash, no ".." component.
bool isSafeEntryPath(const wchar_t* entry) {
    if (entry[0] == L'/') return false;
    for (const wchar_t* c = entry; *c; ++c)
        if (*c == L'\\' || *c == L':') return false;
    for (const wchar_t* component = entry; *component;) {
        const wchar_t* end = std::wcschr(component, L'/');
        const std::size_t length = end ? static_cast<std::size_t>(end - component) : std::wcslen(component);
        if (length == 2 && component[0] == L'.' && component[1] == L'.') return false;
        if (!end) break;
        component = end + 1;
    }
    return true;
}

// True when Windows creates every component of the entry as it is written: no device, wildcard
// or control character, no trailing dot or blank that it would drop. Empty and "." components,
// which tar programs write ("./a", "a/"), name nothing of their own. Otherwise component holds
// the first one that is not a plain name.
bool hasPlainComponents(const std::wstring& entry, std::wstring& component) {
    for (std::size_t start = 0;;) {
        const std::size_t end = entry.find(L'/', start);
        component.assign(entry, start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!component.empty() && component != L"." && !isPlainName(component)) return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

bool isSelected(const wchar_t* path, const wchar_t* const* names, int nameCount) {
    if (nameCount == 0) return true;
    for (int i = 0; i < nameCount; ++i)
        if (std::wcsstr(path, names[i]) != nullptr) return true;
    return false;
}

bool makeFolder(const wchar_t* path) { return CreateDirectoryW(path, nullptr) != FALSE; }

// Creates or empties a file for writing, shared as the C runtime's "wb" shares it.
tamrix::UniqueFile createFile(const wchar_t* path) {
    return tamrix::UniqueFile(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Calls make on the path; when that fails, makes the folders above its last "/" and tries once
// more. The path comes back as it was given.
template <typename Make>
auto withParentsRetry(wchar_t* path, Make make) {
    auto result = make(path);
    if (result) return result;
    wchar_t* slash = std::wcsrchr(path, L'/');
    if (!slash) return result;
    *slash = L'\0';
    // With an empty component ("a//b") the front part ends in "/", which the folder maker drops.
    const bool frontEndsInSlash = slash > path && slash[-1] == L'/';
    createDirectoryRecursive(path);
    if (frontEndsInSlash) slash[-1] = L'/';
    *slash = L'/';
    return make(path);
}

template <typename Writer>
void logLine(TXLogger::Logger* logger, Writer writer) {
    if (logger) logger->log(writer);
}

// An entry's path for a log line: UTF-8, with control characters written as \xNN so that a
// name cannot break or forge a line.
std::string loggedEntry(const std::wstring& entry) {
    std::string text;
    for (const char c : toUtf8(entry)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20) {
            text += c;
            continue;
        }
        static constexpr char digits[] = "0123456789ABCDEF";
        text += "\\x";
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

void logRefused(TXLogger::Logger* logger, const std::wstring& entry, const char* why,
                const std::wstring& component = {}) {
    logLine(logger, [&](std::ostream& out) {
        out << "Cannot extract entry " << loggedEntry(entry) << ": ";
        if (!component.empty()) out << "\"" << loggedEntry(component) << "\" ";
        out << why;
    });
}

}  // namespace

void createDirectoryRecursive(wchar_t* path) {
    const std::size_t length = std::wcslen(path);
    if (length > 0 && path[length - 1] == L'/') path[length - 1] = L'\0';
    withParentsRetry(path, makeFolder);
}

TarEntryWriter::TarEntryWriter(const wchar_t* destDir, const wchar_t* const* names, int nameCount,
                               TXLogger::Logger* logger)
    : destDir_(destDir),
      destLength_(std::wcslen(destDir)),
      names_(names),
      nameCount_(nameCount),
      logger_(logger),
      entryStart_(destLength_ + 1),
      writeBuffer_(std::make_unique_for_overwrite<char[]>(writeBufferSize)) {
    path_.reserve(entryStart_ + maxTarEntryPathLength);
    component_.reserve(maxTarEntryPathLength);
}

bool TarEntryWriter::destinationLeavesRoom() const {
    // The destination and its backslash must leave room for an entry's path.
    if (destLength_ + 1 < maxOutputPath) return true;
    logLine(logger_, [&](std::ostream& out) {
        out << "Cannot extract into " << toUtf8(destDir_) << ": its path of " << destLength_
            << " characters leaves no room for an entry within " << maxOutputPath << " characters.";
    });
    return false;
}

bool TarEntryWriter::staysInDestination(const TarEntry& entry) const {
    if (isSafeEntryPath(entry.path.c_str())) return true;
    logRefused(logger_, entry.path, "it leads out of the destination folder.");
    return false;
}

TarEntryOutcome TarEntryWriter::make(const TarEntry& entry) {
    path_.assign(destDir_, destLength_);
    path_ += L'\\';
    path_ += entry.path;
    const bool folder = entry.type == TarEntryType::folder;
    const bool selectedFile = entry.type == TarEntryType::file && isSelected(path_.c_str(), names_, nameCount_);
    if (!folder && !selectedFile) return TarEntryOutcome::dataPassedOver;
    // Windows would open a device, or write the entry under another name.
    if (!hasPlainComponents(entry.path, component_)) {
        logRefused(logger_, entry.path, "is not a name that Windows keeps as it is written.", component_);
        return TarEntryOutcome::failed;
    }
    return folder ? makeFolderEntry() : createFileEntry();
}

TarEntryOutcome TarEntryWriter::makeFolderEntry() {
    dropTrailingSlash();
    // Nothing is written below a folder that does not fit, so it is passed over.
    if (path_.size() > maxOutputPath) {
        logTooLong("Skipping folder entry ");
        return TarEntryOutcome::dataPassedOver;
    }
    return makeFolderWithParents() ? TarEntryOutcome::dataPassedOver : TarEntryOutcome::failed;
}

TarEntryOutcome TarEntryWriter::createFileEntry() {
    // A cut path would write the entry under another name.
    if (path_.size() > maxOutputPath) {
        logTooLong("Cannot extract entry ");
        return TarEntryOutcome::failed;
    }
    if (dropTrailingSlash()) {
        // Older tar programs wrote a folder as a file whose name ends in "/": the folder is
        // made, no file is written.
        return makeFolderWithParents() ? TarEntryOutcome::dataPassedOver : TarEntryOutcome::failed;
    }
    tamrix::UniqueFile file = withParentsRetry(path_.data(), createFile);
    // A file held open by another process, or a folder in its place: the set would be
    // incomplete.
    if (!file) {
        logFileFailure("Cannot create file ", GetLastError());
        return TarEntryOutcome::failed;
    }
    file_.emplace(std::move(file), writeBuffer_.get(), writeBufferSize);
    return TarEntryOutcome::fileCreated;
}

bool TarEntryWriter::writeData(const void* data, std::size_t size) { return file_->write(data, size); }

bool TarEntryWriter::finishFile(bool dataComplete) {
    const bool closed = file_->finish();
    if (!closed && dataComplete) logFileFailure("Cannot write file ", file_->error());
    file_.reset();
    return closed && dataComplete;
}

bool TarEntryWriter::dropTrailingSlash() {
    if (path_.size() == entryStart_ || path_.back() != L'/') return false;
    path_.pop_back();
    return true;
}

bool TarEntryWriter::makeFolderWithParents() {
    if (withParentsRetry(path_.data(), makeFolder)) return true;
    const DWORD error = GetLastError();
    // A folder that is there already is the entry made; a file in its place, or a folder the
    // system refuses, would leave the files below it, or the set, incomplete.
    if (folderExists(path_)) return true;
    logFileFailure("Cannot create folder ", error);
    return false;
}

void TarEntryWriter::logTooLong(const char* what) const {
    logLine(logger_, [&](std::ostream& out) {
        out << what << loggedEntry(path_.substr(entryStart_)) << ": its output path of " << path_.size()
            << " characters is longer than " << maxOutputPath << ".";
    });
}

void TarEntryWriter::logFileFailure(const char* what, DWORD error) const {
    logLine(logger_, [&](std::ostream& out) {
        out << what << loggedEntry(path_.substr(entryStart_)) << ": " << toUtf8(systemErrorText(error));
    });
}
