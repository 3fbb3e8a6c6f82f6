// A file that another process holds open, as a virus scanner or a running program does: it can
// be read, but neither written, replaced nor deleted until the holder lets go.
#pragma once

#include <string>

#include "core/unique_handles.h"
#include "support/process.h"

namespace testing_support {

class HeldFile {
public:
    // Starts support_file_holder on the existing file and returns once it holds it (or has
    // ended without: held() is then false).
    explicit HeldFile(const std::wstring& path);
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }
    // Lets the holder go and waits for its end: the file is free when this returns. The
    // holder's exit code, 0 when it held the file until now.
    unsigned long release();

private:
    tamrix::UniqueHandle heldEvent_;
    tamrix::UniqueHandle releaseEvent_;
    StartedProcess holder_;
    bool held_ = false;
    bool released_ = false;
    unsigned long exitCode_ = 0;
};

}  // namespace testing_support
