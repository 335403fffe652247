#pragma once

// Runs the built tintwell-cli (path in the TINTWELL_CLI environment variable, which every
// test program sets for itself)
// and captures its exit status, standard output and standard error.

#if defined(_WIN32)
#include "io/Utf16.h"
#include "io/WindowsFiles.h"
#else
#include <sys/wait.h>
#endif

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

#if defined(_WIN32)

inline std::wstring wideText(const std::string& utf8) {
    const auto utf16 = utf16FromUtf8(utf8);
    return utf16 ? std::wstring(utf16->begin(), utf16->end()) : std::wstring();
}

// One argument as the program's CommandLineToArgvW gives it back: quoted, with the
// backslashes before a quote (or before the closing quote) doubled.
inline std::wstring windowsQuote(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

inline CliResult runCli(const std::vector<std::string>& args) {
    const char* cli = std::getenv("TINTWELL_CLI");
    TempDir dir;
    std::wstring command = windowsQuote(wideText(cli ? cli : "tintwell-cli"));
    for (const auto& a : args) command += L" " + windowsQuote(wideText(a));
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    auto create = [&](const std::string& path) {
        return ::CreateFileW(wideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE out = create(dir.file("out"));
    const HANDLE err = create(dir.file("err"));
    const HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherited, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    CliResult r;
    // Wine, on a loaded machine, now and then fails to start a program at all (error 1359);
    // that says nothing of the program, so the start is tried again.
    bool created = false;
    DWORD notStarted = 0;
    for (int attempt = 0; attempt < 3 && !created; ++attempt) {
        if (attempt > 0) ::Sleep(200);
        created = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &process);
        notStarted = created ? 0 : ::GetLastError();
    }
    if (created) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(process.hProcess, &code)) r.status = static_cast<int>(code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    for (HANDLE h : {out, err, in}) ::CloseHandle(h);
    r.out = readText(dir.file("out"));
    r.err = readText(dir.file("err"));
    if (!created) r.err += "(the program did not start: error " + std::to_string(notStarted) + ")";
    return r;
}

#else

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

#endif

}  // namespace tintwell::testing
