/*
 * Checks the UTF-8 and UTF-16 conversions against each other and on malformed input. Bad UTF-8
 * yields a false result, while bad UTF-16 still yields text, with U+FFFD wherever a lone surrogate
 * stood.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/Utf16.h"

namespace tintwell {
namespace {

TEST(Utf16Test, NamesInEveryPlaneGoBothWays) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    for (const Case& c :
         {Case{"", u""}, Case{"plain.pal", u"plain.pal"}, Case{"caf\xC3\xA9", u"caf\u00E9"},
          Case{"\xE6\x97\xA5", u"\u65E5"}, Case{"\xEF\xBF\xBF", u"\uFFFF"},
          Case{"\xF0\x9F\x8E\xA8.act", u"\U0001F3A8.act"},
          Case{"\xF4\x8F\xBF\xBF", u"\U0010FFFF"}}) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8);
    }
}

TEST(Utf16Test, InvalidUtf8NamesNoFile) {
    // These cover a stray or missing continuation byte, overlong forms and values outside Unicode:
    // "\xED\xA0\x80" would be the surrogate D800, and "\xF4\x90\x80\x80" would be 0x110000, one
    // past the last code point.
    for (const char* bad : {"\x80", "a\xC3", "\xE6\x97", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80",
                            "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xC3\x28"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bad)));
        EXPECT_FALSE(utf16FromUtf8(bad));
    }
}

TEST(Utf16Test, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(utf8FromUtf16(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(utf8FromUtf16(u"x" + std::u16string(1, char16_t(0xDC00))), "x\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tintwell
