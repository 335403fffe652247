#pragma once

#include <string>

namespace tintwell {

// "&Read me": readme.txt in the program's folder (or, once installed, in the shared data
// folder beside it) opened with the desktop's viewer. A missing file is not reported.
std::string readMePath(const std::string& programDirectory);
void openReadMe();

}  // namespace tintwell
