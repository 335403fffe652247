#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// Names of files are UTF-8 everywhere inside the program. Windows takes them, and gives
// them (command lines, folders), as UTF-16; these convert at that border.

// Nothing when `utf8` is not valid UTF-8 (a stray or truncated byte, an overlong form, a
// surrogate), which no file on Windows can be named.
std::optional<std::u16string> utf16FromUtf8(std::string_view utf8);

// A lone surrogate, which Windows allows in names, becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view utf16);

}  // namespace tintwell
