#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/Palette.h"
#include "model/Rgb.h"

namespace tintwell {

// What every palette reader gets besides the file: the path (for name rules) and the blank
// colour for entries that no byte of the file fills.
struct ReadContext {
    std::string path;
    Rgb blank{0, 0, 0};
};

// A palette with its PaletteFormat code, or the one message that explains the failure.
struct ReaderResult {
    std::unique_ptr<Palette> palette;
    uint32_t format = 0;
    std::string error;

    bool ok() const { return palette != nullptr; }
    static ReaderResult success(std::unique_ptr<Palette> p, uint32_t format) {
        ReaderResult r;
        r.palette = std::move(p);
        r.format = format;
        return r;
    }
    static ReaderResult failure(std::string message) {
        ReaderResult r;
        r.error = std::move(message);
        return r;
    }
};

}  // namespace tintwell
