#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tintwell::cli {

// A one-line bar on standard error while long work runs: what is done, the percentage and
// the time left, redrawn in place and erased at the end (or when the bar goes, whatever
// ends the work). It shows only when standard error is a terminal, the caller does not ask
// for quiet, and the work has run longer than the delay: half a second, or the milliseconds
// of TINTWELL_PROGRESS_DELAY. Nothing is written at all otherwise, so that what a script
// captures of standard error is only the messages.
class ProgressBar {
  public:
    // `what` ("Re-mapping") comes first on the line; `total` is the number of rows.
    ProgressBar(std::string what, int32_t total, bool quiet);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Whether the bar may show at all: where it never will, the work needs no hook for it.
    bool wanted() const { return wanted_; }
    // `done` of the rows are finished. Cheap when nothing changes on the line.
    void update(int32_t done);
    // Takes the bar off the line, if it is there.
    void erase();

  private:
    std::string line(int32_t done, std::chrono::steady_clock::duration elapsed) const;

    std::string what_;
    int32_t total_;
    bool wanted_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::duration delay_;
    std::string shown_;  // the line on the terminal now; empty when there is none
    int columns_ = 80;
};

}  // namespace tintwell::cli
