#pragma once
// What every bench/ui_*.cpp program needs around its benchmarks: an offscreen screen larger
// than the window it measures (Qt's default offscreen screen is 800 x 600, which would shrink
// the window), and the editor's process-wide objects let go between benchmarks.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/Process.h"

namespace tintwell {

// Points QT_QPA_PLATFORM at an offscreen screen of the given size, unless another platform
// was asked for. Call before the QApplication is made; the file can go once it exists.
class BenchScreen {
  public:
    BenchScreen(int width, int height) {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform && std::string(platform) != "offscreen") return;
        path_ = (std::filesystem::temp_directory_path() /
                 ("tintwell-bench-" + std::to_string(::getpid()) + ".json"))
                    .string();
        std::ofstream(path_) << R"({"screens": [{"name": "Bench", "x": 0, "y": 0, "width": )"
                             << width << R"(, "height": )" << height
                             << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path_).c_str(), 1);
    }
    // Qt reads the file while the QApplication is made.
    void applicationMade() {
        if (!path_.empty()) std::filesystem::remove(path_);
        path_.clear();
    }
    ~BenchScreen() { applicationMade(); }
    BenchScreen(const BenchScreen&) = delete;
    BenchScreen& operator=(const BenchScreen&) = delete;

  private:
    std::string path_;
};

}  // namespace tintwell
