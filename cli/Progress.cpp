#include "cli/Progress.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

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

// Appends `value`, right-aligned in `width` characters. Nothing here allocates while the
// string has room: the bar redraws while the work runs, and small blocks taken from the heap
// among the work's large ones can keep memory from being reused, which the work then pays.
void appendNumber(std::string& out, int64_t value, size_t width = 0) {
    char digits[24];
    const size_t n =
        static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (n < width) out.append(width - n, ' ');
    out.append(digits, n);
}

// "7 s", "2 min 5 s": how long is left, rounded up.
void appendDuration(std::string& out, int64_t seconds) {
    if (seconds >= 60) {
        appendNumber(out, seconds / 60);
        out += " min ";
        seconds %= 60;
    }
    appendNumber(out, seconds);
    out += " s";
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
    // Room for the longest line and what the terminal is sent with it, taken before the work.
    const size_t room = static_cast<size_t>(columns_) + 128;
    line_.reserve(room);
    shown_.reserve(room);
    tail_.reserve(room);
    sent_.reserve(2 * room);
    std::lock_guard<std::mutex> lock(lineLock_);
    if (!onLine_) onLine_ = this;
}

std::mutex ProgressBar::lineLock_;
ProgressBar* ProgressBar::onLine_ = nullptr;

ProgressBar::~ProgressBar() {
    std::lock_guard<std::mutex> lock(lineLock_);
    eraseLocked();
    if (onLine_ == this) onLine_ = nullptr;
}

void ProgressBar::compose(int64_t done, std::chrono::steady_clock::duration elapsed) {
    done = std::clamp<int64_t>(done, 0, total_);
    const int64_t percent = done * 100 / total_;
    line_.clear();
    line_ += what_;
    line_ += ' ';
    appendNumber(line_, percent, 3);
    line_ += "% [";

    tail_.clear();
    tail_ += ']';
    if (!unit_.empty()) {
        // The count padded to the total's width, so that the bar keeps its place.
        tail_ += ' ';
        tail_ += unit_;
        tail_ += ' ';
        char digits[24];
        const auto width =
            static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, total_).ptr - digits);
        appendNumber(tail_, done, width);
        tail_ += " of ";
        appendNumber(tail_, total_);
    }
    size_t left = 0;
    if (done > 0 && done < total_) {
        const size_t before = tail_.size();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        const int64_t remaining = ms * (total_ - done) / done;
        tail_ += unit_.empty() ? " " : ", ";
        appendDuration(tail_, (remaining + 999) / 1000);
        tail_ += " left";
        left = tail_.size() - before + (unit_.empty() ? 1 : 0);
    }
    // The bar takes what the line leaves, so that the line never wraps; room is kept for
    // the usual time left, so that the bar does not narrow once that appears.
    const size_t usualLeft = sizeof ", 59 s left" - 1;
    const size_t kept = tail_.size() + (left < usualLeft ? usualLeft - left : 0);
    const int room = columns_ - 1 - static_cast<int>(line_.size() + kept);
    const int width = std::clamp(room, 0, 40);
    const int filled = static_cast<int>(width * done / total_);
    line_.append(static_cast<size_t>(filled), '#');
    line_.append(static_cast<size_t>(width - filled), '-');
    line_ += tail_;
    if (static_cast<int>(line_.size()) > columns_ - 1)
        line_.resize(static_cast<size_t>(columns_ - 1));
}

void ProgressBar::update(int64_t done) {
    if (!wanted_) return;
    std::lock_guard<std::mutex> lock(lineLock_);
    updateLocked(done);
}

void ProgressBar::updateLocked(int64_t done, bool now) {
    // A second bar while the first is on the line would draw over it.
    if (onLine_ != this) return;
    const auto time = std::chrono::steady_clock::now();
    if (time - start_ < delay_) return;
    const bool soon = time - drawn_ < std::chrono::milliseconds(50);
    if (soon && !now && done < total_ && !shown_.empty()) return;
    compose(done, time - stageStart_);
    if (line_ == shown_) return;
    // Spaces over what a longer line before left; all in one write.
    sent_.clear();
    sent_ += '\r';
    sent_ += line_;
    if (shown_.size() > line_.size()) sent_.append(shown_.size() - line_.size(), ' ');
    send();
    drawn_ = time;
    shown_.swap(line_);
}

void ProgressBar::restart(std::string what, int64_t total, std::string unit) {
    if (!wanted_) return;
    std::lock_guard<std::mutex> lock(lineLock_);
    what_ = std::move(what);
    total_ = std::max<int64_t>(total, 1);
    unit_ = std::move(unit);
    stageStart_ = std::chrono::steady_clock::now();
    updateLocked(0, true);
}

void ProgressBar::erase() {
    std::lock_guard<std::mutex> lock(lineLock_);
    eraseLocked();
}

void ProgressBar::eraseLocked() {
    if (shown_.empty()) return;
    sent_.assign(shown_.size() + 2, ' ');
    sent_.front() = sent_.back() = '\r';
    send();
    shown_.clear();
}

void ProgressBar::send() {
    std::fwrite(sent_.data(), 1, sent_.size(), stderr);
    std::fflush(stderr);
}

void writeMessage(const std::string& text) {
    std::lock_guard<std::mutex> lock(ProgressBar::lineLock_);
    if (ProgressBar::onLine_) ProgressBar::onLine_->eraseLocked();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

ColorProgress colorProgressOn(ProgressBar& bar) {
    if (!bar.wanted()) return {};
    return [&bar, stage = std::optional<ColorStage>()](ColorStage now, int64_t done,
                                                       int64_t total) mutable {
        if (now != stage) {
            // What each stage says, and what its steps are, in the order of ColorStage.
            static constexpr std::pair<const char*, const char*> Stages[] = {
                {"Counting colors", ""},
                {"Listing colors", ""},
                {"Reducing colors", "box"},
                {"Refining colors", "round"},
            };
            stage = now;
            const auto& [what, unit] = Stages[static_cast<size_t>(now)];
            bar.restart(what, total, unit);
        }
        bar.update(done);
    };
}

}  // namespace tintwell::cli
