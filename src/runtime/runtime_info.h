// What the information file says and what the launcher decided from it; copied by value
// into the runtime object and its prerequisites handler. The mode words are named here once.
#pragma once

#include <string>
#include <vector>

// The words of the mode line (line 3) and of the CAD flag line (line 7), compared exactly; any
// other mode line, an empty one among them, is the plain embedded mode.
namespace runtimemode {
inline constexpr wchar_t compact[] = L"compact";
inline constexpr wchar_t download[] = L"download";
inline constexpr wchar_t embeddedInstaller[] = L"embeddedinstaller";
inline constexpr wchar_t cadFlag[] = L"cad";
}  // namespace runtimemode

struct RuntimeInfo {
    std::wstring version;
    std::wstring prefsFolder;
    std::wstring runtimePrefsFolder;
    std::wstring mode;
    std::wstring modelFileName;
    std::wstring appName;
    std::wstring locale;
    std::wstring cadFlag;
    std::wstring progressDisplay;
    std::wstring userPluginArchive;
    std::wstring folderPolicy;
    // The chosen folder: the parent of the root of an unpacked runtime, the root of an installed one.
    std::wstring runtimeParent;
    std::wstring runtimeRoot;
    // Products named in the file and not yet registered, in file order.
    std::vector<std::wstring> bridgewayToRegister;
    // Archive names ("<set>.isa") of the sets named in the file and not yet installed, in file order.
    std::vector<std::wstring> archivesToInstall;

    bool isCompact() const { return mode == runtimemode::compact; }
    bool isDownload() const { return mode == runtimemode::download; }
    bool isEmbeddedInstaller() const { return mode == runtimemode::embeddedInstaller; }
    // The two modes that hand the runtime to its own installer and use an installed root.
    bool usesRuntimeInstaller() const { return isDownload() || isEmbeddedInstaller(); }
    bool isCad() const { return cadFlag == runtimemode::cadFlag; }
};
