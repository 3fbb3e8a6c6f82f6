// A KwErrorProvider for tests: reportError throws ReportedError, so a test can catch the
// report and look at its message instead of ending the process.
#pragma once

#include <string>

#include "core/errors.h"

namespace testing_support {

struct ReportedError {
    std::wstring message;
    std::wstring details;
};

class ThrowingErrorProvider : public KwErrorProvider {
public:
    [[noreturn]] void reportError(const std::wstring& message, const std::wstring& details) override {
        throw ReportedError{message, details};
    }
};

}  // namespace testing_support
