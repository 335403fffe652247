#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintwell {

// Asks the system to back [data, data + bytes) with large pages where it can. Image-sized
// buffers are written once right after they are made; with small pages that first write
// takes a fault per 4 KB, which costs more than the writing itself.
void preferLargePages(void* data, size_t bytes);

// buffer becomes `size` copies of `value` in memory that prefers large pages. Throws what
// the vector throws when the memory cannot be had.
template <class T>
void assignLarge(std::vector<T>& buffer, size_t size, const T& value) {
    buffer.clear();
    buffer.reserve(size);
    preferLargePages(buffer.data(), size * sizeof(T));
    buffer.assign(size, value);
}

}  // namespace tintwell
