// The one path of a fatal error: hide the progress display, log, show the box, remove the
// setup folder, and end the run with the thrown exit code 4.
#include "core/errors.h"

#include "core/constants.h"
#include "core/error_box.h"
#include "core/file_helpers.h"
#include "core/logger.h"
#include "core/progress_provider.h"
#include "core/text_conversion.h"
#include "core/unique_handles.h"
#include "core/window_holder.h"

#include <windows.h>

// Keeps bare pointers, so the three objects must outlive the handler. They are dereferenced
// without a null check when an error is reported; only progress may be null.
KwErrorHandler::KwErrorHandler(const std::wstring* tempFolder, TXLogger::Logger* logger, WindowHolder* windowHolder,
                               bool guiEnabled)
    : tempFolder(tempFolder), logger(logger), windowHolder(windowHolder), guiEnabled(guiEnabled) {}

void KwErrorHandler::reportError(const std::wstring& message, const std::wstring& details) {
    if (progress != nullptr) progress->hide();
    failWithExitCode(message, details);
}

void KwErrorHandler::failWithExitCode(const std::wstring& message, const std::wstring& details) {
    // The argument is evaluated first, so window, log, box and clean-up are all finished before
    // endRun throws.
    endRun(destroyWindowAndFail(message, details, *tempFolder, *logger, *windowHolder, guiEnabled));
}

void endRun(int exitCode) { throw exitCode; }

int destroyWindowAndFail(const std::wstring& message, const std::wstring& details, const std::wstring& tempDir,
                         TXLogger::Logger& logger, WindowHolder& holder, bool showBox) {
    holder.destroyWindow();
    return kwSetupError(message, details, tempDir, logger, showBox);
}

// The order matters: the box blocks until the user closes it, so the failure is logged before it,
// and the setup folder is still there while it is open. The details go to the log only, not into
// the box.
int kwSetupError(const std::wstring& message, const std::wstring& details, const std::wstring& tempDir,
                 TXLogger::Logger& logger, bool showBox) {
    logger.log([&](std::ostream& out) { out << "EXIT FAILURE: " << toUtf8(message); });
    if (!details.empty()) logger.log([&](std::ostream& out) { out << "win32 error: " << toUtf8(details); });

    std::wstring text = message;
    if (!logger.path.empty()) text += L"\nSee log file for details:\n" + logger.path;
    if (showBox) showErrorBox(text);

    if (!tempDir.empty()) {
        logger.log([&](std::ostream& out) { out << "Removing temporary setup dir " << toUtf8(tempDir); });
        // The result is ignored: a folder that can't be removed changes neither the exit code nor
        // the report.
        removeDirectoryRecursive(tempDir, logger);
    }
    return tamrix::exitcode::failure;
}

// Call it directly after the failing call, since another API call in between may replace the
// thread's error code.
std::wstring lastErrorText() { return systemErrorText(GetLastError()); }

std::wstring systemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast; owned releases it on each return. IGNORE_INSERTS leaves placeholders such as %1 as
    // they are, because no arguments are passed for them.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buffer), 0,
                       nullptr);
    const tamrix::UniqueLocal<wchar_t*> owned(buffer);
    if (length == 0) return {};
    std::wstring text(buffer, length);
    // "Access is denied." arrives with CR LF as 19 characters and leaves with 17. The size check
    // keeps the subtraction from wrapping on shorter texts.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0) text.resize(text.size() - 2);
    return text;
}
