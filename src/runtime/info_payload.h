// The information reader: reads "version.info", asks what must be asked, prepares the runtime
// folder and makes the runtime object of the mode that the file selects.
#pragma once

#include <memory>
#include <string>

struct SetupEnv;
class BaseRuntime;
class LicenseAgreementProvider;
class AskPathProvider;

// Fills env's developmentHeader, appFolder (when empty) and runtimeRoot. Every name of the file
// that becomes a path component is checked (info_file.h) before anything is asked or written.
std::shared_ptr<BaseRuntime> parseInfoPayload(SetupEnv& env, const std::wstring& infoPath,
                                              const std::wstring& licencePath, bool ask,
                                              LicenseAgreementProvider& licence, AskPathProvider& askPath,
                                              bool exactVersion, const std::wstring& runtimePath);
