// Names and numbers shared by more than one part of the launcher: file and folder names,
// exit codes, captions. Each is defined here once.
#pragma once

namespace tamrix {

// Every way the process can end. The runtime installer's own codes of 2 and more pass through.
namespace exitcode {
inline constexpr int success = 0;
inline constexpr int windowClassFailed = 1;
inline constexpr int failure = 4;
}  // namespace exitcode

// The application message the worker posts to the progress window when it has finished.
inline constexpr unsigned workerDoneMessage = 0x8001;  // WM_APP + 1

inline constexpr wchar_t errorCaption[] = L"TAMRIX Error";

// Folders and state files, relative names as they are appended to a folder path.
inline constexpr wchar_t tmpArchiveSubdir[] = L"\\tmp_archvie";
inline constexpr wchar_t locationIniName[] = L"location.ini";
inline constexpr wchar_t compactPathIniName[] = L"compactPath.ini";
inline constexpr wchar_t acceptDatName[] = L"accept.dat";
inline constexpr wchar_t cadDatName[] = L"cad.dat";
inline constexpr wchar_t installSetFolder[] = L"\\uninstall\\isl";
inline constexpr wchar_t installSetFileName[] = L"\\isl.dat";
inline constexpr wchar_t bridgewayFileName[] = L"\\bw.dat";
inline constexpr wchar_t lockFileName[] = L"\\lockfile";

// The three archives that carry the runtime's own installer.
inline constexpr const wchar_t* installerArchiveNames[] = {
    L"runtime_installer_base.isa",
    L"runtime_ext_win64.isa",
    L"runtime_ext_cad_win64.isa",
};

// The payload files that the driver extracts first, in this order.
inline constexpr wchar_t versionInfoName[] = L"version.info";
inline constexpr wchar_t licenseTextName[] = L"license_runtime_en_US.txt";
inline constexpr wchar_t prerequisitesInstallerName[] = L"Runtime_Library_Installer.exe";

// The payload's download list: per archive its expected size and SHA-256 digest.
inline constexpr wchar_t sizeFileName[] = L"size";

}  // namespace tamrix
