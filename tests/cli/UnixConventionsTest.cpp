// The command line among other Unix tools: pipes and "-", "--", devices and FIFOs as outputs,
// errors on standard output, file-size limits, and files the user may not write.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/CliRunner.h"
#include "support/TestFiles.h"
#if !defined(_WIN32)
#include "support/Unprivileged.h"
#endif

namespace tintwell::testing {
namespace {

#if !defined(_WIN32)
std::string cliPath() {
    const char* path = std::getenv("TINTWELL_CLI");
    return path ? path : "tintwell-cli";
}

// Runs a shell script (in which $CLI is the program) in `folder` in a forked child, after
// `setup` (a limit, other rights), with standard output and error captured and standard
// input from /dev/null unless the script says otherwise.
CliResult runScript(const std::string& folder, const std::string& script,
                    const std::function<bool()>& setup = {}, const std::string& cli = cliPath()) {
    TempDir capture;
    const std::string out = capture.file("out"), err = capture.file("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || in < 0 || ::chdir(folder.c_str()) != 0) _exit(120);
        ::dup2(o, STDOUT_FILENO);
        ::dup2(e, STDERR_FILENO);
        ::dup2(in, STDIN_FILENO);
        if (setup && !setup()) _exit(121);
        ::setenv("CLI", cli.c_str(), 1);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    CliResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readText(out);
    r.err = readText(err);
    return r;
}

// A folder holding vga.pal (a JASC palette) and its bytes.
struct Folder {
    TempDir dir;
    std::string vga;
    Folder() {
        const auto made = runCli({"new", "vga", "-o", dir.file("vga.pal"), "--format", "jasc"});
        EXPECT_EQ(made.status, 0) << made.err;
        vga = readText(dir.file("vga.pal"));
    }
    CliResult run(const std::string& script, const std::function<bool()>& setup = {}) const {
        return runScript(dir.path().string(), script, setup);
    }
};

#endif

TEST(CliUnix, StandardInputAndOutputByDash) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    const auto listed = runCli({"info", f.dir.file("vga.pal")});
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const char* script :
         {"cat vga.pal | \"$CLI\" info -", "cat vga.pal | \"$CLI\" info /dev/stdin",
          "\"$CLI\" info - < vga.pal"}) {
        SCOPED_TRACE(script);
        const auto r = f.run(script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, listed.out);
    }

    // "-" as an output is standard output, in a pipe as in a file.
    const auto toPipe = f.run("\"$CLI\" new vga -o - --format jasc | cat");
    EXPECT_EQ(toPipe.status, 0) << toPipe.err;
    EXPECT_EQ(toPipe.out, f.vga);
    const auto converted = f.run("cat vga.pal | \"$CLI\" convert - - --format riff > riff.pal");
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(runCli({"info", f.dir.file("riff.pal")}).out.substr(0, 20), "kind: RIFF palette\nf");
    EXPECT_FALSE(std::filesystem::exists(f.dir.path() / "-"));

    // An input from a terminal or device is refused, not waited on.
    const auto fromNull = f.run("\"$CLI\" info -");
    EXPECT_EQ(fromNull.status, 1);
    EXPECT_EQ(fromNull.err, "tintwell-cli: standard input: Could not open the file.\n");
#endif
}

TEST(CliUnix, KindsKnownByNameComeThroughStandardInputWithInFormat) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    writeFile(f.dir.file("v.hex"), std::string("ff0000\n00ff00\n"));
    std::filesystem::copy_file(tintwell::testing::dataDir() + "/four8.bmp",
                               f.dir.path() / "four8.bmp");
    const auto named = runCli({"info", f.dir.file("v.hex")});
    ASSERT_EQ(named.status, 0) << named.err;
    // Without it the bytes alone tell no kind, as before.
    const auto plain = f.run("cat v.hex | \"$CLI\" info -");
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.err,
              "tintwell-cli: standard input: Tintwell could not recognise this file type.\n");
    const auto info = f.run("cat v.hex | \"$CLI\" info --in-format hex -");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, named.out);

    // Every command that reads a palette takes it.
    struct Case {
        const char* script;
        const char* out;  // what standard output holds, when it is the point
    };
    for (const Case& c : {
             Case{"cat v.hex | \"$CLI\" convert --in-format hex - - --format hex",
                  "ff0000\n00ff00\n"},
             Case{"cat v.hex | \"$CLI\" resize --in-format hex - - --size 1", "ff0000\n"},
             Case{"cat v.hex | \"$CLI\" op --in-format hex - - --op reverse", "00ff00\nff0000\n"},
             Case{"cat v.hex | \"$CLI\" effect --in-format hex - - --effect negative --value 0",
                  "00ffff\nff00ff\n"},
             Case{"cat v.hex | \"$CLI\" report --in-format 12 - --count",
                  "2 different entries found in the palette.\n2 different entries found in the "
                  "selection.\n"},
             Case{"cat v.hex | \"$CLI\" remap four8.bmp --palette - --in-format hex --method "
                  "nearest -o - | head -c 2",
                  "BM"},
         }) {
        SCOPED_TRACE(c.script);
        const auto r = f.run(c.script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
#endif
}

#if !defined(_WIN32)
// The address space of the child that runs a script, in megabytes.
std::function<bool()> memoryLimit(rlim_t megabytes) {
    return [megabytes] {
        const struct rlimit limit { megabytes << 20, megabytes << 20 };
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
    };
}

// Whether the program starts at all within the limit: a sanitized build reserves far more
// address space than any limit that means something here.
bool startsWithin(const Folder& f, rlim_t megabytes) {
    return f.run("\"$CLI\" --version", memoryLimit(megabytes)).status == 0;
}
#endif

TEST(CliUnix, AStreamThatDoesNotFitInMemoryIsAFailureOnItsFile) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    if (!startsWithin(f, 100)) GTEST_SKIP() << "the program needs more than 100 MB to start";
    std::filesystem::copy_file(tintwell::testing::dataDir() + "/four8.bmp",
                               f.dir.path() / "four8.bmp");
    // Every command that reads, from a stream larger than the memory it may have.
    for (const char* command : {
             "info -",
             "convert - out.gpl",
             "resize - out.gpl --size 4",
             "op - out.gpl --op reverse",
             "report - --count",
             "effect - out.gpl --effect negative --value 0",
             "remap - --palette vga.pal --method nearest -o out.bmp",
             "remap four8.bmp --palette - --method nearest -o out.bmp",
         }) {
        SCOPED_TRACE(command);
        const auto r = f.run(std::string("head -c 200000000 /dev/zero | \"$CLI\" ") + command,
                             memoryLimit(100));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tintwell-cli: standard input: Could not open the file.\n");
        EXPECT_FALSE(std::filesystem::exists(f.dir.path() / "out.gpl"));
        EXPECT_FALSE(std::filesystem::exists(f.dir.path() / "out.bmp"));
    }
#endif
}

TEST(CliUnix, AStreamOverTheSizeLimitIsRefusedWithoutHoldingItTwice) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    if (!startsWithin(f, 1600)) GTEST_SKIP() << "the program needs more than 1600 MB to start";
    // The limit is 1 GB and 1 MB; read up to it and a byte more, then refused, the stream
    // fits in 1600 MB only when nothing copies what has come so far.
    const auto r = f.run("head -c 1100000000 /dev/zero | \"$CLI\" info -", memoryLimit(1600));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tintwell-cli: standard input: Could not open the file.\n");
#endif
}

#if !defined(_WIN32)
// Runs a script with standard error on a pseudo-terminal of 100 columns, as a user's
// terminal would take it, and gives what reached the terminal and the exit status.
CliResult runOnTerminal(const std::string& folder, const std::string& script,
                        const std::string& delay) {
    CliResult r;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return r;
    const std::string slaveName = ::ptsname(master);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int slave = ::open(slaveName.c_str(), O_RDWR);
        const int null = ::open("/dev/null", O_RDWR);
        if (slave < 0 || null < 0 || ::chdir(folder.c_str()) != 0) _exit(120);
        winsize size{};
        size.ws_col = 100;
        size.ws_row = 24;
        ::ioctl(slave, TIOCSWINSZ, &size);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        ::close(master);
        ::setenv("CLI", cliPath().c_str(), 1);
        ::setenv("TINTWELL_PROGRESS_DELAY", delay.c_str(), 1);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got > 0) {
            r.err.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the last program on the terminal has gone
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// What a run left on a terminal of 100 columns is bars alone: redrawn in place, never wider
// than the terminal, then erased, with no newline anywhere.
void expectBarsThenErased(const std::string& err) {
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    EXPECT_NE(err.find("% [#"), std::string::npos) << err;
    ASSERT_GE(err.size(), 2u);
    const size_t last = err.rfind('\r', err.size() - 2);
    ASSERT_NE(last, std::string::npos);
    const std::string erased = err.substr(last + 1);
    EXPECT_EQ(erased.back(), '\r');
    EXPECT_EQ(erased.find_first_not_of(' '), erased.size() - 1) << "the bar is erased";
    for (size_t at = 0; (at = err.find('\r', at)) != std::string::npos;) {
        const size_t next = std::min(err.find('\r', at + 1), err.size());
        EXPECT_LT(next - at - 1, 100u) << "a line wider than the terminal";
        at = next;
    }
}
#endif

TEST(CliUnix, ProgressBarOnATerminalOnly) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    // An image of 100 rows, so that the progress step comes a few times.
    std::string bitmap = readText(tintwell::testing::dataDir() + "/scene.bmp");
    ASSERT_EQ(bitmap.substr(0, 2), "BM");
    const std::string remap =
        "\"$CLI\" remap scene.bmp --palette vga.pal --method dither -o out.bmp";
    writeFile(f.dir.file("scene.bmp"), bitmap);
    const int32_t height = static_cast<int32_t>(static_cast<uint8_t>(bitmap[22]) |
                                                static_cast<uint8_t>(bitmap[23]) << 8);

    // With no delay the bar shows from the first step: the rows, the percentage, redrawn
    // in place, within the terminal's width; then it is erased, and nothing else is left.
    const auto shown = runOnTerminal(f.dir.path().string(), remap, "0");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.err.find("\rRe-mapping "), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find(" of " + std::to_string(height)), std::string::npos) << shown.err;
    expectBarsThenErased(shown.err);
    EXPECT_TRUE(std::filesystem::exists(f.dir.path() / "out.bmp"));

    // A short run (under the default half second), --quiet, and a standard error that is no
    // terminal show nothing at all; a failure's message is all there is then.
    EXPECT_EQ(runOnTerminal(f.dir.path().string(), remap, "500").err, "");
    EXPECT_EQ(runOnTerminal(f.dir.path().string(), remap + " --quiet", "0").err, "");
    EXPECT_EQ(runOnTerminal(f.dir.path().string(), remap + " 2>err.txt; cat err.txt >&2", "0").err,
              "");
    EXPECT_EQ(
        runOnTerminal(f.dir.path().string(),
                      "\"$CLI\" remap none.bmp --palette vga.pal --method dither -o o.bmp", "0")
            .err,
        "tintwell-cli: none.bmp: Could not open the file.\r\n");
#endif
}

TEST(CliUnix, ImageColorsProgressBarOnATerminalOnly) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    std::filesystem::copy_file(tintwell::testing::dataDir() + "/scene.bmp",
                               f.dir.path() / "scene.bmp");
    const std::string folder = f.dir.path().string();
    // Each way of making a palette from an image, and info's count, with the stages each
    // passes through in order and the file it writes.
    struct Case {
        const char* command;
        std::vector<std::string> stages;
        const char* written;
    } cases[] = {
        {"convert scene.bmp out.gpl --reduce 16",
         {"Counting colors ", "Reducing colors ", "] box "},
         "out.gpl"},
        {"convert scene.bmp out.gpl --reduce 16 --method best",
         {"Counting colors ", "Reducing colors ", "Refining colors ", "] round "},
         "out.gpl"},
        {"convert scene.bmp out.gpl --all 1024",
         {"Counting colors ", "Listing colors "},
         "out.gpl"},
        {"info scene.bmp --json >info.json", {"Counting colors "}, "info.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string convert = std::string("\"$CLI\" ") + c.command;
        const auto shown = runOnTerminal(folder, convert, "0");
        EXPECT_EQ(shown.status, 0) << shown.err;
        size_t at = 0;
        for (const std::string& stage : c.stages) {
            at = shown.err.find(stage, at);
            EXPECT_NE(at, std::string::npos) << stage << " after what came before:\n" << shown.err;
        }
        expectBarsThenErased(shown.err);
        // What is written is what is written without a bar.
        const std::string withBar = readText(f.dir.file(c.written));
        EXPECT_FALSE(withBar.empty());
        EXPECT_EQ(runOnTerminal(folder, convert + " --quiet", "0").err, "");
        EXPECT_EQ(readText(f.dir.file(c.written)), withBar);
        EXPECT_EQ(runOnTerminal(folder, convert + " 2>err.txt; cat err.txt >&2", "0").err, "");
        EXPECT_EQ(runOnTerminal(folder, convert, "500").err, "");
    }
    // A batch counts its files on a bar of its own, done at once or not, and draws none of
    // a file's; a file's message takes the bar off the line, which comes back after it.
    std::filesystem::copy_file(f.dir.file("scene.bmp"), f.dir.file("again.bmp"));
    std::filesystem::create_directory(f.dir.path() / "out");
    const std::string batch =
        "\"$CLI\" convert scene.bmp none.bmp again.bmp --out-dir out "
        "--reduce 16 --format gimp ";
    const std::string missing = "tintwell-cli: none.bmp: Could not open the file.\r\n";
    for (const char* jobs : {"-j 1", "-j 2"}) {
        SCOPED_TRACE(jobs);
        const auto shown = runOnTerminal(folder, batch + jobs, "0");
        EXPECT_EQ(shown.status, 1);
        const size_t at = shown.err.find(missing);
        ASSERT_NE(at, std::string::npos) << shown.err;
        const std::string after = shown.err.substr(at + missing.size());
        expectBarsThenErased(after);
        EXPECT_NE(after.find("\rconvert 100% [#"), std::string::npos) << after;
        EXPECT_NE(after.find("] file 3 of 3"), std::string::npos) << after;
        EXPECT_EQ(shown.err.find("Counting colors"), std::string::npos) << shown.err;
        // Before the message, the bar (when the failing file was not the first done) erased.
        if (at > 0) expectBarsThenErased(shown.err.substr(0, at));
        EXPECT_EQ(runOnTerminal(folder, batch + jobs + " --quiet", "0").err, missing);
    }

    // A failure after the count starts on a clean line.
    const std::string failed =
        runOnTerminal(folder, "\"$CLI\" convert scene.bmp out.gpl --all 16", "0").err;
    const std::string message =
        "tintwell-cli: 776 different colors found in the image. Use all colors needs a size of "
        "at least 776; use --reduce for a smaller palette.\r\n";
    ASSERT_GT(failed.size(), message.size());
    EXPECT_EQ(failed.substr(failed.size() - message.size()), message);
    expectBarsThenErased(failed.substr(0, failed.size() - message.size()));
#endif
}

TEST(CliUnix, FifoInputNeverWaitsToOpen) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    ASSERT_EQ(::mkfifo(f.dir.file("f.pal").c_str(), 0644), 0);
    // Without a writer the old program never returned; the time limit ends it then.
    const auto r = f.run("timeout 20 \"$CLI\" info f.pal");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tintwell-cli: f.pal: Could not open the file.\n");
#endif
}

TEST(CliUnix, DoubleDashEndsTheOptions) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    std::filesystem::copy_file(f.dir.path() / "vga.pal", f.dir.path() / "-dash.pal");
    const auto info = f.run("\"$CLI\" info -- -dash.pal");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out.substr(0, 18), "kind: JASC palette");
    const auto convert = f.run("\"$CLI\" convert --format riff -- -dash.pal -out.pal");
    EXPECT_EQ(convert.status, 0) << convert.err;
    EXPECT_TRUE(std::filesystem::exists(f.dir.path() / "-out.pal"));
    // Without "--" a leading dash is still an option.
    const auto option = f.run("\"$CLI\" info -dash.pal");
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.err, "tintwell-cli: Unknown option -dash.pal.\n");
#endif
}

TEST(CliUnix, WriteErrorsOnStandardOutputAreReported) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    struct Case {
        const char* script;
        const char* message;
    };
    for (const Case& c : {Case{"\"$CLI\" info vga.pal > /dev/full",
                               "tintwell-cli: Could not write to standard output.\n"},
                          Case{"\"$CLI\" report vga.pal --count > /dev/full",
                               "tintwell-cli: Could not write to standard output.\n"},
                          Case{"\"$CLI\" convert vga.pal - --format riff > /dev/full",
                               "tintwell-cli: standard output: Could not write the file.\n"}}) {
        SCOPED_TRACE(c.script);
        const auto r = f.run(c.script);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
    }
#endif
}

TEST(CliUnix, DevicesAndFifosAsOutputsAreWrittenInto) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    // As root, nodes of the test's own, so that a faulty program replaces none of the system's.
    const std::string null = deviceNode(f.dir, "null", 3);
    const std::string full = deviceNode(f.dir, "full", 7);
    if (!null.empty() && !full.empty()) {
        const auto toNull = runCli({"convert", f.dir.file("vga.pal"), null, "--format", "riff"});
        EXPECT_EQ(toNull.status, 0) << toNull.err;
        const auto toFull = runCli({"convert", f.dir.file("vga.pal"), full, "--format", "riff"});
        EXPECT_EQ(toFull.status, 1);
        EXPECT_EQ(toFull.err, "tintwell-cli: " + full + ": Could not write the file.\n");
        struct stat st {};
        EXPECT_TRUE(::stat(null.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
        EXPECT_TRUE(::stat(full.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
    }
    ASSERT_EQ(::mkfifo(f.dir.file("out.fifo").c_str(), 0644), 0);
    const auto r = f.run(
        "timeout 20 cat out.fifo > got.pal & timeout 20 \"$CLI\" new vga -o out.fifo --format "
        "jasc; "
        "status=$?; wait; exit $status");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(f.dir.file("got.pal")), f.vga);
    struct stat st {};
    EXPECT_TRUE(::stat(f.dir.file("out.fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
#endif
}

TEST(CliUnix, FileSizeLimitIsReported) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    writeFile(f.dir.file("old.pal"), std::string("old"));
    const auto r = f.run("\"$CLI\" convert vga.pal old.pal --format jasc", [] {
        const struct rlimit limit { 200, 200 };
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tintwell-cli: old.pal: Could not write the file.\n");
    EXPECT_EQ(readText(f.dir.file("old.pal")), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path()),
                            std::filesystem::directory_iterator()),
              2);
#endif
}

TEST(CliUnix, ReadOnlyFileIsRefusedForAnOrdinaryUser) {
#if defined(_WIN32)
    GTEST_SKIP() << "runs shell scripts with a POSIX shell, its pipes, FIFOs, /dev/full, rlimits "
                    "and other uids";
#else
    Folder f;
    giveToTestUser(f.dir.path(), 0755);
    // The program itself may lie where the test user cannot reach it.
    const std::string cli = f.dir.file("tintwell-cli");
    std::filesystem::copy_file(cliPath(), cli);
    ::chmod(cli.c_str(), 0755);
    writeFile(f.dir.file("ro.pal"), f.vga);
    giveToTestUser(f.dir.file("ro.pal"), 0444);
    const auto r = runScript(f.dir.path().string(), "\"$CLI\" convert vga.pal ro.pal --format riff",
                             becomeTestUser, cli);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "tintwell-cli: ro.pal: Could not create the file.\n");
    EXPECT_EQ(readText(f.dir.file("ro.pal")), f.vga);
#endif
}

}  // namespace
}  // namespace tintwell::testing
