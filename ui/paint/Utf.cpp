/*
 * Converts UTF-16 text to UTF-8 one code unit at a time. Surrogate pairs are joined into one code
 * point. Unpaired surrogates and NUL become U+FFFD. Each CR LF pair becomes a single LF. Append
 * encodes each resulting code point as one to four UTF-8 bytes.
 */
#include "ui/paint/Utf.h"

namespace ui::paint {

namespace {

// The byte count is chosen by thresholds only: every value from 0x10000 up takes the four-byte
// form.
void Append(std::string& AOut, char32_t ACode) {
  if (ACode < 0x80) {
    AOut += static_cast<char>(ACode);
  } else if (ACode < 0x800) {
    AOut += static_cast<char>(0xC0 | (ACode >> 6));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  } else if (ACode < 0x10000) {
    AOut += static_cast<char>(0xE0 | (ACode >> 12));
    AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  } else {
    AOut += static_cast<char>(0xF0 | (ACode >> 18));
    AOut += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
    AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
    AOut += static_cast<char>(0x80 | (ACode & 0x3F));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string Utf16ToUtf8(std::u16string_view AText) {
  std::string out;
  // An estimate of the output size; the string still grows past it when the text needs three-byte
  // sequences.
  out.reserve(AText.size() + AText.size() / 2);
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (IsHigh(c)) {
      if (i + 1 < AText.size() && IsLow(AText[i + 1])) {
        // Joins the pair into one code point, for example D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        const char32_t code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                              (static_cast<char32_t>(AText[i + 1]) - 0xDC00);
        Append(out, code);
        ++i;
      } else {
        // A high surrogate at the end, or before a non-low unit, yields one replacement; the
        // following unit is then handled on its own.
        Append(out, kReplacement);
      }
    } else if (IsLow(c) || c == 0) {
      // A lone low surrogate and NUL are both replaced, so the output never holds a zero byte.
      Append(out, kReplacement);
    } else if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') {
      // Only the CR of a CR LF pair is dropped; a lone CR is kept as is.
      out += '\n';
      ++i;
    } else {
      Append(out, c);
    }
  }
  return out;
}

}  // namespace ui::paint
