// The runtime licence: shown once per user and runtime version, and recorded when accepted.
#pragma once

#include <string>

struct SetupEnv;
struct RuntimeInfo;
class LicenseAgreementProvider;

// Shows the licence of info's runtime version unless this user accepted it before, and records
// the acceptance in info's runtime preferences folder. With windows off show returns at once;
// a licence that could not be shown is not recorded, so that the next run asks again.
void acceptLicence(SetupEnv& env, const RuntimeInfo& info, LicenseAgreementProvider& licence,
                   const std::wstring& licencePath);
