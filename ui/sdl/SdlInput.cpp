#include "ui/sdl/SdlInput.h"

#include <SDL.h>

namespace ui::sdl {

TKey KeyFromSdl(std::int32_t ASdlKeycode) {
  const SDL_Keycode k = ASdlKeycode;
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<TKey>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<TKey>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<TKey>(112 + (k - SDLK_F1));
  switch (k) {
    case SDLK_BACKSPACE: return vk::Back;
    case SDLK_TAB: return vk::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_RETURN2: return vk::Return;
    case SDLK_ESCAPE: return vk::Escape;
    case SDLK_SPACE: return vk::Space;
    case SDLK_LEFT: return vk::Left;
    case SDLK_UP: return vk::Up;
    case SDLK_RIGHT: return vk::Right;
    case SDLK_DOWN: return vk::Down;
    // The rest of the usual desktop set, for handlers that look at them.
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 17;
    case SDLK_LALT:
    case SDLK_RALT: return 18;
    default: return 0;
  }
}

TShiftState ShiftFromSdl(std::uint16_t AKeyMod, std::uint32_t AButtonMask) {
  TShiftState s = 0;
  if (AKeyMod & KMOD_SHIFT) s |= TShift::Shift;
  if (AKeyMod & KMOD_CTRL) s |= TShift::Ctrl;
  if (AKeyMod & KMOD_ALT) s |= TShift::Alt;
  if (AButtonMask & SDL_BUTTON_LMASK) s |= TShift::Left;
  if (AButtonMask & SDL_BUTTON_RMASK) s |= TShift::Right;
  if (AButtonMask & SDL_BUTTON_MMASK) s |= TShift::Middle;
  return s;
}

std::optional<TMouseButton> ButtonFromSdl(std::uint8_t ASdlButton) {
  switch (ASdlButton) {
    case SDL_BUTTON_LEFT: return TMouseButton::Left;
    case SDL_BUTTON_RIGHT: return TMouseButton::Right;
    case SDL_BUTTON_MIDDLE: return TMouseButton::Middle;
    default: return std::nullopt;
  }
}

namespace {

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
  out.reserve(AText.size());
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char32_t c = AText[i];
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
    for (; j < n && j <= i + static_cast<std::size_t>(extra); ++j) {
      if ((byte(j) & 0xC0) != 0x80) break;
      code = (code << 6) | (byte(j) & 0x3F);
    }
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

}  // namespace ui::sdl
