// A PNG writer with stored (uncompressed) deflate blocks, and pictures of the windows of a test
// or of its child.
#include "support/screenshot.h"

#include <tlhelp32.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/unique_handles.h"
#include "support/text.h"

namespace testing_support {

namespace {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    putBigEndian(out, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBigEndian(out, crc32(typed.data(), typed.size()));
}

// A zlib stream of stored blocks: no compression library needed.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length & 0xFF));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length & 0xFF));
        out.push_back(static_cast<std::uint8_t>((~length >> 8) & 0xFF));
        out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + length);
        offset += length;
    } while (offset < raw.size());
    putBigEndian(out, adler32(raw));
    return out;
}

std::wstring screenshotFolder() {
    const wchar_t* build = _wgetenv(L"TAMRIX_BUILD_DIR");
    std::wstring folder = build ? std::wstring(build) : std::wstring(L".");
    // CTest hands over the build tree's Unix path; Wine maps it through drive Z:.
    if (!folder.empty() && folder[0] == L'/') folder = L"Z:" + folder;
    folder += L"\\screenshots";
    CreateDirectoryW(folder.c_str(), nullptr);
    // A run at another dpi keeps its pictures apart, under the same names.
    const wchar_t* dpi = _wgetenv(L"TAMRIX_TEST_DPI");
    if (dpi && *dpi && std::wstring(dpi) != L"96") {
        folder += L"\\dpi" + std::wstring(dpi);
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    return folder;
}

bool isChildProcess(DWORD processId) {
    tamrix::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == processId) return entry.th32ParentProcessID == GetCurrentProcessId();
    return false;
}

// A visible top-level window above this one, of neither this process nor the window's own,
// that overlaps it: its process, class and title, or empty when there is none.
std::string coveringWindow(HWND window, DWORD owner) {
    RECT rect{};
    GetWindowRect(window, &rect);
    for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        DWORD process = 0;
        GetWindowThreadProcessId(above, &process);
        RECT other{};
        RECT common{};
        if (process != owner && process != GetCurrentProcessId() && IsWindowVisible(above) &&
            GetWindowRect(above, &other) && IntersectRect(&common, &rect, &other)) {
            wchar_t className[128] = L"";
            wchar_t title[128] = L"";
            GetClassNameW(above, className, 128);
            GetWindowTextW(above, title, 128);
            return "process " + std::to_string(process) + ", class \"" + narrow(className) + "\", title \"" +
                   narrow(title) + "\"";
        }
    }
    return {};
}

// The window's pixels as 8-bit RGB rows: from its own surface when it is this process's, else
// from the screen.
bool copyPixels(HWND window, bool own, int width, int height, std::vector<std::uint8_t>& rgb) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const tamrix::UniqueScreenDc screen(GetDC(nullptr));
    const tamrix::UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
    const tamrix::UniqueGdiObject<HBITMAP> bitmap(
        CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
    // Declared after the bitmap's owner: a bitmap still selected into a context is not deleted.
    tamrix::ScopeExit deselect([&] { SelectObject(memory.get(), old); });
    if (own) {
        const tamrix::UniqueWindowDc surface({window, GetWindowDC(window)});
        BitBlt(memory.get(), 0, 0, width, height, surface.get().dc, 0, 0, SRCCOPY);
    } else {
        RECT rect{};
        GetWindowRect(window, &rect);
        BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
    }
    GdiFlush();
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    if (bgra) {
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
        for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
            rgb[i * 3] = bgra[i * 4 + 2];
            rgb[i * 3 + 1] = bgra[i * 4 + 1];
            rgb[i * 3 + 2] = bgra[i * 4];
        }
    }
    return bgra != nullptr;
}

}  // namespace

bool writePng(const std::wstring& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3;
        raw.insert(raw.end(), row, row + width * 3);
    }
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Reserved first: GCC 12 then stops taking the pushes into the empty vector for overflows.
    std::vector<std::uint8_t> header;
    header.reserve(13);
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter set, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibStored(raw));
    putChunk(png, "IEND", {});
    std::ofstream file(path.c_str(), std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file);
}

std::wstring saveWindowPicture(HWND window, const std::wstring& name) {
    const std::wstring path = screenshotFolder() + L"\\" + name + L".png";
    const auto skip = [&](const std::string& reason) {
        // An older picture under the name would pass for this run's.
        DeleteFileW(path.c_str());
        std::printf("screenshot %s skipped: %s\n", std::string(name.begin(), name.end()).c_str(), reason.c_str());
        std::fflush(stdout);
        return std::wstring();
    };
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    const bool own = owner == GetCurrentProcessId();
    if (!own && !isChildProcess(owner)) return skip("the window belongs to neither this test nor a child it started");
    if (!IsWindowVisible(window)) return skip("the window is hidden");
    RECT rect{};
    if (!GetWindowRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top)
        return skip("the window has no size");
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    // Once its owner's loop has painted: a window of this process from its own drawing
    // surface, frame and all, so that another program's window in front does not spoil it; a
    // child's window as the screen shows it, and only while nothing of another program covers it.
    Sleep(300);
    if (const std::string cover = own ? std::string() : coveringWindow(window, owner); !cover.empty())
        return skip("a window of another program covers it (" + cover + ")");
    std::vector<std::uint8_t> rgb;
    if (!copyPixels(window, own, width, height, rgb)) return skip("its pixels could not be read");
    if (const std::string cover = own ? std::string() : coveringWindow(window, owner); !cover.empty())
        return skip("a window of another program came up over it (" + cover + ")");
    return writePng(path, width, height, rgb) ? path : skip("the file could not be written");
}

}  // namespace testing_support
