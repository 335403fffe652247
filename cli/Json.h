#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell::cli {

// One JSON document, written as it is built: values, and objects and arrays opened and
// closed in order, with the commas between members put in by the writer.
//
//     Json json;
//     json.beginObject().key("kind").value("JASC palette").key("entries").beginArray();
//     ...
//     json.endArray().endObject();
//     std::cout << json.text() << "\n";
class Json {
  public:
    Json& beginObject();
    Json& endObject();
    Json& beginArray();
    Json& endArray();
    // The name of the next member of the object open now.
    Json& key(std::string_view name);
    // Text is taken as UTF-8; a byte that is no part of a valid sequence (names read from old
    // files may hold any) becomes U+FFFD, so that the document is always valid.
    Json& value(std::string_view text);
    Json& value(const char* text) { return value(std::string_view(text)); }
    Json& value(int64_t number);
    Json& value(int32_t number) { return value(static_cast<int64_t>(number)); }
    Json& value(uint32_t number) { return value(static_cast<int64_t>(number)); }
    // A number with `decimals` digits after the point, as the text output rounds it; null
    // for one that is not finite, which JSON cannot hold.
    Json& value(double number, int decimals);

    const std::string& text() const { return text_; }

  private:
    // Before any value or key: the comma after the member or element before it.
    void separate();
    void open(char bracket);
    void close(char bracket);

    std::string text_;
    std::vector<bool> empty_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;    // a key was written; its value comes next, without a comma
};

}  // namespace tintwell::cli
