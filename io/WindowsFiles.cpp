/*
 * Prepares names for the wide-character file API and moves whole buffers through handles. readAt
 * and writeAll loop because one call may move less than asked and takes at most MaxTransfer.
 * readAt gives its own offset on each call, while writeAll relies on the handle's position moving
 * on.
 */
#if defined(_WIN32)

#include "io/WindowsFiles.h"

#include <algorithm>
#include <vector>

#include "io/Utf16.h"

namespace tintwell::windows {

std::optional<std::wstring> widePath(const std::string& utf8) {
    const auto utf16 = utf16FromUtf8(utf8);
    // The API stops at the first null, so a name holding one would mean a different, shorter name.
    if (!utf16 || utf16->find(u'\0') != std::u16string::npos) return std::nullopt;
    std::wstring wide(utf16->begin(), utf16->end());
    // Below the limit a name is left as the user gave it; "\\?\" would also turn off the
    // API's own clean-up of the name (slashes, "." and "..").
    if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    // With no buffer the call returns the size needed, terminator included; the second call
    // returns the length without it. If either fails, the name goes on unchanged.
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::vector<wchar_t> full(needed + 1);
    const DWORD got = ::GetFullPathNameW(wide.c_str(), needed + 1, full.data(), nullptr);
    if (got == 0 || got > needed) return wide;
    std::wstring absolute(full.data(), got);
    if (absolute.rfind(L"\\\\.\\", 0) == 0) return absolute;  // a device
    // The two leading backslashes give way to the prefix, so \\server\share becomes
    // \\?\UNC\server\share.
    if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

size_t readAt(HANDLE file, uint64_t offset, uint8_t* dst, size_t n) {
    size_t done = 0;
    while (done < n) {
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        // The position is split into 32-bit halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min(n - done, MaxTransfer));
        if (!::ReadFile(file, dst + done, ask, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

bool writeAll(HANDLE file, const uint8_t* data, size_t n) {
    while (n > 0) {
        DWORD wrote = 0;
        const DWORD ask = static_cast<DWORD>(std::min(n, MaxTransfer));
        // A write of 0 bytes counts as failure, as repeating it could loop forever. Earlier parts
        // stay written.
        if (!::WriteFile(file, data, ask, &wrote, nullptr) || wrote == 0) return false;
        data += wrote;
        n -= wrote;
    }
    return true;
}

}  // namespace tintwell::windows

#endif
