#include "platform/WindowsRegistryKey.h"

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <utility>

namespace tintwell {

namespace {

// Value names are ASCII in our key; a wide copy is what the registry takes.
std::wstring wide(const std::string& name) {
    return std::wstring(name.begin(), name.end());
}

}  // namespace

WindowsRegistryKey::WindowsRegistryKey(std::wstring subkey) : subkey_(std::move(subkey)) {}

std::optional<std::vector<uint8_t>> WindowsRegistryKey::query(const std::string& name,
                                                              size_t bufferSize) const {
    // Opened for each value and for querying only: a key that cannot be opened makes every
    // value absent.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // Never a null buffer, which would ask for the size instead of the data. A value larger
    // than the buffer gives ERROR_MORE_DATA, which counts as absent.
    std::vector<uint8_t> data(bufferSize > 0 ? bufferSize : 1);
    DWORD size = static_cast<DWORD>(bufferSize);
    const LONG status =
        RegQueryValueExW(key, wide(name).c_str(), nullptr, nullptr, data.data(), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    data.resize(size);
    return data;
}

void WindowsRegistryKey::set(const std::string& name, Type type, const std::vector<uint8_t>& data) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, wide(name).c_str(), 0, type == Type::Binary ? REG_BINARY : REG_DWORD,
                   data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
}

}  // namespace tintwell

#endif
