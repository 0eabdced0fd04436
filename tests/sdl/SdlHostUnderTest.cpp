// The SDL2 host for the host conformance test: input pushed into SDL's
// queue as SDL delivers it, under the offscreen driver the suite's
// environment (SdlLoopTest.cpp) starts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/hosts/HostUnderTest.h"
#include "ui/core/Utf.h"
#include "ui/sdl/SdlPlatform.h"

namespace ui::conformance {
namespace {

class TSdlHostUnderTest final : public THostUnderTest {
 public:
  double Now() override { return sdl::TSdlPlatform::Now(); }
  double FrameRate() override { return Platform().FrameRate(); }
  void SetFramePresented(std::function<void()> AHandler) override {
    if (AHandler) Platform().OnFramePresented = [handler = std::move(AHandler)](double) { handler(); };
    else Platform().OnFramePresented = nullptr;
  }
  // The offscreen driver gives no window the focus; the host does as it
  // does on SDL_WINDOWEVENT_FOCUS_GAINED.
  void Focus(TForm& AForm) override { AForm.Activate(); }
  void Click(TForm& AForm, float AX, float AY) override {
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowOf(AForm);
    e.motion.x = static_cast<Sint32>(AX);
    e.motion.y = static_cast<Sint32>(AY);
    Push(e);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event b{};
      b.button.type = type;
      b.button.windowID = WindowOf(AForm);
      b.button.button = SDL_BUTTON_LEFT;
      b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      b.button.clicks = 1;
      b.button.x = static_cast<Sint32>(AX);
      b.button.y = static_cast<Sint32>(AY);
      Push(b);
    }
  }
  // SDL sends the key, then the text it typed.
  void PressSpace(TForm& AForm) override {
    Key(AForm, SDLK_SPACE, true);
    Type(AForm, u" ");
    Key(AForm, SDLK_SPACE, false);
  }
  void Type(TForm& AForm, std::u16string_view AText) override {
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    e.text.windowID = WindowOf(AForm);
    SDL_strlcpy(e.text.text, Utf16ToUtf8(AText).c_str(), sizeof(e.text.text));
    Push(e);
  }
  void RequestClose(TForm& AForm) override {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowOf(AForm);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(e);
  }

 private:
  static sdl::TSdlPlatform& Platform() { return dynamic_cast<sdl::TSdlPlatform&>(*Application().Platform()); }
  static void Push(SDL_Event AEvent) { ASSERT_EQ(SDL_PushEvent(&AEvent), 1) << SDL_GetError(); }
  static void Key(TForm& AForm, SDL_Keycode AKey, bool ADown) {
    SDL_Event e{};
    e.key.type = ADown ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = WindowOf(AForm);
    e.key.state = ADown ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = AKey;
    Push(e);
  }
  // The host names its window after the form's caption.
  static Uint32 WindowOf(const TForm& AForm) {
    const std::string title = Utf16ToUtf8(AForm.Caption());
    for (Uint32 id = 1; id < 256; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id); w && title == SDL_GetWindowTitle(w)) return id;
    ADD_FAILURE() << "no window titled " << title;
    return 0;
  }
};

}  // namespace

THostUnderTest& HostUnderTest() {
  static TSdlHostUnderTest host;
  return host;
}

}  // namespace ui::conformance
