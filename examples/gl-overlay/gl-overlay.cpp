// gl-overlay: the game of sdl-overlay drawn with OpenGL in the program's
// own context (a bar sweeping across an 800 x 600 window). Space or a
// click anywhere asks "Sair do jogo?" over it; "Não" goes back to the
// game, "Sim" ends the program with status 0. SDL makes the window and the
// context and delivers the input; the overlay is drawn with GL 2.1 calls.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <exception>

#include "dialogs/Tovik.Fmx.Dialogs.h"  // TovikMessageDlg and its types
#include "ui/embed/gl/GlOverlay.h"      // the overlay drawn with OpenGL
#include "ui/embed/sdl/SdlOverlay.h"    // SDL's input and clock for it

using namespace Tovik::Fmx::Dialogs;

namespace {

// The game's picture at ASeconds: a dark field, a yellow bar sweeping
// across it every 2.6 s.
void DrawGame(SDL_Window* AWindow, double ASeconds) {
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(AWindow, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x60 / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const int bar = width / 13;
  const int x = static_cast<int>(ASeconds * width / 2.6) % (width + bar) - bar;
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, 0, bar, height);
  glClearColor(1, 0xDC / 255.0f, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void Say(const char* AWhat) {
  std::printf("%s\n", AWhat);
  std::fflush(stdout);
}

}  // namespace

int main(int, char**) try {
  // 1. The program's window and GL context.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "gl-overlay: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_Window* window = SDL_CreateWindow("gl-overlay", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800,
                                        600, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "gl-overlay: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(1);
  {
    // 2. The overlay over the window: SDL's input and clock for it, and
    //    GL to draw it, in the context current now.
    ui::embed::sdl::TSdlOverlay overlay(window);
    ui::embed::gl::TGlOverlay gl(overlay.Overlay(), SDL_GL_GetProcAddress);

    // 3. The game's loop.
    bool running = true;
    while (running) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        if (overlay.Feed(e)) continue;  // the dialog took it
        if (e.type == SDL_QUIT) running = false;
        if (e.type == SDL_MOUSEBUTTONDOWN || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_SPACE)) {
          Say("pergunta");
          TovikMessageDlg(u"Sair do jogo?", mtConfirmation, {mbYes, mbNo}, [&](TModalResult AResult) {
            Say(AResult == ButtonModalResult(mbYes) ? "resposta: Sim" : "resposta: Não");
            if (AResult == ButtonModalResult(mbYes)) running = false;
          });
        }
      }
      overlay.Frame();
      DrawGame(window, SDL_GetTicks() / 1000.0);
      gl.Render();  // the dialog over the game
      SDL_GL_SwapWindow(window);
    }
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "gl-overlay: %s\n", e.what());
  return 1;
}
