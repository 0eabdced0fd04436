/*
 * Keeps the suite's one platform in a static of a gtest global environment, made offscreen when
 * the environment sets up and destroyed when it tears down, so every test reaches the same
 * platform through Platform(). SdlFormFixture builds on it: it initializes the application,
 * creates and shows the form, then finds the form's SDL window by matching its title against the
 * caption. The Push helpers fill SDL_Event structs field by field and queue them with
 * SDL_PushEvent, failing the test when the queue refuses one.
 */
#include "tests/sdl/SdlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/core/Application.h"
#include "ui/core/Utf.h"

namespace ui::sdl::test {
namespace {

class TSdlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { StartPlatform(); }
  void TearDown() override { Platform.reset(); }
  static inline std::unique_ptr<TSdlPlatform> Platform;
};
// Registered during static initialization, before the tests run; gtest owns the environment from
// here on.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TSdlEnvironment);

}  // namespace

TSdlPlatform& Platform() { return *TSdlEnvironment::Platform; }
// Platform() must not be called between this and StartPlatform, since it dereferences the emptied
// pointer.
void EndPlatform() { TSdlEnvironment::Platform.reset(); }
void StartPlatform() { TSdlEnvironment::Platform = std::make_unique<TSdlPlatform>(TSdlVideo::Offscreen); }

Uint32 WindowIdOf(const TForm& AForm) {
  const std::string title = Utf16ToUtf8(AForm.Caption());
  // Only ids 1 to 255 are scanned, and the first window whose title equals the caption wins.
  for (Uint32 id = 1; id < 256; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && title == SDL_GetWindowTitle(w)) return id;
  ADD_FAILURE() << "no window titled " << title;
  return 0;
}

void SdlFormFixture::SetUp() {
  Application().Initialize();
  Application().CreateForm(Form);
  Form->Show();
  // The window is found by title, so the caption must not be shared with another open window; an
  // id of 0 leaves Window null and the assertion fails the setup.
  Id = WindowIdOf(*Form);
  Window = SDL_GetWindowFromID(Id);
  ASSERT_NE(Window, nullptr);
}

void SdlFormFixture::TearDown() {
  Platform().OnFramePresented = nullptr;
  Application().DestroyForms();
}

void Push(SDL_Event AEvent) { ASSERT_EQ(SDL_PushEvent(&AEvent), 1) << SDL_GetError(); }

void PushWindowEvent(Uint32 AWindow, SDL_WindowEventID AEvent) {
  SDL_Event e{};
  e.window.type = SDL_WINDOWEVENT;
  e.window.windowID = AWindow;
  e.window.event = static_cast<Uint8>(AEvent);
  Push(e);
}

void PushClick(Uint32 AWindow, int AX, int AY) {
  SDL_Event e{};
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.windowID = AWindow;
  e.motion.x = AX;
  e.motion.y = AY;
  Push(e);
  // Down before up, both at the point the motion moved to.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event b{};
    b.button.type = type;
    b.button.windowID = AWindow;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = AX;
    b.button.y = AY;
    Push(b);
  }
}

void PushKey(Uint32 AWindow, SDL_Keycode AKey, bool ADown, bool ARepeat) {
  SDL_Event e{};
  e.key.type = ADown ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = AWindow;
  e.key.state = ADown ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = ARepeat ? 1 : 0;
  e.key.keysym.sym = AKey;
  Push(e);
}

void PushText(Uint32 AWindow, const char* AUtf8) {
  SDL_Event e{};
  e.text.type = SDL_TEXTINPUT;
  e.text.windowID = AWindow;
  SDL_strlcpy(e.text.text, AUtf8, sizeof(e.text.text));
  Push(e);
}

}  // namespace ui::sdl::test
