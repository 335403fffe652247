/*
 * Turns a list of colours into the two forms a palette takes on the clipboard, and back. The
 * binary pair writes and reads a four-byte header followed by four bytes per colour; the text pair
 * does the same with one line per colour. Both decoders return an empty list for input they cannot
 * use, so callers cannot tell that from an empty palette.
 */
#include "formats/ClipboardPalette.h"

#include <algorithm>
#include <cctype>

#include "io/ByteOrder.h"

namespace tintwell {

std::vector<uint8_t> encodeClipboardPalette(std::span<const Rgb> colors) {
    // The count field has 16 bits, so the list is cut at 65535 to keep the count and the entries
    // in agreement.
    const size_t n = std::min<size_t>(colors.size(), 0xFFFF);
    std::vector<uint8_t> out;
    out.reserve(4 + 4 * n);
    appendU16le(out, LogicalPaletteVersion);
    appendU16le(out, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        out.insert(out.end(),
                   {colors[i].red, colors[i].green, colors[i].blue, PaletteEntryReserved});
    }
    return out;
}

std::vector<Rgb> decodeClipboardPalette(std::span<const uint8_t> block, size_t maxEntries) {
    if (block.size() < 4) return {};
    const size_t count = getU16le(block.data() + 2);
    const size_t present = (block.size() - 4) / 4;
    // A block of 24 bytes that claims 16 entries has room for (24 - 4) / 4 = 5, so 5 are returned.
    const size_t n = std::min({count, present, maxEntries});
    std::vector<Rgb> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = block.data() + 4 + 4 * i;
        out.push_back({e[0], e[1], e[2]});
    }
    return out;
}

std::string colorText(std::span<const Rgb> colors) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(colors.size() * 8);
    for (const Rgb& c : colors) {
        out += '#';
        for (uint8_t v : {c.red, c.green, c.blue}) {
            out += digits[v >> 4];
            out += digits[v & 15];
        }
        out += '\n';
    }
    return out;
}

namespace {
int hexValue(char c) {
    // The cast matters because tolower is undefined for negative char values.
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::vector<Rgb> parseColorText(const std::string& text, size_t maxEntries) {
    // Only a text that is nothing but colours counts: "Fixes #123" is no palette.
    std::vector<Rgb> out;
    size_t start = 0;
    // Allowing start to equal the size gives an empty last line after a final newline, which is
    // skipped as blank.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t from = start;
        size_t to = end;
        while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
        while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
        if (to > from) {
            if (to - from != 7 || text[from] != '#') return {};
            int digits[6];
            for (size_t k = 0; k < 6; ++k)
                if ((digits[k] = hexValue(text[from + 1 + k])) < 0) return {};
            // Lines beyond the limit are still checked, so a bad line late in the text rejects the
            // whole of it.
            if (out.size() < maxEntries)
                out.push_back({uint8_t(digits[0] * 16 + digits[1]),
                               uint8_t(digits[2] * 16 + digits[3]),
                               uint8_t(digits[4] * 16 + digits[5])});
        }
        start = end + 1;
    }
    return out;
}

}  // namespace tintwell
