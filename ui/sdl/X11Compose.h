// Dead keys and the Compose key on X11, with the compose table loaded only
// once a key asks for it.
//
// SDL opens Xlib's input method while it starts; the local input method
// then parses the locale's whole compose table (half a megabyte of text,
// about a tenth of the program's start-up) although most windows never
// see a dead key. So SDL's input method is opened over an empty table,
// and the first dead key or Compose key opens a second, full input method:
// from that key on, every key event also goes through it (as a copy), and
// what it composes arrives as text like any typed character, while SDL's
// text for the keys it took into a sequence is dropped. Everything else
// (keys, typed characters of any layout, Tab, Space) comes from SDL
// unchanged; a dead key typed first composes as with the whole table.
//
// Only the plain set-up defers: where XMODIFIERS names an input method,
// SDL's own input method does all the composing.
#pragma once

#include <memory>

namespace ui::sdl {

class TX11Compose {
 public:
  // Before SDL_Init: SDL's input method is to get an empty compose table.
  TX11Compose();
  // Stops watching keys and closes the full input method; before SDL_Quit.
  ~TX11Compose();
  TX11Compose(const TX11Compose&) = delete;
  TX11Compose& operator=(const TX11Compose&) = delete;

  // After SDL_Init: restores the environment SDL started in, and where
  // the X11 driver runs with the table deferred, starts watching keys.
  void Started(bool AX11Driver);

  // Whether the full compose table has been loaded (a dead key came).
  bool Loaded() const;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui::sdl
