#include "cli/Progress.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli/Args.h"

namespace tintwell::cli {

namespace {

bool errorIsTerminal() {
#if defined(_WIN32)
    return ::_isatty(::_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

int terminalColumns() {
#if !defined(_WIN32)
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
#endif
    return 80;
}

void writeError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// "7 s", "2 min 5 s": how long is left, rounded up.
std::string duration(int64_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + " s";
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

}  // namespace

ProgressBar::ProgressBar(std::string what, int32_t total, bool quiet)
    : what_(std::move(what)),
      total_(std::max(total, 1)),
      wanted_(!quiet && errorIsTerminal()),
      start_(std::chrono::steady_clock::now()),
      delay_(std::chrono::milliseconds(500)) {
    if (!wanted_) return;
    if (const char* text = std::getenv("TINTWELL_PROGRESS_DELAY")) {
        if (const auto ms = parseInteger(text); ms && *ms >= 0)
            delay_ = std::chrono::milliseconds(*ms);
    }
    columns_ = terminalColumns();
}

ProgressBar::~ProgressBar() {
    erase();
}

std::string ProgressBar::line(int32_t done, std::chrono::steady_clock::duration elapsed) const {
    done = std::clamp(done, 0, total_);
    const int64_t percent = int64_t{done} * 100 / total_;
    std::string left;
    if (done > 0 && done < total_) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        const int64_t remaining = ms * (total_ - done) / done;
        left = ", " + duration((remaining + 999) / 1000) + " left";
    }
    const std::string head = what_ + " " +
                             std::string(percent < 10    ? 2
                                         : percent < 100 ? 1
                                                         : 0,
                                         ' ') +
                             std::to_string(percent) + "% [";
    const std::string tail =
        "] row " + std::to_string(done) + " of " + std::to_string(total_) + left;
    // The bar takes what the line leaves, so that the line never wraps.
    const int room = columns_ - 1 - static_cast<int>(head.size() + tail.size());
    const int width = std::clamp(room, 0, 40);
    const int filled = static_cast<int>(int64_t{width} * done / total_);
    std::string text = head + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(width - filled), '-') + tail;
    if (static_cast<int>(text.size()) > columns_ - 1)
        text.resize(static_cast<size_t>(columns_ - 1));
    return text;
}

void ProgressBar::update(int32_t done) {
    if (!wanted_) return;
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    if (elapsed < delay_) return;
    std::string text = line(done, elapsed);
    if (text == shown_) return;
    // Spaces over what a longer line before left.
    const size_t cover = shown_.size() > text.size() ? shown_.size() - text.size() : 0;
    writeError("\r" + text + std::string(cover, ' '));
    shown_ = std::move(text);
}

void ProgressBar::erase() {
    if (shown_.empty()) return;
    writeError("\r" + std::string(shown_.size(), ' ') + "\r");
    shown_.clear();
}

}  // namespace tintwell::cli
