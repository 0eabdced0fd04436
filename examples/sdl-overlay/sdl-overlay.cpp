// sdl-overlay: a game of its own (a bar sweeping across an 800 x 600
// window, drawn with SDL_Renderer) that asks before it ends. Space or a
// click anywhere asks "Sair do jogo?" over the game, which keeps moving
// beneath the dimmed backdrop; "Não" goes back to the game, "Sim" ends the
// program with status 0. The whole program, start to end.
#include <SDL.h>

#include <cstdio>
#include <exception>

#include "dialogs/Tovik.Fmx.Dialogs.h"   // TovikMessageDlg and its types
#include "ui/atspi/AtspiBridge.h"        // screen readers hear the dialog
#include "ui/embed/sdl/SdlOverlay.h"     // the dialogs over an SDL window

using namespace Tovik::Fmx::Dialogs;

namespace {

// The game's picture at ASeconds: a dark field, a yellow bar sweeping
// across it, right to left and round again every 2.6 s.
void DrawGame(SDL_Renderer* ARenderer, double ASeconds) {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(ARenderer, &width, &height);
  SDL_SetRenderDrawColor(ARenderer, 0x20, 0x30, 0x60, 0xFF);
  SDL_RenderClear(ARenderer);
  const int bar = width / 13;
  const int x = static_cast<int>(ASeconds * width / 2.6) % (width + bar) - bar;
  const SDL_Rect rect{x, 0, bar, height};
  SDL_SetRenderDrawColor(ARenderer, 0xFF, 0xDC, 0x00, 0xFF);
  SDL_RenderFillRect(ARenderer, &rect);
}

void Say(const char* AWhat) {
  std::printf("%s\n", AWhat);
  std::fflush(stdout);
}

}  // namespace

int main(int, char**) try {
  // 1. The program's own window and renderer, as it always had them.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl-overlay: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("sdl-overlay", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        800, 600, SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "sdl-overlay: %s\n", SDL_GetError());
    return 1;
  }
  {
    // 2. The overlay over that window, and the bridge that lets a screen
    //    reader read it; both go before the window does.
    ui::embed::sdl::TSdlOverlay overlay(window, renderer);
    ui::atspi::TAtspiBridge accessibility;

    // 3. The game's loop, with the overlay's four calls in it.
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
      overlay.Frame();  // time in, queued work
      DrawGame(renderer, SDL_GetTicks() / 1000.0);
      overlay.Render();  // the dialog over the game
      SDL_RenderPresent(renderer);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "sdl-overlay: %s\n", e.what());
  return 1;
}
