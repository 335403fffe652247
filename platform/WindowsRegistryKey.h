#pragma once

// Windows only: the preferences key in the per-user registry through the registry calls
// themselves. Qt's native settings cannot write a value of raw bytes (a byte array becomes a
// REG_SZ "@ByteArray(...)" string, or UTF-16 text in a REG_BINARY value) and read a REG_BINARY
// value as UTF-16 text, so the stored values would not be the REG_BINARY and REG_DWORD values
// other programs and earlier versions read and write.

#if defined(_WIN32)

#include <string>

#include "model/RegistryKey.h"

namespace tintwell {

class WindowsRegistryKey final : public RegistryKey {
  public:
    // A subkey of HKEY_CURRENT_USER, by default the editor's own.
    explicit WindowsRegistryKey(std::wstring subkey = L"SOFTWARE\\Tintwell\\4");

    std::optional<std::vector<uint8_t>> query(const std::string& name,
                                              size_t bufferSize) const override;
    void set(const std::string& name, Type type, const std::vector<uint8_t>& data) override;
    // Each value is in the registry once it is set.
    void sync() {}

  private:
    std::wstring subkey_;
};

}  // namespace tintwell

#endif
