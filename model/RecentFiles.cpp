/*
 * Keeps a list of paths without repeats, newest first, and converts it to zero-ended bytes and
 * back. Remembering a path first forgets its earlier copy, so reopening a file moves it to the
 * front. Paths are compared as exact text, so two spellings of one file are two entries.
 */
#include "model/RecentFiles.h"

#include <algorithm>

namespace tintwell {

void rememberRecentFile(std::vector<std::string>& files, const std::string& path) {
    if (path.empty()) return;
    forgetRecentFile(files, path);
    files.insert(files.begin(), path);
    if (files.size() > MaxRecentFiles) files.resize(MaxRecentFiles);
}

void forgetRecentFile(std::vector<std::string>& files, const std::string& path) {
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
}

std::vector<uint8_t> recentFilesBytes(const std::vector<std::string>& files) {
    std::vector<uint8_t> bytes;
    for (const std::string& name : files) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return bytes;
}

std::vector<std::string> recentFilesFromBytes(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> files;
    auto start = bytes.begin();
    while (start != bytes.end() && files.size() < MaxRecentFiles) {
        const auto end = std::find(start, bytes.end(), uint8_t(0));
        std::string name(start, end);
        if (!name.empty() && std::find(files.begin(), files.end(), name) == files.end())
            files.push_back(std::move(name));
        // A last name without its zero byte is still taken; stepping past the end is avoided then.
        start = end == bytes.end() ? end : end + 1;
    }
    return files;
}

}  // namespace tintwell
