/*
 * Keeps the values in a map for lookup and the names in a separate vector, since the map sorts its
 * keys and would lose the order of first writes.
 */
#include "model/RegistryKey.h"

#include <algorithm>

namespace tintwell {

std::optional<std::vector<uint8_t>> MemoryRegistryKey::query(const std::string& name,
                                                             size_t bufferSize) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.data.size() > bufferSize) return std::nullopt;
    return it->second.data;
}

void MemoryRegistryKey::set(const std::string& name, Type type, const std::vector<uint8_t>& data) {
    // Setting a name again replaces its value but not its place.
    if (std::find(order_.begin(), order_.end(), name) == order_.end()) order_.push_back(name);
    values_[name] = Value{type, data};
}

}  // namespace tintwell
