// The information file "version.info": its lines, the check of the names they hold, and the two
// counted lists at its end.
#pragma once

#include <string>

#include "runtime/runtime_info.h"

struct SetupEnv;
class KwErrorProvider;
namespace TXLogger {
class Logger;
}

// The information file: UTF-8 text read in text mode (CR LF reads as LF, 0x1A ends it), split
// at line feeds. A line past the end reads as empty. The file is read whole and closed at once,
// so that a report while its lines are used can still remove the setup folder it lies in.
class InfoFile {
public:
    explicit InfoFile(const std::wstring& path);

    bool isOpen() const { return opened; }
    // True when reading failed for another reason than the end of the file.
    bool readFailed() const { return failed; }
    // True when no line is left: the text after the last line feed is no line when it is empty.
    bool atEnd() const { return position >= content.size(); }
    std::wstring readLine();

private:
    std::string content;
    std::size_t position = 0;
    bool opened = false;
    bool failed = false;
};

// The number at the start of a count line: optional white space and sign, then digits; what
// follows them is ignored. False when there is no such number or it does not fit an int.
bool parseCountLine(const std::wstring& line, int& count);

// The lines of the fixed part that RuntimeInfo does not keep.
struct InfoFixedLines {
    std::wstring prefsName;
    std::wstring defaultParent;
};

// Lines 1 to 12 into info and env's developmentHeader, all read before anything is asked, and
// then the check of the names they and the two lists hold: the version, the preferences name
// (when used), the model file name, the plug-in archive name (when not empty) and every
// install-set name, alone and followed by ".isa" or ".tar", must be plain names. The file stays
// positioned after line 12.
InfoFixedLines readFixedPart(InfoFile& file, SetupEnv& env, RuntimeInfo& info);

// The product list and the install-set list, read after line 12; info.runtimeRoot must be set.
// A count line that is not a number, or that counts more names than the file still holds, is
// reported through errors, and so is a set name that is not a plain name (core/plain_name.h),
// alone or followed by ".isa" or ".tar".
void readBridgewayProductsToInfo(InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger,
                                 KwErrorProvider& errors);
void readInstallSetToInfo(InfoFile& file, RuntimeInfo& info, TXLogger::Logger& logger, KwErrorProvider& errors);

// True when the version line can name one folder below the runtime parent: a plain name
// (core/plain_name.h) without "=".
bool isUsableVersionFolderName(const std::wstring& version);
