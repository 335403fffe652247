#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

namespace tintwell {

// Where a gathered read or write over a list of pieces has got to: the first piece not yet
// done, and how much of it is.
struct PiecesProgress {
    size_t next = 0;
    size_t within = 0;

    // Moves past `n` more bytes; pieces are counted done once full, empty ones at once.
    template <class Piece>
    void advance(std::span<const Piece> pieces, size_t n) {
        for (;;) {
            while (next < pieces.size() && within == pieces[next].size()) {
                ++next;
                within = 0;
            }
            if (n == 0 || next == pieces.size()) return;
            const size_t step = std::min(n, pieces[next].size() - within);
            within += step;
            n -= step;
        }
    }
};

}  // namespace tintwell
