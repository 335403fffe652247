/*
 * Turns XML text into a flat list of tags and escapes text for writing into an attribute value.
 * xmlTags moves one position through the text from '<' to '<', steps over what is not an element,
 * and passes each raw attribute value to decoded, which relies on appendUtf8 for numeric
 * references. Start and end tags are not matched against each other, so nesting has to be worked
 * out from the order of the list. A reading error ends the whole call with the same message, and
 * no partial list is returned.
 */
#include "formats/XmlTags.h"

#include <cstdint>

namespace tintwell {

namespace {

const char* const Malformed = "This palette's description is not well-formed XML.";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The name loops in xmlTags stop at the first character refused here, so a name ends at white
// space, '=', a quote or a tag delimiter without needing a separator. Other bytes pass, including
// those of UTF-8 sequences.
bool isNameChar(char c) {
    return !isSpace(c) && c != '=' && c != '>' && c != '/' && c != '<' && c != '"' && c != '\'';
}

// Picks the sequence length from the size of the code and puts six bits in each continuation byte.
// For 0x20AC the three-byte branch gives 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82 AC.
// The four-byte branch relies on the caller having refused codes above 0x10FFFF.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// An attribute value with its entities decoded; false on an unknown or unended entity.
bool decoded(std::string_view raw, std::string& out) {
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const size_t end = raw.find(';', i);
        if (end == std::string_view::npos) return false;
        // The name without '&' and ';': for "&amp;" at 0 the ';' is at 4, so three characters from
        // 1 are taken.
        const std::string_view entity = raw.substr(i + 1, end - i - 1);
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() >= 2 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            uint32_t code = 0;
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            // Eight digits at most keep the sum below from overflowing 32 bits: the largest hex
            // value is 0xFFFFFFFF and the largest decimal one 99999999.
            if (digits.empty() || digits.size() > 8) return false;
            for (char c : digits) {
                uint32_t d;
                if (c >= '0' && c <= '9')
                    d = uint32_t(c - '0');
                else if (hex && c >= 'a' && c <= 'f')
                    d = uint32_t(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F')
                    d = uint32_t(c - 'A' + 10);
                else
                    return false;
                // "&#x41;" leaves the digits "41", so the code goes 4, then 4 * 16 + 1 = 65, the
                // letter A.
                code = code * (hex ? 16 : 10) + d;
            }
            // Zero, codes past the end of Unicode and the surrogate range are not characters that
            // UTF-8 can carry here, so they fail the whole value.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
            appendUtf8(out, code);
        } else {
            return false;
        }
        // Leaves i on the ';' so that the loop's own increment moves to the character after it.
        i = end;
    }
    return true;
}

}  // namespace

// An empty element such as "<a/>" gives one entry with both opens and closes set, not two entries.
// Text without any '<' gives an empty list rather than a failure.
Result<std::vector<XmlTag>> xmlTags(std::string_view text) {
    std::vector<XmlTag> tags;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        // Searches from the current '<' and moves `at` behind the ending, so the outer loop
        // resumes after the skipped part and any '<' inside it is not taken for a tag.
        const auto skipPast = [&](std::string_view ending) {
            const size_t end = text.find(ending, at);
            if (end == std::string_view::npos) return false;
            at = end + ending.size();
            return true;
        };
        if (rest.starts_with("<!--")) {
            if (!skipPast("-->")) return Failure{Malformed};
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if (!skipPast("]]>")) return Failure{Malformed};
            continue;
        }
        if (rest.starts_with("<?")) {
            if (!skipPast("?>")) return Failure{Malformed};
            continue;
        }
        // Has to come after the comment and CDATA tests, because both of those also begin with
        // "<!" and may contain a '>' before their real end.
        if (rest.starts_with("<!")) {
            if (!skipPast(">")) return Failure{Malformed};
            continue;
        }
        XmlTag tag;
        ++at;
        if (at < text.size() && text[at] == '/') {
            tag.opens = false;
            tag.closes = true;
            ++at;
        }
        while (at < text.size() && isNameChar(text[at])) tag.name += text[at++];
        // Also catches a '<' that ends the text or is followed by white space.
        if (tag.name.empty()) return Failure{Malformed};
        for (;;) {
            while (at < text.size() && isSpace(text[at])) ++at;
            if (at >= text.size()) return Failure{Malformed};
            if (text[at] == '>') {
                ++at;
                break;
            }
            // A '/' ends the tag only directly before '>' and only in a start tag; elsewhere it
            // falls through and is refused below.
            if (text[at] == '/' && at + 1 < text.size() && text[at + 1] == '>' && tag.opens) {
                tag.closes = true;
                at += 2;
                break;
            }
            // After its name an end tag may hold white space and '>' and nothing else.
            if (!tag.opens) return Failure{Malformed};
            std::string name;
            while (at < text.size() && isNameChar(text[at])) name += text[at++];
            while (at < text.size() && isSpace(text[at])) ++at;
            // An empty name means the loop above did not advance, as on a stray '/' or '=', so
            // failing here also keeps the attribute loop from running forever.
            if (name.empty() || at >= text.size() || text[at] != '=') return Failure{Malformed};
            ++at;
            while (at < text.size() && isSpace(text[at])) ++at;
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                return Failure{Malformed};
            const char quote = text[at++];
            // Only the quote that opened the value closes it, so "it's" in double quotes keeps its
            // apostrophe.
            const size_t end = text.find(quote, at);
            if (end == std::string_view::npos) return Failure{Malformed};
            std::string value;
            if (!decoded(text.substr(at, end - at), value)) return Failure{Malformed};
            tag.attributes[name] = std::move(value);
            at = end + 1;
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            // Line breaks and tabs go out as numeric references because an XML parser turns the
            // literal characters in an attribute value into spaces. decoded gives the original
            // characters back.
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += "&#9;";
                break;
            // The cast matters where char is signed: the bytes of a UTF-8 sequence would be
            // negative there, compare below 0x20 and be replaced by spaces.
            default:
                // Other control characters have no place in an XML 1.0 document at all.
                out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

}  // namespace tintwell
