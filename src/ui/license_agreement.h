// The licence window "License Agreement": the text, accept and decline, "Exit" and "Agree".
#pragma once

#include <windows.h>

#include <string>

#include "ui/license_agreement_provider.h"

class LicenseAgreement : public LicenseAgreementProvider {
public:
    constexpr LicenseAgreement() = default;
    ~LicenseAgreement() override = default;

    // True after "Agree" and at once when not enabled; false when the window could not be
    // built. "Exit" and the close box end the process instead.
    bool show(HINSTANCE instance, const std::wstring& licenceFile) override;

    HWND agreeButton = nullptr;
    bool enabled = true;
};

// The one licence window of the program; the window procedure reaches agreeButton directly.
extern LicenseAgreement licenseAgreement;
