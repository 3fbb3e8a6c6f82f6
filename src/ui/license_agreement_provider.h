// The licence question as the information reader sees it; LicenseAgreement implements it.
#pragma once

#include <windows.h>

#include <string>

class LicenseAgreementProvider {
public:
    virtual ~LicenseAgreementProvider() = default;
    // True when the acceptance is to be recorded: the user agreed, or windows are off. False
    // when the licence could not be shown. Leaving the window ends the process.
    virtual bool show(HINSTANCE instance, const std::wstring& licenceFile) = 0;
};
