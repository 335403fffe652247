#pragma once

// Runs the built tintwell-cli (path in the TINTWELL_CLI environment variable, which every
// test program sets for itself)
// and captures its exit status, standard output and standard error.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace tintwell::testing {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline CliResult runCli(const std::vector<std::string>& args) {
    const char* cli = std::getenv("TINTWELL_CLI");
    TempDir dir;
    std::string command = shellQuote(cli ? cli : "tintwell-cli");
    for (const auto& a : args) command += " " + shellQuote(a);
    command +=
        " >" + shellQuote(dir.file("out")) + " 2>" + shellQuote(dir.file("err")) + " </dev/null";
    CliResult r;
    int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readText(dir.file("out"));
    r.err = readText(dir.file("err"));
    return r;
}

}  // namespace tintwell::testing
