#include "ui/cairo/Utf.h"

#include "ui/core/Utf.h"

namespace ui::paint {

std::string PangoUtf8(std::u16string_view AText) {
  const std::string utf8 = ui::Utf16ToUtf8(AText);
  // Pango takes "\r\n" as two breaks and C strings end at NUL.
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    if (c == '\0') out += "\xEF\xBF\xBD";
    else out += c;
  }
  return out;
}

}  // namespace ui::paint
