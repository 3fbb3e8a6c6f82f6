// The launch driver: one run from the parsed options to the started application, with the
// install steps on the worker thread (worker_thread.h) while the main thread pumps window messages.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "core/argument_parser.h"

// One run of the launcher; the result is the process exit code.
int createRuntime(HINSTANCE instance, const TokenList& arguments, const std::wstring& tmpdir,
                  const std::wstring& prefsdir, const std::wstring& sValue, bool guiEnabled, bool autoModify,
                  bool ask);

// The text that names a failure that is not an exit code, for the log and the error box.
std::wstring describeException(const std::exception_ptr& failure);
