#include <gtest/gtest.h>

#include "support/CliRunner.h"

namespace tintwell::testing {
namespace {

TEST(CliTest, VersionAndHelp) {
    auto version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tintwell-cli 4.2\n");

    auto help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: tintwell-cli"), std::string::npos);

    auto unknown = runCli({"frobnicate"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("Unknown command"), std::string::npos);
}

}  // namespace
}  // namespace tintwell::testing
