#pragma once

// Names for the cases of parameterised suites. A case's name ends the test's name (and
// CTest's), so it comes from the case's own label where it has one: it reads, stays the same
// from run to run, and can be filtered for. Suites whose cases carry no label keep
// GoogleTest's index names (/0, /1, ...), which are as stable.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace tintwell::testing {

// A label as a test name, which may hold only letters, digits and underscores: the letters
// and digits kept, each word begun with a capital ("grey from all channels, red only" gives
// "GreyFromAllChannelsRedOnly"). Empty when the label has neither.
inline std::string caseName(std::string_view label) {
    std::string name;
    bool wordStart = true;
    for (const char ch : label) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(c)) : ch;
        wordStart = false;
    }
    return name;
}

// The name generator for suites whose cases carry a `name` or a `what`:
//   INSTANTIATE_TEST_SUITE_P(Examples, Suite, ::testing::Values(...), CaseName());
// Two cases of one suite with the same name are refused by GoogleTest when the suite starts.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        if constexpr (requires { info.param.name; }) {
            name = caseName(info.param.name);
        } else {
            name = caseName(info.param.what);
        }
        return name.empty() ? "Case" + std::to_string(info.index) : name;
    }
};

}  // namespace tintwell::testing
