// Owners for Win32 handles, so that no early return or thrown exit code leaks one.
#pragma once

#include <windows.h>

#include <utility>

namespace tamrix {

// An owner holds one handle and leaves its type, its "none" value and its closing call to the
// traits. A move leaves "none" in the source, so a single owner closes the handle, on destruction,
// reset or being assigned over. ScopeExit gives the same end-of-scope guarantee to a callable.
template <typename Traits>
class UniqueResource {
public:
    using Handle = typename Traits::Handle;
    UniqueResource() = default;
    explicit UniqueResource(Handle h) : handle_(h) {}
    ~UniqueResource() { reset(); }
    UniqueResource(UniqueResource&& other) noexcept : handle_(std::exchange(other.handle_, Traits::invalid())) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        // Without this test, moving an owner onto itself would close its handle and lose it.
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, Traits::invalid());
        }
        return *this;
    }
    // A copy would close the same handle a second time.
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    Handle get() const { return handle_; }
    bool valid() const { return handle_ != Traits::invalid(); }
    explicit operator bool() const { return valid(); }
    // The handle is not closed; that duty passes to the caller.
    Handle release() { return std::exchange(handle_, Traits::invalid()); }
    // The old handle is closed first, so h must not be the one already held.
    void reset(Handle h = Traits::invalid()) {
        if (valid()) Traits::close(handle_);
        handle_ = h;
    }

private:
    Handle handle_ = Traits::invalid();
};

struct FileHandleTraits {
    using Handle = HANDLE;
    // CreateFileW reports failure with this value, not null, so a failed open counts as empty.
    static Handle invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) { CloseHandle(h); }
};
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { CloseHandle(h); }
};
struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle invalid() { return INVALID_HANDLE_VALUE; }
    // Search handles need FindClose; CloseHandle is not for them.
    static void close(Handle h) { FindClose(h); }
};

// COM interface pointers: released, never deleted.
template <typename T>
struct ComTraits {
    using Handle = T*;
    static Handle invalid() { return nullptr; }
    // Gives up one reference; the object lives on while others hold it.
    static void close(Handle h) { h->Release(); }
};

// CreateFileW results: invalid is INVALID_HANDLE_VALUE.
using UniqueFile = UniqueResource<FileHandleTraits>;
// Process, thread and event handles: invalid is null.
using UniqueHandle = UniqueResource<KernelHandleTraits>;
using UniqueFind = UniqueResource<FindHandleTraits>;
template <typename T>
using UniqueCom = UniqueResource<ComTraits<T>>;

// Runs a callable when the scope ends, on every path.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    // Destructors are noexcept by default, so a callable that throws here ends the program.
    ~ScopeExit() {
        if (active_) f_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void dismiss() { active_ = false; }

private:
    F f_;
    bool active_ = true;
};

}  // namespace tamrix
