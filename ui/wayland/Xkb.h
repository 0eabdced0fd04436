// The keyboard of a Wayland seat through xkbcommon: the compositor sends
// its keymap, and xkbcommon makes key symbols, typed text and modifiers of
// the key codes. The library is loaded, and the keymap read, when the first
// key needs them (a compositor without a keyboard never does), and the
// locale's compose
// table, which dead keys and the Compose key need, when the first such key
// is pressed: it is a large file to parse, and most windows never see one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/wayland/WaylandInput.h"

namespace ui::wayland {

class TXkbKeyboard {
 public:
  TXkbKeyboard();
  ~TXkbKeyboard();
  TXkbKeyboard(const TXkbKeyboard&) = delete;
  TXkbKeyboard& operator=(const TXkbKeyboard&) = delete;

  // A keymap in XKB's text form (wl_keyboard.keymap). It is kept as it
  // came and made into XKB's tables when a key first needs them (a few
  // milliseconds of work that need not delay the first frame).
  void SetKeymap(std::string_view AKeymap);
  // Whether keys can be read: xkbcommon loaded and the keymap made.
  bool Ready();
  // wl_keyboard.modifiers.
  void SetModifiers(std::uint32_t ADepressed, std::uint32_t ALatched, std::uint32_t ALocked,
                    std::uint32_t AGroup);
  TWaylandModifiers Modifiers();

  /// What pressing a key gives.
  struct TPress {
    std::uint32_t Keysym = 0;
    std::u16string Text;   // typed characters, composed ones included
    bool Repeats = false;  // held down, it repeats
  };
  // AKeycode is XKB's: the Linux code of wl_keyboard.key plus 8.
  TPress Press(std::uint32_t AKeycode);
  std::uint32_t Keysym(std::uint32_t AKeycode) const;
  // A sequence does not go on in another window.
  void ResetCompose();

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui::wayland
