// UTF-16 (the layer's text) to and from UTF-8 (what C libraries and
// windowing systems speak). Neither direction ever fails: what is not a
// character becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view AText);
// Malformed, overlong or truncated sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view AText);

}  // namespace ui
