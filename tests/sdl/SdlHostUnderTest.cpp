// The SDL2 host for the host conformance test: input pushed into SDL's
// queue as SDL delivers it, under the offscreen driver the suite's
// environment (SdlTestSupport.cpp) starts.
#include <SDL.h>

#include "tests/hosts/HostUnderTest.h"
#include "tests/sdl/SdlTestSupport.h"
#include "ui/core/Utf.h"
#include "ui/sdl/SdlPlatform.h"

namespace ui::conformance {
namespace {

using namespace sdl::test;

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
    PushClick(WindowIdOf(AForm), static_cast<int>(AX), static_cast<int>(AY));
  }
  // SDL sends the key, then the text it typed.
  void PressSpace(TForm& AForm) override {
    PushKey(WindowIdOf(AForm), SDLK_SPACE, true);
    Type(AForm, u" ");
    PushKey(WindowIdOf(AForm), SDLK_SPACE, false);
  }
  void Type(TForm& AForm, std::u16string_view AText) override {
    PushText(WindowIdOf(AForm), Utf16ToUtf8(AText).c_str());
  }
  void RequestClose(TForm& AForm) override { PushWindowEvent(WindowIdOf(AForm), SDL_WINDOWEVENT_CLOSE); }
};

}  // namespace

THostUnderTest& HostUnderTest() {
  static TSdlHostUnderTest host;
  return host;
}

}  // namespace ui::conformance
