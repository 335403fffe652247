#pragma once

// What the Windows side of io/ shares: names for the wide-character file API, and handles
// that close themselves. Only the Windows build includes this.

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace tintwell::windows {

// One call moves at most this much: ReadFile and WriteFile count in 32 bits.
inline constexpr size_t MaxTransfer = size_t(1) << 30;

// The UTF-8 name as the wide API takes it; nothing when it is no valid UTF-8. A name too
// long for the plain API (MAX_PATH) becomes its full "\\?\" form, which has no such limit.
std::optional<std::wstring> widePath(const std::string& utf8);

class Handle {
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { close(); }
    Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& o) noexcept {
        std::swap(h_, o.h_);
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    // Closes now, reporting what closing reports.
    bool close() {
        const HANDLE h = std::exchange(h_, INVALID_HANDLE_VALUE);
        return h == INVALID_HANDLE_VALUE || h == nullptr || ::CloseHandle(h) != 0;
    }

  private:
    HANDLE h_;
};

// Reads up to n bytes at `offset` (a positioned read: an offset in the OVERLAPPED of a
// handle opened for plain, blocking use); how many it got before the end or an error.
size_t readAt(HANDLE file, uint64_t offset, uint8_t* dst, size_t n);

// Writes all n bytes at the handle's position, following short writes.
bool writeAll(HANDLE file, const uint8_t* data, size_t n);

}  // namespace tintwell::windows

#endif
