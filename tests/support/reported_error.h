// A KwErrorProvider for tests: reportError throws ReportedError, so a test can catch the
// report and look at its message instead of ending the process.
#pragma once

#include <functional>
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
        if (atReport) atReport();
        throw ReportedError{message, details};
    }
    // Runs at the report, before the stack unwinds: where the real report's clean-up runs.
    std::function<void()> atReport;
};

}  // namespace testing_support
