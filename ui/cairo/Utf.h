// UTF-16 to UTF-8 for the text engine. Kept apart from Pango so it can be
// checked on its own.
#pragma once

#include <string>
#include <string_view>

namespace ui::paint {

// AText as Pango takes it: UTF-8 (ui::Utf16ToUtf8's) in which a lone
// surrogate and U+0000 (which would end the text for C APIs) are U+FFFD,
// and "\r\n" is one "\n" (Pango would break twice there).
std::string PangoUtf8(std::u16string_view AText);

}  // namespace ui::paint
