/*
 * Writes the document straight into one string, with no tree behind it, so calls must come in
 * document order. Keys, values and opening brackets all pass through separate(), which decides on
 * a comma from two pieces of state: a stack with one flag per open bracket, and a mark left by the
 * last key. Callers must pair each begin with its own end.
 */
#include "cli/Json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tintwell::cli {

namespace {

// The length of the valid UTF-8 sequence starting at text[i], or 0 when there is none: no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
size_t sequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte alone settles the special cases: E0 80 would be overlong, ED A0 would
        // start a surrogate, and F4 90 would be U+110000.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end of a cut-off
    // sequence.
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

void Json::separate() {
    // The key has already placed the comma and cleared the flag for this member.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!empty_.empty()) {
        if (!empty_.back()) text_ += ',';
        empty_.back() = false;
    }
}

void Json::open(char bracket) {
    // The comma belongs to the enclosing level, so it is settled before the new level is pushed.
    separate();
    text_ += bracket;
    empty_.push_back(true);
}

void Json::close(char bracket) {
    empty_.pop_back();
    text_ += bracket;
}

Json& Json::beginObject() {
    open('{');
    return *this;
}

Json& Json::endObject() {
    close('}');
    return *this;
}

Json& Json::beginArray() {
    open('[');
    return *this;
}

Json& Json::endArray() {
    close(']');
    return *this;
}

Json& Json::key(std::string_view name) {
    // Gives the name its comma, quotes and escapes. The mark is set only afterwards, since
    // separate() would use it up here.
    value(name);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

Json& Json::value(std::string_view text) {
    separate();
    text_ += '"';
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const size_t length = sequenceLength(text, i);
        if (length == 0) {
            text_ += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            text_ += escaped;
        } else {
            text_.append(text.substr(i, length));
        }
        i += length;
    }
    text_ += '"';
    return *this;
}

Json& Json::value(int64_t number) {
    separate();
    text_ += std::to_string(number);
    return *this;
}

Json& Json::value(double number, int decimals) {
    separate();
    if (!std::isfinite(number)) {
        text_ += "null";
        return *this;
    }
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.*f", std::clamp(decimals, 0, 17), number);
    text_ += digits;
    return *this;
}

}  // namespace tintwell::cli
