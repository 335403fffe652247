#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tintwell {

enum class WriteResult {
    Ok,
    CreateFailed,  // the temporary file could not be created (folder missing, no permission)
    WriteFailed,   // writing, flushing or renaming failed (disk full, size limit, I/O error)
};

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk and renames
// it over `path`. On any failure the temporary file is removed and an existing target is left
// exactly as it was. A symbolic link at `path` is followed, so the link stays a link.
WriteResult writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The same with the file's bytes given in pieces, written one after another; large files
// then need not be put together in memory first.
using ByteSpan = std::span<const uint8_t>;
WriteResult writeFileAtomically(const std::string& path, std::span<const ByteSpan> pieces);

inline constexpr const char* CreateFailedMessage = "Could not create the file.";
inline constexpr const char* WriteFailedMessage = "Could not write the file.";

// The same write, with the message to show the user on failure; nothing on success.
std::optional<std::string> writeFileReportingFailure(const std::string& path,
                                                     std::span<const uint8_t> bytes);
std::optional<std::string> writeFileReportingFailure(const std::string& path,
                                                     std::span<const ByteSpan> pieces);

}  // namespace tintwell
