// Stand-in for the runtime's installer "setup.exe": records how it was started and what its
// working folder holds, registers the runtime root when asked, and ends with the asked code.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/unique_handles.h"
#include "record_writer.h"
#include "support/setup_stand_in_protocol.h"

namespace {

std::optional<std::wstring> variable(const wchar_t* name) {
    std::vector<wchar_t> buffer(32768);
    // The call returns 0 for an empty variable as well as for an unset one. Clearing the error
    // first keeps an older code from making an empty value look unset.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring(buffer.data(), n);
}

std::wstring argumentAfter(const wchar_t* key) {
    int argc = 0;
    const tamrix::UniqueLocal<LPWSTR*> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    std::wstring value;
    // The bound leaves out a key that is the last argument, as nothing follows it. When the key is
    // repeated, the last value wins.
    for (int i = 1; argv && i + 1 < argc; ++i)
        if (std::wcscmp(argv.get()[i], key) == 0) value = argv.get()[i + 1];
    return value;
}

// Writes one line per file with its size and its path relative to the start. Folders are entered
// but get no line, so an empty one leaves no trace.
void listFolder(const std::wstring& folder, const std::wstring& relative, std::ofstream& out) {
    WIN32_FIND_DATAW data;
    const tamrix::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            listFolder(folder + L"\\" + name, path, out);
        } else {
            // The size comes in two 32-bit halves: high 1 and low 0 give 4294967296.
            const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            out << size << ' ' << stand_in::toUtf8(path) << "\r\n";
        }
    } while (FindNextFileW(find.get(), &data));
}

bool registerRoot(const std::wstring& version, const std::wstring& root) {
    const std::wstring path = L"SOFTWARE\\TAMRIX\\TAMRIXRuntime" + version;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // Closes the key on both outcomes of the write below.
    const tamrix::UniqueRegKey owned(key);
    // The size is in bytes and includes the terminating null: a root of 4 characters is stored as
    // 10 bytes.
    const LSTATUS status = RegSetValueExW(key, L"TAMRIXROOT", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                                          static_cast<DWORD>((root.size() + 1) * sizeof(wchar_t)));
    return status == ERROR_SUCCESS;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace testing_support::stand_in;
    const unsigned long long started = stand_in::preciseNow();
    // The listing comes before the record, because setup.record may fall back to the program's own
    // folder and would then be listed if that is the working folder too.
    if (const auto listing = variable(setupListingVariable)) {
        std::vector<wchar_t> buffer(32768);
        const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        std::ofstream out(listing->c_str(), std::ios::binary | std::ios::trunc);
        listFolder(std::wstring(buffer.data(), n), L"", out);
    }
    if (!stand_in::appendRecord(stand_in::recordPath(setupRecordVariable, L"setup.record"), started)) return 3;

    if (const auto version = variable(setupRegisterVersionVariable)) {
        // The -flroot argument counts only when the variable is unset; a variable set to empty
        // gives an empty root.
        const std::wstring root = variable(setupRegisterRootVariable).value_or(argumentAfter(L"-flroot"));
        if (!registerRoot(*version, root)) return 3;
    }

    // An unset and an empty variable both end in exit code 0. Base 0 below accepts decimal and 0x
    // forms, and 0xC0000005 becomes the int -1073741819 with the same 32 bits.
    const std::wstring exitText = variable(setupExitVariable).value_or(L"");
    // Parsed as unsigned so that codes such as 0xC0000005 can be asked for too.
    return exitText.empty() ? 0 : static_cast<int>(std::wcstoul(exitText.c_str(), nullptr, 0));
}
