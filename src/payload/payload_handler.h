// The launcher's open payload: found once, kept open for the run, and extracted into folders
// entry by entry on request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/unique_handles.h"

class KwErrorProvider;
namespace TXLogger {
class Logger;
}

// The data offset that the last PayloadHandler found; only one reader exists at a time.
extern std::uint64_t payloadOffset;

class PayloadHandler {
public:
    // Opens path and finds the payload; when it lies in the sibling ".dat" file, path is
    // rewritten to that file's path. Every failure is reported through errors (never returns).
    // The caller's string must outlive the reader. With a logger, an entry that does not fit its
    // destination is logged by name when an extraction passes over it or fails on it.
    PayloadHandler(std::wstring& path, KwErrorProvider& errors, TXLogger::Logger* logger = nullptr);
    ~PayloadHandler();
    PayloadHandler(const PayloadHandler&) = delete;
    PayloadHandler& operator=(const PayloadHandler&) = delete;

    // Extracts every regular file whose output path (destDir + "\" + entry path) contains one of
    // names, or every file when names is empty; the stream's folders are always made. A name that
    // matches nothing is no error; a broken stream is reported.
    void extractFiles(const std::wstring& destDir, const std::vector<const wchar_t*>& names);

    std::wstring& path;
    tamrix::UniqueStdioFile file;
    bool separateFile = false;
    KwErrorProvider* errors;
    TXLogger::Logger* logger;
    std::unique_ptr<char[]> ioBuffer;
};

// extractFiles' name filters for names kept as wide strings; the pointers stay valid while the
// strings are unchanged.
inline std::vector<const wchar_t*> namePointers(const std::vector<std::wstring>& names) {
    std::vector<const wchar_t*> pointers;
    pointers.reserve(names.size());
    for (const std::wstring& name : names) pointers.push_back(name.c_str());
    return pointers;
}
