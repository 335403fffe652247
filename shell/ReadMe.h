#pragma once

#include <string>

namespace tintwell {

// "&Read me": readme.txt in the program's folder (or, once installed, in the shared data
// folder beside it) opened with the desktop's viewer. A missing file is not reported; a
// desktop without a viewer gets a message saying where the file is.
std::string readMePath(const std::string& programDirectory);
std::string readMeNotOpenedMessage(const std::string& path);
void openReadMe();

}  // namespace tintwell
