// UTF-16 to UTF-8 for the text engine. Kept apart from Pango so it can be
// checked on its own.
#pragma once

#include <string>
#include <string_view>

namespace ui::paint {

// Converts UTF-16 to UTF-8. A lone surrogate (and U+0000, which would end
// the text for C APIs) becomes U+FFFD; "\r\n" becomes one "\n".
std::string Utf16ToUtf8(std::u16string_view AText);

}  // namespace ui::paint
