// Writes a new file through one buffer and the system's WriteFile. The C runtime's streams lose
// the system's error of a failed write (a write the system takes only in part leaves no error
// at all), so a full disk could not be told as the system tells it.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/unique_handles.h"

class FileWriter {
public:
    // Writes to file through buffer (size bytes, owned by the caller, unused by anyone else
    // until finish or the writer's end).
    FileWriter(tamrix::UniqueFile file, char* buffer, std::size_t size);
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // False once a write has failed; error() then tells why.
    bool write(const void* data, std::size_t size);
    // Writes what is buffered and closes the file; false when a write failed.
    bool finish();
    // The system's error code of the failed write, 0 when none failed.
    DWORD error() const { return error_; }

private:
    bool flush();

    tamrix::UniqueFile file_;
    char* buffer_;
    std::size_t size_;
    std::size_t used_ = 0;
    DWORD error_ = 0;
};
