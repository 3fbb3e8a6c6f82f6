// Owners for every kind of handle the launcher and its tests hold (kernel objects, searches,
// registry keys, device contexts, GDI objects, hooks, memory of LocalAlloc and CoTaskMemAlloc,
// COM pointers, C file streams), so that no early return, thrown exit code or failed assertion
// leaks one: each is closed in exactly one place, its traits.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <utility>

namespace tamrix {

template <typename Traits>
class UniqueResource {
public:
    using Handle = typename Traits::Handle;
    UniqueResource() = default;
    explicit UniqueResource(Handle h) : handle_(h) {}
    ~UniqueResource() { reset(); }
    UniqueResource(UniqueResource&& other) noexcept : handle_(std::exchange(other.handle_, Traits::invalid())) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, Traits::invalid());
        }
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    Handle get() const { return handle_; }
    bool valid() const { return handle_ != Traits::invalid(); }
    explicit operator bool() const { return valid(); }
    Handle release() { return std::exchange(handle_, Traits::invalid()); }
    void reset(Handle h = Traits::invalid()) {
        if (valid()) Traits::close(handle_);
        handle_ = h;
    }

private:
    Handle handle_ = Traits::invalid();
};

// The traits of a handle that one call closes; "none" is invalidValue.
template <typename T, auto closeFunction, T invalidValue = T{}>
struct ClosedBy {
    using Handle = T;
    static Handle invalid() { return invalidValue; }
    static void close(Handle h) { closeFunction(h); }
};
// For the handles whose "none" is INVALID_HANDLE_VALUE, a cast that no template argument may hold.
template <auto closeFunction>
struct ClosedByInvalidHandleValue {
    using Handle = HANDLE;
    static Handle invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) { closeFunction(h); }
};

// The closing calls that are no single platform function (named, so that every translation
// unit names the same owner type).
inline void releaseScreenDc(HDC dc) { ReleaseDC(nullptr, dc); }
// A window's device context together with the window that ReleaseDC needs.
struct WindowDc {
    HWND window = nullptr;
    HDC dc = nullptr;
    bool operator==(const WindowDc&) const = default;
};
inline void releaseWindowDc(WindowDc dc) { ReleaseDC(dc.window, dc.dc); }
template <typename T>
void freeLocal(T memory) { LocalFree(memory); }
template <typename T>
void freeCoTaskMem(T memory) { CoTaskMemFree(memory); }
template <typename T>
void releaseCom(T* object) { object->Release(); }
inline void closeStdio(std::FILE* file) { std::fclose(file); }

// CreateFileW results: invalid is INVALID_HANDLE_VALUE.
using UniqueFile = UniqueResource<ClosedByInvalidHandleValue<CloseHandle>>;
// Process, thread, token and event handles: invalid is null.
using UniqueHandle = UniqueResource<ClosedBy<HANDLE, CloseHandle>>;
using UniqueFind = UniqueResource<ClosedByInvalidHandleValue<FindClose>>;
using UniqueRegKey = UniqueResource<ClosedBy<HKEY, RegCloseKey>>;
// The screen's device context of GetDC(nullptr).
using UniqueScreenDc = UniqueResource<ClosedBy<HDC, releaseScreenDc>>;
// A device context of GetDC(window) or GetWindowDC: invalid is no window and no context.
using UniqueWindowDc = UniqueResource<ClosedBy<WindowDc, releaseWindowDc>>;
// A device context of CreateCompatibleDC, which is deleted, not released.
using UniqueMemoryDc = UniqueResource<ClosedBy<HDC, DeleteDC>>;
// A bitmap, brush, font or pen, typed as its call returns it; selected out of every context
// before its owner ends, since a selected object is not deleted.
template <typename T = HGDIOBJ>
using UniqueGdiObject = UniqueResource<ClosedBy<T, DeleteObject>>;
// A hook of SetWindowsHookExW.
using UniqueHook = UniqueResource<ClosedBy<HHOOK, UnhookWindowsHookEx>>;
// Memory that a call allocated with LocalAlloc for its caller (FormatMessageW's text, a SID's
// text, a security descriptor), typed as the call returns it.
template <typename T = HLOCAL>
using UniqueLocal = UniqueResource<ClosedBy<T, freeLocal<T>>>;
// Memory that a COM call allocated for its caller (a shell item's path).
template <typename T>
using UniqueCoTaskMem = UniqueResource<ClosedBy<T, freeCoTaskMem<T>>>;
// COM interface pointers: released, never deleted.
template <typename T>
using UniqueCom = UniqueResource<ClosedBy<T*, releaseCom<T>>>;
using UniqueStdioFile = UniqueResource<ClosedBy<std::FILE*, closeStdio>>;

// Closes a file stream that was written at once, and tells whether its close succeeded; a
// written file is closed this way so that a failed last write is seen.
inline bool closeStdioFile(UniqueStdioFile& file) { return file && std::fclose(file.release()) == 0; }

// Runs a callable when the scope ends, on every path.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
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
