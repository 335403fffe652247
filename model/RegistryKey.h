#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tintwell {

// The per-user key that holds the preferences: named values of exact length, binary or
// 32-bit. The editor's key lives on QSettings; tests and the CLI use MemoryRegistryKey.
class RegistryKey {
  public:
    enum class Type { Binary, Dword };

    virtual ~RegistryKey() = default;

    // The value's bytes, or nothing when it is missing or larger than `bufferSize` bytes
    // (data that does not fit the caller's buffer counts as absent).
    virtual std::optional<std::vector<uint8_t>> query(const std::string& name,
                                                      size_t bufferSize) const = 0;
    // Write failures are not reported: the caller ignores them.
    virtual void set(const std::string& name, Type type, const std::vector<uint8_t>& data) = 0;
};

class MemoryRegistryKey final : public RegistryKey {
  public:
    struct Value {
        Type type;
        std::vector<uint8_t> data;
        friend bool operator==(const Value&, const Value&) = default;
    };

    std::optional<std::vector<uint8_t>> query(const std::string& name,
                                              size_t bufferSize) const override;
    void set(const std::string& name, Type type, const std::vector<uint8_t>& data) override;

    // Names in the order they were first written.
    const std::vector<std::string>& writeOrder() const { return order_; }
    const std::map<std::string, Value>& values() const { return values_; }

  private:
    std::map<std::string, Value> values_;
    std::vector<std::string> order_;
};

}  // namespace tintwell
