// The runtime variants: one object per run brings the runtime up to date and starts the
// application. The install steps are virtual; each variant's bodies live in the file of its
// steps, named at each class; constructors, the factory and the steps that do nothing are in
// runtime_family.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/argument_parser.h"
#include "core/setup_env.h"
#include "runtime/prerequisites.h"
#include "runtime/runtime_info.h"

class PayloadHandler;
class CommandLine;
namespace TXLogger {
class Logger;
}

// Steps: application_start.cpp (application files, 3D-mouse configuration, start).
class BaseRuntime {
public:
    BaseRuntime(const SetupEnv& env, const RuntimeInfo& info);
    virtual ~BaseRuntime();
    BaseRuntime(const BaseRuntime&) = delete;
    BaseRuntime& operator=(const BaseRuntime&) = delete;

    virtual void unpackdata(PayloadHandler& payload) = 0;
    virtual void checkRestartRequired() = 0;
    virtual void installPrerequisites() = 0;
    virtual bool nothingToInstall() = 0;
    virtual void install3dMouseConfig();
    virtual bool noBridgewayProductsRequested() = 0;
    // Only the installer-driven variants have an installed runtime to modify.
    virtual void modifyInstallation();

    // Rewrites the runtime's settings file once in its life. An embedded variant's step
    // (embedded_runtime.cpp), declared here because the worker calls it through the base for a
    // CAD runtime without windows.
    void updateIniFile();
    // Starts the runtime's application with the pass-through arguments; does not wait for it.
    void startProgram(const TokenList& arguments);
    bool shouldPass3dMouseOption(const TokenList& arguments);
    // Extracts the model document, the splash library and the user plug-in archive.
    void unpackApplicationFiles(PayloadHandler& payload);

    SetupEnv env;
    TXLogger::Logger* logger;
    RuntimeInfo info;
    // Where the application is started from; the installer-driven variants take it from the
    // registry once the runtime's installer has run.
    std::wstring runtimeRoot;
    bool threeDMouseConfigured = false;
};

// Unpacks the runtime's ".isa" archive sets from the payload into the runtime root; the variant
// of plain embedded and compact mode. Steps: embedded_runtime.cpp, updateIniFile among them.
class EmbeddedRuntime : public BaseRuntime {
public:
    EmbeddedRuntime(const SetupEnv& env, const RuntimeInfo& info);
    ~EmbeddedRuntime() override;

    void unpackdata(PayloadHandler& payload) override;
    void checkRestartRequired() override;
    void installPrerequisites() override;
    bool nothingToInstall() override;
    // An unpacked runtime registers no products.
    bool noBridgewayProductsRequested() override;

    ExternalInstallerHandler externalInstallers;
    bool restartRequired = false;
};

// An embedded runtime that also needs the VC runtime libraries. Steps: embedded_runtime.cpp
// (the VC libraries before the embedded prerequisites).
class CadEmbeddedRuntime : public EmbeddedRuntime {
public:
    CadEmbeddedRuntime(const SetupEnv& env, const RuntimeInfo& info);

    void installPrerequisites() override;
};

// Hands the runtime's archives to the runtime's own installer "setup.exe".
// Steps: installer_runtime.cpp.
class RuntimeInstallerBase : public BaseRuntime {
public:
    RuntimeInstallerBase(const SetupEnv& env, const RuntimeInfo& info);

    void unpackdata(PayloadHandler& payload) override;
    // The installer does these itself.
    void checkRestartRequired() override;
    void installPrerequisites() override;
    bool nothingToInstall() override;
    void install3dMouseConfig() override;
    bool noBridgewayProductsRequested() override;
    void modifyInstallation() override;

    // Each variant advances the progress display only from its own kind of step.
    virtual void advanceCopyProgress(int n);
    virtual void advanceDownloadProgress(int n);

protected:
    // Brings the named archives into the destination folder (payload copy or download).
    virtual void copyFilesTo(PayloadHandler& payload, const std::vector<std::wstring>& names,
                             const std::wstring& destination) = 0;
    // Runs the installer, waits, applies the exit-code rule and takes the root from the registry.
    void startJavaInstaller(const std::wstring& installerPath, const std::wstring& installationRoot, bool modify,
                            const std::vector<std::wstring>& products);
};

// Downloads the archives from the download server through the system's curl.exe.
// Steps: download_runtime.cpp (the protocol and its progress); the rest in installer_runtime.cpp.
class DownloadRuntime : public RuntimeInstallerBase {
public:
    DownloadRuntime(const SetupEnv& env, const RuntimeInfo& info);
    ~DownloadRuntime() override;

    void advanceDownloadProgress(int n) override;

    // Fills both maps from the payload's "size", once per process.
    void loadSizeFile(PayloadHandler& payload);
    void readSizeFile(const std::wstring& path);
    // Starts the system's curl.exe hidden with the joined command line and returns its exit code.
    int runCurl(const CommandLine& commandLine);

    // Archive file name ("<set>.isa") to its SHA-256 in lower-case hex, and to its size in bytes.
    std::map<std::wstring, std::wstring> checksums;
    std::map<std::wstring, std::int64_t> sizes;

    // Program-wide, once per process: "size" was read; the server answered a probe.
    inline static bool sizeFileLoaded = false;
    inline static bool serverChecked = false;
    // Pause before an archive whose checksum failed is fetched again.
    static constexpr unsigned long checksumRetryPauseMs = 5000;

protected:
    void copyFilesTo(PayloadHandler& payload, const std::vector<std::wstring>& names,
                     const std::wstring& destination) override;
    // Ends the run when the server cannot be reached, once per process.
    void isServerAlive(const std::wstring& versionUrl);
    // Logs what the curl exit code means and where the server was; when fatal, ends the run.
    void parseCurlExitCodeAndThrow(int code, bool fatal);
    // Fetches one archive until it has the size and digest that "size" gives it; ends the run
    // after a second stall in a row or a third wrong checksum.
    void downloadArchive(const std::wstring& versionUrl, const std::wstring& name, const std::wstring& destination);
    // The base URL setting, read at its first use and kept, so that one run talks to one server
    // and a bad setting is refused before anything is fetched.
    const std::wstring& baseUrl();

    // Empty until the setting was read.
    std::wstring baseUrlSetting;
};

// Copies the archives out of the payload for the runtime's installer.
// Steps: installer_runtime.cpp (its copy and its progress, beside the shared installer steps).
class EmbeddedInstallerRuntime : public RuntimeInstallerBase {
public:
    EmbeddedInstallerRuntime(const SetupEnv& env, const RuntimeInfo& info);

    void advanceCopyProgress(int n) override;

protected:
    void copyFilesTo(PayloadHandler& payload, const std::vector<std::wstring>& names,
                     const std::wstring& destination) override;
};

// The variant that the information record selects: "embeddedinstaller", "download", then the CAD
// flag. Compact mode makes an embedded runtime (CAD or not): its own rules come before the
// object, in the runtime folder's choice (folder_preparation.cpp: the parent remembered per
// version in "compactPath.ini", records/remembered_choices.cpp, and no sets left to unpack).
std::shared_ptr<BaseRuntime> makeRuntime(const SetupEnv& env, const RuntimeInfo& info);
