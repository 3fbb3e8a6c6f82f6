// A test fixture that sets environment variables for one test and puts them back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace testing_support {

class EnvironmentTest : public testing::Test {
protected:
    // Sets the variable (nullptr removes it), first keeping what it was.
    void set(const wchar_t* name, const wchar_t* value);
    ~EnvironmentTest() override;

private:
    std::map<std::wstring, std::optional<std::wstring>> saved_;
};

}  // namespace testing_support
