#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "formats/TrueColor.h"

namespace tintwell::cli {

// A one-line bar on standard error while long work runs: what is done, the percentage and
// the time left, redrawn in place and erased at the end (or when the bar goes, whatever
// ends the work). It shows only when standard error is a terminal, the caller does not ask
// for quiet, and the work has run longer than the delay: half a second, or the milliseconds
// of TINTWELL_PROGRESS_DELAY. Nothing is written at all otherwise, so that what a script
// captures of standard error is only the messages. A message written with writeMessage
// while a bar shows takes the bar off the line first; the next step draws it again. A bar
// may be updated from any thread.
class ProgressBar {
  public:
    // `what` ("Re-mapping") comes first on the line; `total` is the number of steps, each
    // a `unit` ("row"; none to show no count).
    ProgressBar(std::string what, int64_t total, bool quiet, std::string unit = "row");
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Whether the bar may show at all: where it never will, the work needs no hook for it.
    bool wanted() const { return wanted_; }
    // `done` of the steps are finished. Cheap when nothing changes on the line. The line is
    // redrawn at most 20 times a second (and at the end of each stage), since every write
    // to a terminal costs the work a little.
    void update(int64_t done);
    // The next stage of the work, on the same line from 0%; the time left is reckoned from
    // its start, while the delay still runs from the first.
    void restart(std::string what, int64_t total, std::string unit);
    // Takes the bar off the line, if it is there.
    void erase();

  private:
    friend void writeMessage(const std::string& text);
    // `now`: draw even if the last line went up a moment ago.
    void updateLocked(int64_t done, bool now = false);
    void eraseLocked();
    // The line for `done` steps into line_ (tail_ holding its end meanwhile).
    void compose(int64_t done, std::chrono::steady_clock::duration elapsed);
    // Writes sent_ to standard error at once.
    void send();

    std::string what_;
    int64_t total_;
    std::string unit_;
    bool wanted_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point stageStart_;
    std::chrono::steady_clock::duration delay_;
    std::chrono::steady_clock::time_point drawn_;  // when the line was last sent
    std::string shown_;  // the line on the terminal now; empty when there is none
    // Reused for every redraw, so that drawing takes no memory while the work runs.
    std::string line_, tail_, sent_;
    int columns_ = 80;

    // One terminal line for all bars and messages: the bar on it (the first made that may
    // show) and what guards it.
    static std::mutex lineLock_;
    static ProgressBar* onLine_;
};

// Writes `text` to standard error in one piece, after taking the bar off the line if one
// is on it. Every message of the program goes through here.
void writeMessage(const std::string& text);

// The progress of making a palette from an image's colours, drawn on `bar` a stage at a time;
// nothing (and so no cost in the work) when the bar never shows.
ColorProgress colorProgressOn(ProgressBar& bar);

}  // namespace tintwell::cli
