#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/Result.h"

namespace tintwell {

// Saves `bytes` at `path` the way a careful `cp` or shell redirection would, and gives the
// message to show the user when it cannot:
// - a regular file is replaced atomically: the bytes go to a temporary file in its folder
//   (unnamed where the system allows, so that nothing is left behind even if the program is
//   killed), are flushed and then renamed over it; the file keeps its mode, owner and group
//   where the process may set them;
// - a file the process may not write is refused (CreateFailedMessage), whatever its folder
//   allows;
// - where no temporary file can be made beside it (a read-only folder), or where the rename
//   would cut it off from its other hard links, the file is written in place, and its old
//   bytes are put back if that fails;
// - a symbolic link is followed: its target is written (or created, when it dangles);
// - an existing target that is not a regular file (a device, a FIFO) is written into, never
//   replaced;
// - "-" is standard output.
// Termination signals that arrive while a name or an in-place write is half done are held
// until it is whole again, and a file-size limit is an error instead of ending the program.
// CreateFailedMessage: the target cannot be written at all (no permission, folder missing, a
// folder or an empty name, a loop of links), and nothing was touched. WriteFailedMessage:
// writing, flushing or renaming failed (disk full, size limit, I/O error), and an existing
// target keeps its old bytes.
Result<void> writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The same with the file's bytes given in pieces, written one after another; large files
// then need not be put together in memory first.
using ByteSpan = std::span<const uint8_t>;
Result<void> writeFileAtomically(const std::string& path, std::span<const ByteSpan> pieces);

inline constexpr const char* StandardStreamPath = "-";
inline constexpr const char* CreateFailedMessage = "Could not create the file.";
inline constexpr const char* WriteFailedMessage = "Could not write the file.";

}  // namespace tintwell
