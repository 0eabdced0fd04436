// What the SDL2 host's test suites share: the platform each starts once,
// under SDL's offscreen driver (no display needed), the hosts' test form
// shown in its window, and input pushed into SDL's queue as SDL delivers
// it.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/hosts/HostForm.h"
#include "ui/core/Form.h"
#include "ui/sdl/SdlPlatform.h"

namespace ui::sdl::test {

// The suite's platform, made by the test environment SdlTestSupport.cpp
// registers (SDL and the painter start once a process).
TSdlPlatform& Platform();
// For a test of the platform's own life: the suite's platform ends, and is
// made again.
void EndPlatform();
void StartPlatform();

// The host names a form's window after its caption; 0 (and a test
// failure) where no window has it.
Uint32 WindowIdOf(const TForm& AForm);

// The application's main form, shown; the test's frame handler goes when
// the test ends, the forms with it.
class SdlFormFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ui::test::THostForm* Form = nullptr;
  SDL_Window* Window = nullptr;
  Uint32 Id = 0;  // the window's
};

void Push(SDL_Event AEvent);
void PushWindowEvent(Uint32 AWindow, SDL_WindowEventID AEvent);
// A click of the primary button at a point in the window's pixels: the
// pointer moves there, then presses and releases.
void PushClick(Uint32 AWindow, int AX, int AY);
// ARepeat: a held key's repeat, as SDL marks it.
void PushKey(Uint32 AWindow, SDL_Keycode AKey, bool ADown, bool ARepeat = false);
void PushText(Uint32 AWindow, const char* AUtf8);

}  // namespace ui::sdl::test
