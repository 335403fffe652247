#pragma once

// A document holding n random colours: the palette the re-mapping benchmarks map onto.

#include <memory>
#include <random>

#include "model/PaletteDocument.h"

namespace tintwell::bench {

inline std::unique_ptr<PaletteDocument> randomPalette(int32_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 255);
    auto palette = std::make_unique<Palette>(n);
    for (int32_t i = 0; i < n; ++i)
        palette->setColor(i, {uint8_t(d(rng)), uint8_t(d(rng)), uint8_t(d(rng))});
    return std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
}

}  // namespace tintwell::bench
