// How tests talk to the stand-in programs (tamrixapplication.exe, Runtime_Library_Installer.exe):
// environment variables, inherited through every process the launcher starts, and the record
// file each stand-in appends to.
//
// A record is UTF-8 text, one block per start of a stand-in:
//   program <file name of the stand-in>
//   commandline <the raw command line>
//   parameters <the command line after the program's own token, as the caller built it>
//   folder <working folder>
//   started <GetSystemTimePreciseAsFileTime, 100 ns units, decimal>
//   arg <one line per argument as CommandLineToArgvW splits it, the program's own excluded>
//   logfile found|absent   (Runtime_Library_Installer.exe only: a file at the "-log" path
//                          when it started)
//   end
#pragma once

namespace testing_support::stand_in {

// The file tamrixapplication.exe appends its record to; beside the program when unset.
inline constexpr wchar_t appRecordVariable[] = L"TAMRIX_APP_RECORD";

// Runtime_Library_Installer.exe: its record file (no record when unset: it runs from the
// launcher's setup folder, which a file left there would keep), the exit code it ends with
// (decimal or 0x hex, default 0) and the exact text of the log file it writes at the path
// given after "-log" (default three lines).
inline constexpr wchar_t prereqRecordVariable[] = L"TAMRIX_PREREQ_RECORD";
inline constexpr wchar_t prereqExitVariable[] = L"TAMRIX_PREREQ_EXIT";
inline constexpr wchar_t prereqLogVariable[] = L"TAMRIX_PREREQ_LOG";

inline constexpr char defaultPrereqLog[] =
    "Runtime library installer started\r\nInstalling components\r\nRuntime library installer finished\r\n";

}  // namespace testing_support::stand_in
