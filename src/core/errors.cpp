// The one path of a fatal error: hide the progress display, log, show the box, remove the
// setup folder, and end the run with the thrown exit code 4.
#include "core/errors.h"

#include "core/constants.h"
#include "core/error_box.h"
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/progress_provider.h"
#include "core/text_conversion.h"
#include "core/window_holder.h"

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
