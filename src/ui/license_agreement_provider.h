// The licence question as the information reader sees it; LicenseAgreement implements it.
#pragma once

#include <windows.h>

#include <string>

class LicenseAgreementProvider {
public:
    virtual ~LicenseAgreementProvider() = default;
    // Returns when the user agreed; leaving the window ends the process.
    virtual void show(HINSTANCE instance, const std::wstring& licenceFile) = 0;
};
