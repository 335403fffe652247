#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/Args.h"
#include "cli/Commands.h"

namespace {

constexpr const char* Version = "tintwell-cli 4.2";

constexpr const char* Usage =
    "Usage: tintwell-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Palette work without a window, with the same engine as the Tintwell editor.\n"
    "\n"
    "Commands:\n"
    "  info FILE [--model NAME]           what a file holds, one line per entry\n"
    "  convert IN OUT --format FMT        write a palette in another format\n"
    "  new KIND -o OUT --format FMT       make a new or system palette\n"
    "  resize IN OUT --size N             change the number of entries\n"
    "  op IN OUT --op NAME                gradients, swaps, sorts, reverse, fill\n"
    "  report IN (--count | --average)    count colours or average them\n"
    "  effect IN OUT --effect NAME --value V   apply one of the fifteen effects\n"
    "  remap IMAGE --palette PAL --method M -o OUT       re-map an image onto a palette\n"
    "\n"
    "An input named - is standard input, an output named - standard output; -- ends the\n"
    "options, so that a file may be named -x.pal.\n"
    "Run \"tintwell-cli COMMAND --help\" for a command's options.\n"
    "Options: --help, --version\n";

// Whatever a command printed must have reached standard output: a full disk or a closed
// pipe behind it is an error like any other, not a silent success.
int checkedOutput(int status) {
    std::cout.flush();
    const bool written = std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written) return status;
    std::cerr << "Could not write to standard output.\n";
    return 1;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << Usage;
        return 1;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        std::cout << Usage;
        return 0;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::cout << Version << "\n";
        return 0;
    }
    using namespace tintwell::cli;
    const Command* const commands[] = {
        &infoCommand(), &convertCommand(), &newCommand(),    &resizeCommand(),
        &opCommand(),   &reportCommand(),  &effectCommand(), &remapCommand(),
    };
    for (const Command* c : commands) {
        if (std::strcmp(first, c->name) == 0) return runCommand(*c, argc - 1, argv + 1);
    }
    std::cerr << "Unknown command \"" << first << "\".\n" << Usage;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails and is reported, instead of the program
    // being ended without a word.
    ::signal(SIGXFSZ, SIG_IGN);
    return checkedOutput(run(argc, argv));
}
