/*
 * Runs the command line tool through runCli and pins exit status 0 for version and help, 2 for an
 * unknown or absent command.
 */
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
    EXPECT_NE(help.out.find("Exit status: 0 done; 1 a file"), std::string::npos);

    auto unknown = runCli({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    // rfind with position 0 matches only at the very start, so more text may follow this message.
    EXPECT_EQ(unknown.err.rfind("tintwell-cli: Unknown command \"frobnicate\".\n", 0), 0u);
    EXPECT_EQ(runCli({}).status, 2);
}

}  // namespace
}  // namespace tintwell::testing
