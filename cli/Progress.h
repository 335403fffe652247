#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "formats/TrueColor.h"

namespace tintwell::cli {

// A one-line bar on standard error while long work runs: what is done, the percentage and
// the time left, redrawn in place and erased at the end (or when the bar goes, whatever
// ends the work). It shows only when standard error is a terminal, the caller does not ask
// for quiet, and the work has run longer than the delay: half a second, or the milliseconds
// of TINTWELL_PROGRESS_DELAY. Nothing is written at all otherwise, so that what a script
// captures of standard error is only the messages.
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
    // `done` of the steps are finished. Cheap when nothing changes on the line.
    void update(int64_t done);
    // The next stage of the work, on the same line from 0%; the time left is reckoned from
    // its start, while the delay still runs from the first.
    void restart(std::string what, int64_t total, std::string unit);
    // Takes the bar off the line, if it is there.
    void erase();

  private:
    std::string line(int64_t done, std::chrono::steady_clock::duration elapsed) const;

    std::string what_;
    int64_t total_;
    std::string unit_;
    bool wanted_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point stageStart_;
    std::chrono::steady_clock::duration delay_;
    std::string shown_;  // the line on the terminal now; empty when there is none
    int columns_ = 80;
};

// The progress of making a palette from an image's colours, drawn on `bar` a stage at a time;
// nothing (and so no cost in the work) when the bar never shows.
ColorProgress colorProgressOn(ProgressBar& bar);

}  // namespace tintwell::cli
