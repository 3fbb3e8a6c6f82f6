// Starting curl.exe: always the one in the Windows system folder, never one found on the
// search path (which begins in the launcher's own, possibly downloaded, folder).
#pragma once

#include <string>

class KwErrorProvider;

// GetSystemDirectoryW + "\curl.exe"; empty when the system folder cannot be told.
std::wstring systemCurlPath();

// Runs program hidden with the parameters in workingFolder and waits for it. Returns its exit
// code (0 when that cannot be read); a program that cannot be started is reported as
// "FAILED starting subprocess curl.", which does not return.
int runCurlProgram(const std::wstring& program, const std::wstring& parameters, const std::wstring& workingFolder,
                   KwErrorProvider& errors);
