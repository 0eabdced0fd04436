// The overlay over an SDL2 window: SDL's events in, SDL's clock for time,
// and, given the program's SDL_Renderer, the drawing: the backdrop as one
// translucent SDL_RenderFillRect, the rest (the card) from one texture of
// its size, updated only where it changed. A program that draws with OpenGL instead gives no
// renderer and draws with ui/embed/gl.
//
//   ui::embed::sdl::TSdlOverlay overlay(window, renderer);
//   while (running) {
//     SDL_Event e;
//     while (SDL_PollEvent(&e))
//       if (!overlay.Feed(e)) { ...the program's own handling... }
//     overlay.Frame();
//     ...the program draws...
//     overlay.Render();
//     SDL_RenderPresent(renderer);
//   }
//
// The program keeps its window and renderer until the overlay is gone.
#pragma once

#include <memory>

#include "ui/embed/Overlay.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace ui::embed::sdl {

/// The overlay over one SDL window; see the file's description.
class TSdlOverlay {
 public:
  /// Over AWindow, after SDL_Init(SDL_INIT_VIDEO). With ARenderer,
  /// Render() draws the overlay with it; without, the pixels are handed
  /// out as bytes R, G, B, A for another way of drawing them.
  explicit TSdlOverlay(SDL_Window* AWindow, SDL_Renderer* ARenderer = nullptr);
  ~TSdlOverlay();
  TSdlOverlay(const TSdlOverlay&) = delete;
  TSdlOverlay& operator=(const TSdlOverlay&) = delete;

  /// Hands an event to the overlay; true when it took it (the program
  /// then leaves it alone). It follows its window's size, focus and
  /// place from window events, which it never takes; events of other
  /// windows are not its. The overlay's own wake-up event is taken.
  bool Feed(const SDL_Event& AEvent);
  /// Once per frame, before drawing: time in, queued work.
  void Frame();
  /// Draws the overlay over what the program drew, in the renderer's
  /// current target, leaving the renderer's settings as it found them.
  /// Last before SDL_RenderPresent; nothing without a renderer.
  void Render();
  /// Whether the overlay needs frames now (see TOverlay::NeedsFrame).
  bool NeedsFrame() const;
  /// For a program that sleeps in SDL_WaitEventTimeout: how long it may,
  /// in milliseconds, -1 while the overlay is idle. Work queued from
  /// another thread wakes the wait with an event of the overlay's.
  int WaitTimeout();

  /// The overlay itself: its form, what it wants, what it hands out.
  TOverlay& Overlay();
  /// SDL's monotonic clock in seconds, the overlay's.
  static double Now();

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui::embed::sdl
