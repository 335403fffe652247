#include "io/AtomicWriter.h"

// What the writers of both systems share; each system's own are in AtomicWriterPosix.cpp and
// AtomicWriterWindows.cpp.

namespace tintwell {

Result<void> writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    const ByteSpan whole[1] = {bytes};
    return writeFileAtomically(path, std::span<const ByteSpan>(whole));
}

}  // namespace tintwell
