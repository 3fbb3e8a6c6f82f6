// Makes what a tar entry names below the destination folder: the path rules, the selection by
// names, the folders and the files with their data, and the log line of every refusal.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "payload/file_writer.h"
#include "payload/tar_header.h"

namespace TXLogger {
class Logger;
}

enum class TarEntryOutcome {
    failed,          // refused or not created (logged): the reading ends
    fileCreated,     // its data goes to writeData, then finishFile
    dataPassedOver,  // a folder made or passed over, an entry not selected: nothing takes its data
};

class TarEntryWriter {
public:
    // destDir, names and logger (may be null) must outlive the writer.
    TarEntryWriter(const wchar_t* destDir, const wchar_t* const* names, int nameCount, TXLogger::Logger* logger);

    // False (logged) when the destination's path leaves no room for an entry's.
    bool destinationLeavesRoom() const;
    // False (logged) when the entry's path would lead out of the destination, whatever its type.
    bool staysInDestination(const TarEntry& entry) const;
    // Makes the folder, or creates the selected file, that an entry which stays in the
    // destination names; refuses (logged) a name that Windows would not keep as written and a
    // selected file whose output path does not fit.
    TarEntryOutcome make(const TarEntry& entry);
    // Passes on data of the file that make created; false once a write has failed.
    bool writeData(const void* data, std::size_t size);
    // Closes the file that make created. dataComplete is false when the stream ended inside the
    // entry's data. False when the file is not whole; a failed write is logged with the
    // system's text.
    bool finishFile(bool dataComplete);

private:
    TarEntryOutcome makeFolderEntry();
    TarEntryOutcome createFileEntry();
    // Drops one "/" that ends the entry's part of the output path; true when there was one.
    bool dropTrailingSlash();
    // Makes the folder that the output path names, and its missing parents; true when the path
    // names a folder afterwards, made or there already. False (logged with the system's text)
    // otherwise.
    bool makeFolderWithParents();
    void logTooLong(const char* what) const;
    void logFileFailure(const char* what, DWORD error) const;

    const wchar_t* destDir_;
    std::size_t destLength_;
    const wchar_t* const* names_;
    int nameCount_;
    TXLogger::Logger* logger_;
    // The entry's output path: the destination, a backslash, then the entry's path from
    // entryStart_ on. Reserved once, nothing is allocated per entry.
    std::wstring path_;
    std::size_t entryStart_;
    std::wstring component_;
    // The written files' buffer, shared by every file: large writes keep the system calls few
    // where the data comes in 512-byte pieces.
    std::unique_ptr<char[]> writeBuffer_;
    std::optional<FileWriter> file_;
};

// Makes the folder and its missing parents, splitting only at "/"; silent on failure. The path
// comes back unchanged except that one trailing "/" may be gone.
void createDirectoryRecursive(wchar_t* path);
