#pragma once

#include <cstddef>

namespace tintwell {

// Zero-filled memory straight from the system, so only the pages in use take room. With
// `populate`, every page is had at once instead of at its first use.
void* mapZeroed(size_t bytes, bool populate);
void unmapZeroed(void* p, size_t bytes);

// A fixed-size table of `count` zeroed items in such memory; the search's cell tables,
// which are large and mostly never touched.
template <class T>
class ZeroedTable {
  public:
    ZeroedTable() = default;
    ZeroedTable(size_t count, bool populate)
        : items_(static_cast<T*>(mapZeroed(count * sizeof(T), populate))),
          bytes_(count * sizeof(T)) {}
    ~ZeroedTable() {
        if (items_) unmapZeroed(items_, bytes_);
    }
    ZeroedTable(ZeroedTable&& o) noexcept : items_(o.items_), bytes_(o.bytes_) {
        o.items_ = nullptr;
    }
    ZeroedTable& operator=(ZeroedTable&& o) noexcept {
        if (this != &o) {
            if (items_) unmapZeroed(items_, bytes_);
            items_ = o.items_;
            bytes_ = o.bytes_;
            o.items_ = nullptr;
        }
        return *this;
    }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    T* data() const { return items_; }
    bool empty() const { return items_ == nullptr; }

  private:
    T* items_ = nullptr;
    size_t bytes_ = 0;
};

}  // namespace tintwell
