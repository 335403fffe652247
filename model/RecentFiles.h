#pragma once

// The palettes last opened or saved, most recent first, as the File menu and the welcome
// screen list them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tintwell {

inline constexpr size_t MaxRecentFiles = 8;

// `path` goes first, once; beyond eight, the oldest drop off.
void rememberRecentFile(std::vector<std::string>& files, const std::string& path);
// `path` leaves the list (a file found missing when chosen).
void forgetRecentFile(std::vector<std::string>& files, const std::string& path);

// The stored form: the names one after another, each ended by a zero byte, which no name
// holds. Reading keeps the first eight different non-empty names.
std::vector<uint8_t> recentFilesBytes(const std::vector<std::string>& files);
std::vector<std::string> recentFilesFromBytes(const std::vector<uint8_t>& bytes);

}  // namespace tintwell
