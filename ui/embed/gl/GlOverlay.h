// The overlay drawn with OpenGL in the program's own context: GL 2.1 or
// OpenGL ES 2 calls only. The backdrop is one translucent quad; the rest
// (the card) comes from one texture of its size, updated with
// glTexSubImage2D only where it changed. No GL header or library is needed to build against
// this: the functions are looked up through the loader the program gives
// (SDL_GL_GetProcAddress, glfwGetProcAddress, eglGetProcAddress...).
//
//   ui::embed::gl::TGlOverlay gl(overlay, SDL_GL_GetProcAddress);
//   ...each frame, after the program's drawing:
//   gl.Render();
//   SDL_GL_SwapWindow(window);
//
// Input and time go to the TOverlay as ever (ui/embed/sdl's TSdlOverlay
// without a renderer does both for an SDL window).
#pragma once

#include "ui/embed/Overlay.h"

namespace ui::embed::gl {

/// Looks a GL function up by name; null when the context has none.
using TGlLoader = void* (*)(const char* AName);

/// Draws one TOverlay with OpenGL; see the file's description.
class TGlOverlay {
 public:
  /// For AOverlay, in the GL context current now; Render() must be called
  /// with that context current. Nothing of GL is made before the first
  /// Render().
  TGlOverlay(TOverlay& AOverlay, TGlLoader ALoader);
  /// Frees its GL objects: the context must be current (or gone with
  /// them).
  ~TGlOverlay();
  TGlOverlay(const TGlOverlay&) = delete;
  TGlOverlay& operator=(const TGlOverlay&) = delete;

  /// Paints the overlay and draws it over what the program drew, into the
  /// framebuffer bound now, over the window's whole size in pixels. The GL
  /// state it touches is put back as it was.
  void Render();
  /// False when the context lacks what the adapter needs (a function, or
  /// a shader that would not compile); Render() then draws nothing.
  bool Usable() const;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui::embed::gl
