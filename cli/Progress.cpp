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
#include <optional>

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

ProgressBar::ProgressBar(std::string what, int64_t total, bool quiet, std::string unit)
    : what_(std::move(what)),
      total_(std::max<int64_t>(total, 1)),
      unit_(std::move(unit)),
      wanted_(!quiet && errorIsTerminal()),
      start_(std::chrono::steady_clock::now()),
      stageStart_(start_),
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

std::string ProgressBar::line(int64_t done, std::chrono::steady_clock::duration elapsed) const {
    done = std::clamp<int64_t>(done, 0, total_);
    const int64_t percent = done * 100 / total_;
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
    std::string tail = "]";
    if (!unit_.empty()) {
        // The count padded to the total's width, so that the bar keeps its place.
        const std::string of = std::to_string(total_), count = std::to_string(done);
        tail +=
            " " + unit_ + " " + std::string(of.size() - count.size(), ' ') + count + " of " + of;
    }
    tail += unit_.empty() && !left.empty() ? left.substr(1) : left;
    // The bar takes what the line leaves, so that the line never wraps; room is kept for
    // the usual time left, so that the bar does not narrow once that appears.
    const size_t usualLeft = sizeof ", 59 s left" - 1;
    const size_t kept = tail.size() + (left.size() < usualLeft ? usualLeft - left.size() : 0);
    const int room = columns_ - 1 - static_cast<int>(head.size() + kept);
    const int width = std::clamp(room, 0, 40);
    const int filled = static_cast<int>(width * done / total_);
    std::string text = head + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(width - filled), '-') + tail;
    if (static_cast<int>(text.size()) > columns_ - 1)
        text.resize(static_cast<size_t>(columns_ - 1));
    return text;
}

void ProgressBar::update(int64_t done) {
    if (!wanted_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < delay_) return;
    std::string text = line(done, now - stageStart_);
    if (text == shown_) return;
    // Spaces over what a longer line before left.
    const size_t cover = shown_.size() > text.size() ? shown_.size() - text.size() : 0;
    writeError("\r" + text + std::string(cover, ' '));
    shown_ = std::move(text);
}

void ProgressBar::restart(std::string what, int64_t total, std::string unit) {
    what_ = std::move(what);
    total_ = std::max<int64_t>(total, 1);
    unit_ = std::move(unit);
    stageStart_ = std::chrono::steady_clock::now();
    update(0);
}

void ProgressBar::erase() {
    if (shown_.empty()) return;
    writeError("\r" + std::string(shown_.size(), ' ') + "\r");
    shown_.clear();
}

ColorProgress colorProgressOn(ProgressBar& bar) {
    if (!bar.wanted()) return {};
    return [&bar, stage = std::optional<ColorStage>()](ColorStage now, int64_t done,
                                                       int64_t total) mutable {
        if (now != stage) {
            stage = now;
            switch (now) {
                case ColorStage::Counting:
                    bar.restart("Counting colors", total, "");
                    break;
                case ColorStage::Listing:
                    bar.restart("Listing colors", total, "");
                    break;
                case ColorStage::Cutting:
                    bar.restart("Reducing colors", total, "box");
                    break;
                case ColorStage::Refining:
                    bar.restart("Refining colors", total, "round");
                    break;
            }
        }
        bar.update(done);
    };
}

}  // namespace tintwell::cli
