// The ustar reader: one 512-byte block buffer for headers and data, unselected entries passed
// over with a relative seek.
#include "payload/tar_reader.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <ostream>
#include <string>

#include "core/logger.h"
#include "core/plain_name.h"
#include "core/system_error_text.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "payload/file_writer.h"

namespace {

constexpr std::size_t blockSize = 512;
constexpr std::size_t maxOutputPath = 255;

constexpr std::size_t nameOffset = 0;
constexpr std::size_t nameWidth = 100;
constexpr std::size_t sizeOffset = 124;
constexpr std::size_t sizeWidth = 12;
constexpr std::size_t checksumOffset = 148;
constexpr std::size_t checksumWidth = 8;
constexpr std::size_t typeFlagOffset = 156;
constexpr std::size_t prefixOffset = 345;
constexpr std::size_t prefixWidth = 155;

// The written files' buffer, shared by every file of one call: large writes keep the system
// calls few where the data comes in 512-byte pieces.
constexpr std::size_t writeBufferSize = 256 * 1024;

using Block = unsigned char[blockSize];

std::uint64_t parseOctal(const unsigned char* field, std::size_t width) {
    std::size_t i = 0;
    while (i < width && (field[i] < '0' || field[i] > '7')) ++i;
    std::uint64_t value = 0;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) value = value * 8 + (field[i] - '0');
    return value;
}

bool isZeroBlock(const Block block) {
    for (std::size_t i = 0; i < blockSize; ++i)
        if (block[i] != 0) return false;
    return true;
}

bool checksumMatches(const Block header) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < blockSize; ++i) {
        const bool inChecksumField = i >= checksumOffset && i < checksumOffset + checksumWidth;
        sum += inChecksumField ? 0x20u : header[i];
    }
    return sum == static_cast<std::uint32_t>(parseOctal(header + checksumOffset, checksumWidth));
}

std::uint64_t entrySize(const Block header) {
    if (header[sizeOffset] == 0x80) {
        std::uint64_t size = 0;
        for (std::size_t i = 128; i < 136; ++i) size = (size << 8) | header[i];
        return size;
    }
    return parseOctal(header + sizeOffset, sizeWidth);
}

// The bytes of one header field, and their decoded form, kept across the entries of one call
// so that decoding allocates nothing per entry.
struct FieldScratch {
    std::string bytes;
    std::wstring text;
};

// Appends a header field's bytes up to its first zero: decoded when they are well-formed UTF-8
// (as the packer writes names), otherwise one character per byte (0x80-0xFF as U+0080-U+00FF),
// so that ASCII and other single-byte names read as they always did. Returns the byte count.
std::size_t appendField(std::wstring& path, const unsigned char* field, std::size_t width, FieldScratch& scratch) {
    std::size_t count = 0;
    while (count < width && field[count] != 0) ++count;
    scratch.bytes.assign(reinterpret_cast<const char*>(field), count);
    if (fromUtf8Strict(scratch.bytes, scratch.text)) {
        path += scratch.text;
    } else {
        for (std::size_t i = 0; i < count; ++i) path.push_back(static_cast<wchar_t>(field[i]));
    }
    return count;
}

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
bool hasPlainComponents(const std::wstring& path, std::size_t entryStart, std::wstring& component) {
    for (std::size_t start = entryStart;;) {
        const std::size_t end = path.find(L'/', start);
        component.assign(path, start, end == std::wstring::npos ? std::wstring::npos : end - start);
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

// Calls make on the path; when that fails, makes the folders above its last "/" and tries once more.
template <typename Make>
auto withParentsRetry(wchar_t* path, Make make) {
    auto result = make(path);
    if (result) return result;
    wchar_t* slash = std::wcsrchr(path, L'/');
    if (!slash) return result;
    *slash = L'\0';
    createDirectoryRecursive(path);
    *slash = L'/';
    return make(path);
}

bool readBlock(std::FILE* archive, Block block) { return std::fread(block, 1, blockSize, archive) == blockSize; }

// Copies size bytes of entry data into out. False on a short read (readFailed is then set) or
// a failed write.
bool copyData(std::FILE* archive, FileWriter& out, std::uint64_t size, Block block, bool& readFailed) {
    while (size > 0) {
        if (!readBlock(archive, block)) {
            readFailed = true;
            return false;
        }
        const std::size_t count = size < blockSize ? static_cast<std::size_t>(size) : blockSize;
        if (!out.write(block, count)) return false;
        size -= count;
    }
    return true;
}

// Creates or empties a file for writing, shared as the C runtime's "wb" shares it.
tamrix::UniqueFile createFile(const wchar_t* path) {
    return tamrix::UniqueFile(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

template <typename Writer>
void logLine(TXLogger::Logger* logger, Writer writer) {
    if (logger) logger->log(writer);
}

// An entry's path for a log line: UTF-8, with control characters written as \xNN so that a
// name cannot break or forge a line.
std::string loggedEntry(const std::wstring& path, std::size_t entryStart) {
    std::string text;
    for (const char c : toUtf8(path.substr(entryStart))) {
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

void logRefused(TXLogger::Logger* logger, const std::wstring& path, std::size_t entryStart, const char* why,
                const std::wstring& component = {}) {
    logLine(logger, [&](std::ostream& out) {
        out << "Cannot extract entry " << loggedEntry(path, entryStart) << ": ";
        if (!component.empty()) out << "\"" << loggedEntry(component, 0) << "\" ";
        out << why;
    });
}

void logFileFailure(TXLogger::Logger* logger, const char* what, const std::wstring& path, std::size_t entryStart,
                    DWORD error) {
    logLine(logger, [&](std::ostream& out) {
        out << what << loggedEntry(path, entryStart) << ": " << toUtf8(systemErrorText(error));
    });
}

void logTooLong(TXLogger::Logger* logger, const char* what, const std::wstring& path, std::size_t entryStart) {
    logLine(logger, [&](std::ostream& out) {
        out << what << loggedEntry(path, entryStart) << ": its output path of " << path.size()
            << " characters is longer than " << maxOutputPath << ".";
    });
}

}  // namespace

void createDirectoryRecursive(wchar_t* path) {
    const std::size_t length = std::wcslen(path);
    if (length > 0 && path[length - 1] == L'/') path[length - 1] = L'\0';
    withParentsRetry(path, makeFolder);
}

int untar(std::FILE* archive, const wchar_t* destDir, const wchar_t* const* names, int nameCount,
          TXLogger::Logger* logger) {
    const std::size_t destLength = std::wcslen(destDir);
    // The destination and its backslash must leave room for an entry's path.
    if (destLength + 1 >= maxOutputPath) {
        logLine(logger, [&](std::ostream& out) {
            out << "Cannot extract into " << toUtf8(destDir) << ": its path of " << destLength
                << " characters leaves no room for an entry within " << maxOutputPath << " characters.";
        });
        return 1;
    }
    Block block;
    // The entry part holds at most one character per field byte: reserved once, nothing is
    // allocated per entry.
    std::wstring path;
    path.reserve(destLength + 1 + prefixWidth + 1 + nameWidth);
    FieldScratch scratch;
    scratch.bytes.reserve(prefixWidth);
    scratch.text.reserve(prefixWidth);
    std::wstring component;
    component.reserve(prefixWidth + nameWidth);
    const std::unique_ptr<char[]> writeBuffer(new char[writeBufferSize]);

    for (;;) {
        if (!readBlock(archive, block)) return 1;
        if (isZeroBlock(block)) return 0;
        if (!checksumMatches(block)) return 1;

        path.assign(destDir, destLength);
        path += L'\\';
        const std::size_t entryStart = path.size();
        if (appendField(path, block + prefixOffset, prefixWidth, scratch) > 0) path += L'/';
        appendField(path, block + nameOffset, nameWidth, scratch);
        if (!isSafeEntryPath(path.c_str() + entryStart)) {
            logRefused(logger, path, entryStart, "it leads out of the destination folder.");
            return 1;
        }

        const char type = static_cast<char>(block[typeFlagOffset]);
        std::uint64_t size = entrySize(block);
        // The data must fit a seek: a larger size cannot come from a real stream.
        if (size > static_cast<std::uint64_t>(INT64_MAX) - blockSize) return 1;
        const bool folder = type == '5';
        const bool selectedFile = !folder && type != '1' && type != '2' && type != '3' && type != '4' &&
                                  type != '6' && isSelected(path.c_str(), names, nameCount);
        // Windows would open a device, or write the entry under another name.
        if ((folder || selectedFile) && !hasPlainComponents(path, entryStart, component)) {
            logRefused(logger, path, entryStart, "is not a name that Windows keeps as it is written.", component);
            return 1;
        }

        tamrix::UniqueFile out;
        if (folder) {
            if (path.size() > entryStart && path.back() == L'/') path.pop_back();
            // Nothing is written below a folder that does not fit, so it is passed over.
            if (path.size() > maxOutputPath) {
                logTooLong(logger, "Skipping folder entry ", path, entryStart);
            } else {
                withParentsRetry(path.data(), makeFolder);
            }
            size = 0;
        } else if (selectedFile) {
            // A cut path would write the entry under another name.
            if (path.size() > maxOutputPath) {
                logTooLong(logger, "Cannot extract entry ", path, entryStart);
                return 1;
            }
            if (path.size() > entryStart && path.back() == L'/') {
                // Older tar programs wrote a folder as a file whose name ends in "/": the folder
                // is made, no file is written.
                path.pop_back();
                withParentsRetry(path.data(), makeFolder);
            } else {
                out = withParentsRetry(path.data(), createFile);
                // A file held open by another process, or a folder in its place: the set would
                // be incomplete.
                if (!out) {
                    logFileFailure(logger, "Cannot create file ", path, entryStart, GetLastError());
                    return 1;
                }
            }
        }

        if (out) {
            FileWriter file(std::move(out), writeBuffer.get(), writeBufferSize);
            bool readFailed = false;
            const bool copied = copyData(archive, file, size, block, readFailed);
            const bool written = file.finish() && copied;
            if (!written && !readFailed) logFileFailure(logger, "Cannot write file ", path, entryStart, file.error());
            if (!written) return 1;
        } else if (size > 0) {
            const std::uint64_t padded = (size + blockSize - 1) / blockSize * blockSize;
            if (_fseeki64(archive, static_cast<std::int64_t>(padded), SEEK_CUR) != 0) return 1;
        }
    }
}
