// One run's environment for tests that call runtime steps directly: a temporary tree with a
// setup folder, an application folder and a runtime root, a real log file, a recording
// progress display and an error interface that throws the report.
#pragma once

#include <string>
#include <vector>

#include "core/logger.h"
#include "core/setup_env.h"
#include "runtime/runtime_info.h"
#include "support/recording_progress.h"
#include "support/reported_error.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"

namespace testing_support {

class RuntimeTestEnv {
public:
    // runtimeRootName may hold blanks, so that quoting shows in command lines.
    explicit RuntimeTestEnv(const std::wstring& runtimeRootName = L"runtime root");

    // The log's message lines, without the first line and without the time prefix.
    std::vector<std::string> logMessages() const;
    bool logHas(const std::string& message) const;

    TempDir temp;
    std::wstring logPath;
    TXLogger::Logger logger;
    RecordingProgress progress;
    ThrowingErrorProvider errors;
    SetupEnv env;
    RuntimeInfo info;
};

// Copies a program built beside the tests (a stand-in) to target, making the folders above it.
void copyProgramBesideTests(const std::wstring& fileName, const std::wstring& target);

// A launcher file whose payload holds the entries: a stand-in image, the marker, the tar stream.
void writeLauncherWithEntries(const std::wstring& path, const std::vector<TarEntry>& entries);

// The bytes of an archive that tests/runtime/CMakeLists.txt made beside the tests (fixtures/install).
std::string installFixtureArchive(const std::wstring& name);

// Creates the folder and its parents.
void makeFolders(const std::wstring& path);

}  // namespace testing_support
