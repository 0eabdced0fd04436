/*
 * Converts between UTF-16 and UTF-8 one code point at a time: each direction decodes a code point
 * and re-encodes it with AppendUtf8 or AppendUtf16. Anything that is not a Unicode scalar value
 * becomes U+FFFD, so neither direction fails.
 */
#include "ui/core/Utf.h"

namespace ui {

namespace {

// Picks the 1-to-4-byte form by range. U+20AC (below 0x10000) becomes the three bytes E2 82 AC.
void AppendUtf8(std::string& AOut, char32_t ACode) {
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

// U+1F600 minus 0x10000 is 0xF600: the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is
// 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& AOut, char32_t ACode) {
  if (ACode < 0x10000) {
    AOut += static_cast<char16_t>(ACode);
  } else {
    ACode -= 0x10000;
    AOut += static_cast<char16_t>(0xD800 + (ACode >> 10));
    AOut += static_cast<char16_t>(0xDC00 + (ACode & 0x3FF));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string Utf16ToUtf8(std::u16string_view AText) {
  std::string out;
  // Each UTF-16 unit yields at least one byte, so the input length is a lower bound.
  out.reserve(AText.size());
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char32_t c = AText[i];
    // A high surrogate counts only when a low surrogate follows it; a high one at the end, or a
    // lone low one, falls to the branch below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 &&
        AText[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view AText) {
  std::u16string out;
  // Each input byte yields at most one UTF-16 unit: four bytes give two units, three bytes give
  // one.
  out.reserve(AText.size());
  std::size_t i = 0;
  const std::size_t n = AText.size();
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(AText[at]); };
  while (i < n) {
    const unsigned char b = byte(i);
    int extra = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, code = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, code = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, code = b & 0x07, least = 0x10000;
    } else {
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // Reads at most extra continuation bytes and stops early at the end of input or at a byte
    // without the 10xxxxxx pattern.
    for (; j < n && j <= i + static_cast<std::size_t>(extra); ++j) {
      if ((byte(j) & 0xC0) != 0x80) break;
      code = (code << 6) | (byte(j) & 0x3F);
    }
    // For E2 82 41, the loop stops at 0x41: one U+FFFD is written, then 'A' is decoded normally.
    if (j != i + 1 + static_cast<std::size_t>(extra)) {
      // Truncated sequence: one replacement, resume at the byte that broke it.
      AppendUtf16(out, kReplacement);
      i = j;
      continue;
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
    AppendUtf16(out, code);
    i = j;
  }
  return out;
}

}  // namespace ui
