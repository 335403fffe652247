#include "formats/TextFormats.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "formats/PaletteFormat.h"

namespace tintwell {

namespace {

constexpr int32_t MaxEntries = 1024;
constexpr size_t JascHeaderWindow = 21;
constexpr size_t JascEntryWindow = 14;
constexpr size_t LineWindow = 256;
constexpr uint64_t GimpFirstLine = 13;  // just past "GIMP Palette\n"
constexpr int32_t MaxColumns = 256;
constexpr size_t MaxNameBytes = 240;  // with "255 255 255\t" and "\n", within LineWindow

const char* const InvalidJasc = "This is not a valid JASC palette file.";

bool isDigit(uint8_t b) {
    return b >= '0' && b <= '9';
}

// One decimal field at `pos` inside the first `limit` bytes of `window`. Values wrap modulo 256
// (accumulating modulo 256 gives the same low byte as the full number and cannot overflow).
// The byte that ends a digit run is consumed with it; a field that does not start with a digit
// is 0 and consumes exactly one byte, which is what shifts the fields on a stray sign or comma.
uint8_t readNumberField(const uint8_t* window, size_t limit, size_t& pos) {
    if (pos < limit && isDigit(window[pos])) {
        uint32_t value = 0;
        while (pos < limit && isDigit(window[pos])) {
            value = (value * 10 + (window[pos] - '0')) & 0xFF;
            ++pos;
        }
        ++pos;
        return static_cast<uint8_t>(value);
    }
    ++pos;
    return 0;
}

size_t bytesObtained(const PositionedReader& file, uint64_t offset, size_t window) {
    if (offset >= file.size()) return 0;
    const uint64_t left = file.size() - offset;
    return left < window ? static_cast<size_t>(left) : window;
}

void skipSpaces(const uint8_t* window, size_t limit, size_t& pos) {
    while (pos < limit && window[pos] == ' ') ++pos;
}

// The first line feed in `window` at or after `from`, or LineWindow when there is none.
size_t lineFeedIn(const std::array<uint8_t, LineWindow>& window, size_t from) {
    while (from < LineWindow && window[from] != '\n') ++from;
    return from;
}

bool startsWith(const std::array<uint8_t, LineWindow>& window, std::string_view prefix) {
    return std::equal(prefix.begin(), prefix.end(), window.begin(),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

bool isBlankByte(uint8_t b) {
    return b == ' ' || b == '\t' || b == '\r' || b == '\v' || b == '\f';
}

// The bytes of window[from, to) without the blanks around them, up to a NUL: a GIMP name.
std::string trimmedText(const std::array<uint8_t, LineWindow>& window, size_t from, size_t to) {
    to = std::min(to, LineWindow);
    for (size_t i = from; i < to; ++i) {
        if (window[i] == 0) {
            to = i;
            break;
        }
    }
    while (from < to && isBlankByte(window[from])) ++from;
    while (to > from && isBlankByte(window[to - 1])) --to;
    return from < to ? std::string(window.begin() + static_cast<std::ptrdiff_t>(from),
                                   window.begin() + static_cast<std::ptrdiff_t>(to))
                     : std::string();
}

// GIMP's own header lines, and the blank lines that GIMP, Krita and Inkscape put between
// groups of colours, are not colours: the offset just past such a line at `pos` (its line
// feed, or the 256-byte window), or nothing when the line is a colour line. "Name:" and
// "Columns:" count only before the first colour, where GIMP itself reads them.
std::optional<uint64_t> skippableGimpLine(const PositionedReader& file, uint64_t pos,
                                          bool beforeFirstColour,
                                          std::array<uint8_t, LineWindow>& window,
                                          PaletteInfo& info) {
    file.read(pos, window.data(), LineWindow);
    const size_t present = bytesObtained(file, pos, LineWindow);
    const size_t feed = lineFeedIn(window, 0);
    const uint64_t next = pos + (feed < LineWindow ? feed + 1 : LineWindow + 1);
    if (beforeFirstColour && startsWith(window, "Name:")) {
        info.name = trimmedText(window, 5, std::min(feed, present));
        return next;
    }
    if (beforeFirstColour && startsWith(window, "Columns:")) {
        const std::string text = trimmedText(window, 8, std::min(feed, present));
        int32_t columns = 0;
        for (char ch : text) {
            if (ch < '0' || ch > '9') break;
            columns = std::min(columns * 10 + (ch - '0'), MaxColumns + 1);
        }
        // GIMP keeps 0 to 256 columns; a count beyond that is not one it would write.
        info.columns = columns <= MaxColumns ? columns : 0;
        return next;
    }
    const size_t content = std::min(feed, present);
    for (size_t i = 0; i < content; ++i)
        if (!isBlankByte(window[i])) return std::nullopt;
    return next;
}

// The shared reader of GIMP, CSV and MAP files: one entry per line until the end of the file or
// 1024 lines, whatever the line holds (GIMP files skip their comments, header and blank lines).
// GIMP lines also give each colour the name after its numbers, and the header its name and
// columns.
std::unique_ptr<Palette> readLines(const PositionedReader& file, uint64_t start, bool gimp) {
    Palette work(MaxEntries);
    std::array<uint8_t, LineWindow> window{};
    uint64_t pos = start;
    int32_t count = 0;
    while (count < MaxEntries) {
        if (gimp) {
            while (pos < file.size()) {
                if (file.u8(pos) == '#') {
                    file.read(pos + 1, window.data(), LineWindow);
                    const size_t feed = lineFeedIn(window, 0);
                    pos += feed < LineWindow ? feed + 2 : LineWindow + 1;
                } else if (auto next =
                               skippableGimpLine(file, pos, count == 0, window, work.info())) {
                    pos = *next;
                } else {
                    break;
                }
            }
            // Lines that are no colours running to the end of the file end the palette;
            // reading a line there would turn them into a black entry.
            if (pos >= file.size() && count > 0) break;
        }
        file.read(pos, window.data(), LineWindow);
        size_t i = 0;
        skipSpaces(window.data(), LineWindow, i);
        const uint8_t red = readNumberField(window.data(), LineWindow, i);
        skipSpaces(window.data(), LineWindow, i);
        const uint8_t green = readNumberField(window.data(), LineWindow, i);
        skipSpaces(window.data(), LineWindow, i);
        const uint8_t blue = readNumberField(window.data(), LineWindow, i);
        work.setColor(count, {red, green, blue});

        // From the byte that ended the blue field, which may lie past the window.
        const size_t end = i - 1 < LineWindow ? lineFeedIn(window, i - 1) : LineWindow;
        if (gimp && i < end)
            work.setName(count,
                         trimmedText(window, i,
                                     std::min<size_t>(end, bytesObtained(file, pos, LineWindow))));
        ++count;
        pos += end + 1;
        if (pos >= file.size()) break;
    }
    return work.resized(count, Rgb{});
}

void appendNumber(std::vector<uint8_t>& out, uint32_t value) {
    const std::string text = std::to_string(value);
    out.insert(out.end(), text.begin(), text.end());
}

void appendText(std::vector<uint8_t>& out, const char* text) {
    for (; *text != '\0'; ++text) out.push_back(static_cast<uint8_t>(*text));
}

// A name to the end of its line: line breaks inside it would start a new line of the file, so
// they become spaces; blanks at the ends would be trimmed by any reader. A line must fit the
// 256-byte window the reader sees, or its rest would read as another colour, so a longer name
// is cut at the last whole UTF-8 character that fits.
void appendLine(std::vector<uint8_t>& out, const std::string& text) {
    size_t from = 0, to = text.size();
    while (from < to && isBlankByte(static_cast<uint8_t>(text[from]))) ++from;
    if (to - from > MaxNameBytes) {
        to = from + MaxNameBytes;
        while (to > from && (static_cast<uint8_t>(text[to]) & 0xC0) == 0x80) --to;
    }
    while (to > from && isBlankByte(static_cast<uint8_t>(text[to - 1]))) --to;
    for (size_t i = from; i < to; ++i) {
        const char ch = text[i];
        out.push_back(ch == '\n' || ch == '\r' || ch == '\0' ? ' ' : static_cast<uint8_t>(ch));
    }
    out.push_back('\n');
}

void appendEntries(std::vector<uint8_t>& out, const Palette& palette, const char* separator,
                   const char* lineEnd) {
    for (int32_t i = 0; i < palette.size(); ++i) {
        const Rgb c = palette.color(i);
        appendNumber(out, c.red);
        appendText(out, separator);
        appendNumber(out, c.green);
        appendText(out, separator);
        appendNumber(out, c.blue);
        appendText(out, lineEnd);
    }
}

}  // namespace

ReaderResult readJasc(const PositionedReader& file, const ReadContext&) {
    std::array<uint8_t, JascHeaderWindow> header{};
    file.read(0, header.data(), header.size());
    const size_t n = bytesObtained(file, 0, JascHeaderWindow);

    // Files with single line feeds put the version at byte 9; with CR LF it starts later.
    size_t version = 9;
    if (header[9] != '0' && n >= 10) {
        version = 10;
        while (version < n && header[version] != '0') ++version;
        if (version >= n) return Failure{InvalidJasc};
    }

    size_t pos = version + 4;
    if (pos >= n || header[pos] <= '0') {
        while (pos < n && header[pos] <= '0') ++pos;
        if (pos >= n) return Failure{InvalidJasc};
    }
    if (!isDigit(header[pos])) return Failure{InvalidJasc};

    uint32_t count = 0;
    while (pos < n && isDigit(header[pos])) {
        count = count * 10 + (header[pos] - '0');
        if (count > MaxEntries) return Failure{InvalidJasc};
        ++pos;
    }
    if (count == 0) return Failure{InvalidJasc};

    // Two bytes past the last digit steps over a CR LF; anything further below "0" is skipped
    // while still inside the header window.
    pos += 1;
    while (pos < n && header[pos] < '0') ++pos;

    auto palette = std::make_unique<Palette>(static_cast<int32_t>(count));
    uint64_t entry = pos;
    std::array<uint8_t, JascEntryWindow> window{};
    for (uint32_t k = 0; k < count; ++k) {
        file.read(entry, window.data(), window.size());
        const size_t m = bytesObtained(file, entry, JascEntryWindow);
        size_t i = 0;
        const uint8_t red = readNumberField(window.data(), m, i);
        const uint8_t green = readNumberField(window.data(), m, i);
        const uint8_t blue = readNumberField(window.data(), m, i);
        palette->setColor(static_cast<int32_t>(k), {red, green, blue});
        if (i < m && window[i] < '0') {
            while (i < m && window[i] < '0') ++i;
        }
        entry += i;
    }
    return FilePalette{std::move(palette), PaletteFormat::Jasc};
}

ReaderResult readGimp(const PositionedReader& file, const ReadContext&) {
    return FilePalette{readLines(file, GimpFirstLine, true),
                       PaletteFormat::Gimp | PaletteFormat::ExtraDataFlag};
}

ReaderResult readCsv(const PositionedReader& file, const ReadContext&) {
    return FilePalette{readLines(file, 0, false),
                       PaletteFormat::Csv | PaletteFormat::ExtraDataFlag};
}

ReaderResult readMap(const PositionedReader& file, const ReadContext&) {
    return FilePalette{readLines(file, 0, false), PaletteFormat::Map};
}

std::vector<uint8_t> writeJasc(const Palette& palette) {
    std::vector<uint8_t> out;
    appendText(out, "JASC-PAL\r\n0100\r\n");
    appendNumber(out, static_cast<uint32_t>(palette.size()));
    appendText(out, "\r\n");
    appendEntries(out, palette, " ", "\r\n");
    return out;
}

// A palette that carries nothing but colours keeps the older bytes exactly. A name and
// columns go where GIMP reads them, right after the first line; a colour's name follows its
// numbers after a tab, as GIMP writes it.
std::vector<uint8_t> writeGimp(const Palette& palette) {
    std::vector<uint8_t> out;
    appendText(out, "GIMP Palette\n");
    if (!palette.info().name.empty()) {
        appendText(out, "Name: ");
        appendLine(out, palette.info().name);
    }
    if (palette.info().columns > 0) {
        appendText(out, "Columns: ");
        appendNumber(out, static_cast<uint32_t>(std::min(palette.info().columns, MaxColumns)));
        appendText(out, "\n");
    }
    appendText(out, "# Edited with Tintwell version 4.2\n");
    if (!palette.hasNames()) {
        appendEntries(out, palette, " ", "\n");
        return out;
    }
    for (int32_t i = 0; i < palette.size(); ++i) {
        const Rgb c = palette.color(i);
        appendNumber(out, c.red);
        appendText(out, " ");
        appendNumber(out, c.green);
        appendText(out, " ");
        appendNumber(out, c.blue);
        if (!palette.name(i).empty()) {
            appendText(out, "\t");
            appendLine(out, palette.name(i));
        } else {
            appendText(out, "\n");
        }
    }
    return out;
}

std::vector<uint8_t> writeCsv(const Palette& palette) {
    std::vector<uint8_t> out;
    appendEntries(out, palette, ",", "\r\n");
    return out;
}

std::vector<uint8_t> writeMap(const Palette& palette) {
    std::vector<uint8_t> out;
    appendEntries(out, palette, " ", "\r\n");
    return out;
}

}  // namespace tintwell
