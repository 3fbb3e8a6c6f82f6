// Environment variables set for one test, restored when its fixture goes.
#include "support/environment_fixture.h"

#include "core/file_helpers.h"

#include <windows.h>

namespace testing_support {

void EnvironmentTest::set(const wchar_t* name, const wchar_t* value) {
    if (!saved_.count(name)) {
        std::wstring old;
        saved_[name] = getEnvironmentVariable(name, old) ? std::optional(old) : std::nullopt;
    }
    SetEnvironmentVariableW(name, value);
}

EnvironmentTest::~EnvironmentTest() {
    for (const auto& [name, value] : saved_) SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace testing_support
