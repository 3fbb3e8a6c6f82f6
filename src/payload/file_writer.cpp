// Buffered writing through WriteFile, keeping the system's error of a failed write.
#include "payload/file_writer.h"

#include <algorithm>
#include <cstring>

FileWriter::FileWriter(tamrix::UniqueFile file, char* buffer, std::size_t size)
    : file_(std::move(file)), buffer_(buffer), size_(size) {}

bool FileWriter::write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (error_ != 0) return false;
        if (used_ == size_ && !flush()) return false;
        const std::size_t piece = std::min(size, size_ - used_);
        std::memcpy(buffer_ + used_, bytes, piece);
        used_ += piece;
        bytes += piece;
        size -= piece;
    }
    return error_ == 0;
}

bool FileWriter::finish() {
    const bool written = flush();
    file_.reset();
    return written;
}

bool FileWriter::flush() {
    const char* data = buffer_;
    while (error_ == 0 && used_ > 0) {
        DWORD written = 0;
        if (!WriteFile(file_.get(), data, static_cast<DWORD>(used_), &written, nullptr)) {
            error_ = GetLastError();
        } else if (written == 0) {
            // Taken in part, the next write gives the system's error; nothing taken without an
            // error means no room.
            error_ = ERROR_DISK_FULL;
        }
        data += written;
        used_ -= written;
    }
    used_ = 0;
    return error_ == 0;
}
