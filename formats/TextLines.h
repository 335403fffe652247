#pragma once

// Line-by-line reading of the small text palettes that are one colour a line (hex lists,
// Paint.NET): the file is read in blocks, so a file of any size costs no more memory than a
// block and one line.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/ReaderResult.h"
#include "io/PositionedReader.h"

namespace tintwell {

class TextLines {
  public:
    // Longer lines are cut to this many bytes and marked, so that a file without line ends
    // never grows one line without bound; no palette line comes near it.
    static constexpr size_t MaxLine = 256;

    explicit TextLines(const PositionedReader& file) : file_(file) {}

    // The next line without its line end and without spaces or tabs at either end; nothing at
    // the end of the file. `number` counts lines from 1.
    std::optional<std::string> next() {
        if (pos_ >= file_.size()) return std::nullopt;
        std::string line;
        overlong_ = false;
        for (;;) {
            if (at_ == filled_) {
                if (pos_ >= file_.size()) break;
                const uint64_t left = file_.size() - pos_;
                filled_ = left < block_.size() ? static_cast<size_t>(left) : block_.size();
                file_.read(pos_, block_.data(), filled_);
                at_ = 0;
            }
            const uint8_t b = block_[at_++];
            ++pos_;
            if (b == '\n') break;
            if (line.size() < MaxLine) {
                line.push_back(static_cast<char>(b));
            } else {
                overlong_ = true;
            }
        }
        ++number_;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) return std::string();
        const size_t last = line.find_last_not_of(" \t\r");
        return line.substr(first, last - first + 1);
    }

    int64_t number() const { return number_; }
    bool overlong() const { return overlong_; }

  private:
    const PositionedReader& file_;
    std::array<uint8_t, 4096> block_{};
    size_t filled_ = 0;
    size_t at_ = 0;
    uint64_t pos_ = 0;
    int64_t number_ = 0;
    bool overlong_ = false;
};

// The value of `digits` hexadecimal digits at text[0..), any case; nothing on another byte.
inline std::optional<uint32_t> hexValue(const std::string& text, size_t digits) {
    if (text.size() != digits) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        uint32_t d;
        if (c >= '0' && c <= '9') {
            d = uint32_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = uint32_t(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = uint32_t(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value << 4 | d;
    }
    return value;
}

// One colour a line in hexadecimal: what the hex and Paint.NET readers share. Blank lines are
// passed over, and so are lines starting with `comment` when it is set.
struct HexLineRules {
    char comment = '\0';
    bool allowHash = false;     // "#RRGGBB" as well as "RRGGBB"
    bool allowAlpha = false;    // "AARRGGBB" as well; the alpha is dropped
    const char* kindName = "";  // "hex palette", in the messages
    const char* expected = "";  // "an RRGGBB", in the message about a line that is not a colour
    // Added to the format code when some line had an alpha other than FF.
    uint32_t droppedAlphaFlags = 0;
};

ReaderResult readHexLines(const PositionedReader& file, const HexLineRules& rules, uint32_t format);

}  // namespace tintwell
