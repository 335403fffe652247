#pragma once

// The elements of a small XML document, in order, as much as a palette's description needs:
// start tags with their attributes (entities decoded), and end tags. Text, comments,
// declarations and processing instructions are stepped over.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/Result.h"

namespace tintwell {

struct XmlTag {
    std::string name;
    std::map<std::string, std::string> attributes;
    bool opens = true;    // a start tag (or an empty element)
    bool closes = false;  // an end tag, or an empty element "<a/>"
};

// The tags of `text`, or the message when it is not well-formed enough to read.
Result<std::vector<XmlTag>> xmlTags(std::string_view text);

// `text` with &, <, >, " and ' written as entities, for an attribute value.
std::string xmlEscaped(std::string_view text);

}  // namespace tintwell
