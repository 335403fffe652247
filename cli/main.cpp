/*
 * Entry point of a command-line palette tool: it settles the process's streams and arguments,
 * picks a command by its first argument and turns the outcome into the exit status. main first
 * prepares the platform: Windows gets binary streams and arguments rebuilt as UTF-8, other systems
 * ignore the file-size signal. run then answers the help and version options itself or hands the
 * remaining arguments to the matching command. Its status passes through checkedOutput last,
 * because a failed write can change the result only once all printing is done.
 */
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "io/Utf16.h"
#endif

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
    "  name IN OUT --entry E --name TEXT  name a colour (or --palette-name, --columns)\n"
    "  compare ORIGINAL RESULT            how far an image lies from another (deltaE)\n"
    "\n"
    "An input named - is standard input, an output named - standard output; -- ends the\n"
    "options, so that a file may be named -x.pal.\n"
    "A command that writes a palette writes the kind --format names; without it, the kind\n"
    "OUT's extension belongs to (.gpl, .act, .hex, ...), else the input's own.\n"
    "A command that reads a palette takes --in-format FMT (the names of --format) to read it\n"
    "as that kind instead of telling its kind from its bytes and name, as - needs for kinds\n"
    "known only by their names.\n"
    "convert, op, effect and remap take several inputs with --out-dir DIR: each is written\n"
    "into DIR under its own name with the extension of the kind written, one after another\n"
    "(-j N: N at once), going on after a file that fails; the status is then 1.\n"
    "On a terminal, long work and batches show a progress bar on standard error; --quiet\n"
    "leaves it out.\n"
    "Run \"tintwell-cli COMMAND --help\" for a command's options.\n"
    "Options: --help, --version\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read or written, or does not suit the\n"
    "command (the message names it); 2 a wrong command line: an unknown command or option,\n"
    "a missing or malformed argument, or a value outside its range.\n";

// Whatever a command printed must have reached standard output: a full disk or a closed
// pipe behind it is an error like any other, not a silent success.
int checkedOutput(int status) {
    std::cout.flush();
    // Two buffers may hold text, that of std::cout and that of stdout, so both are flushed; ferror
    // also catches a failure left over from an earlier write.
    const bool written = std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written) return status;
    std::cerr << "tintwell-cli: Could not write to standard output.\n";
    // Lost output replaces the command's own status, even one that already reported another
    // failure.
    return tintwell::cli::FileFailed;
}

int run(int argc, char** argv) {
    using namespace tintwell::cli;
    // argv[1] may be read only past this test. A bare call counts as a wrong command line, so the
    // usage goes to standard error, while --help prints the same text to standard output with
    // status 0.
    if (argc < 2) {
        std::cerr << Usage;
        return WrongCommandLine;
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
    // A command is found only if it is listed here; its name field is what the user types,
    // compared with case.
    const Command* const commands[] = {
        &infoCommand(),   &convertCommand(), &newCommand(),   &resizeCommand(), &opCommand(),
        &reportCommand(), &effectCommand(),  &remapCommand(), &nameCommand(),   &compareCommand(),
    };
    for (const Command* c : commands) {
        // Dropping the program name makes the command's name argument 0: for "tintwell-cli info
        // a.pal" argc goes from 3 to 2 and argv starts at "info".
        if (std::strcmp(first, c->name) == 0) return runCommand(*c, argc - 1, argv + 1);
    }
    std::cerr << "tintwell-cli: Unknown command \"" << first << "\".\n" << Usage;
    return WrongCommandLine;
}

#if defined(_WIN32)
// The arguments as UTF-8, the program's own encoding of names: main's argv is in the ANSI
// code page, which cannot name every file.
std::vector<std::string> utf8Arguments() {
    // Stays empty when the command line cannot be split, and main then keeps the argv it was
    // given.
    std::vector<std::string> arguments;
    int count = 0;
    // The pointers and the strings come in one block, so the single LocalFree after the loop
    // releases them all.
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) {
            const std::wstring_view one(wide[i]);
            // wchar_t is 16 bits wide on Windows, so copying unit by unit loses nothing, surrogate
            // pairs included.
            arguments.push_back(tintwell::utf8FromUtf16(std::u16string(one.begin(), one.end())));
        }
        ::LocalFree(wide);
    }
    return arguments;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // Palettes and images written to "-", and piped in, are bytes; text goes out with "\n"
    // line ends as on every other system.
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stdin), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> arguments = utf8Arguments();
    std::vector<char*> pointers;
    // The pointers lead into the strings themselves, so they are taken only once arguments is
    // complete: a later push_back could move the strings. Both vectors live until main returns, so
    // they outlast run.
    for (std::string& a : arguments) pointers.push_back(a.data());
    // Keeps the C convention that argv[argc] is null.
    pointers.push_back(nullptr);
    if (!arguments.empty()) {
        argc = static_cast<int>(arguments.size());
        argv = pointers.data();
    }
#else
    // Past a file-size limit a write then fails and is reported, instead of the program
    // being ended without a word.
    ::signal(SIGXFSZ, SIG_IGN);
#endif
    return checkedOutput(run(argc, argv));
}
