// The overlay host: the layer's forms over a window the program owns, in a
// render loop the program runs, one TOverlay per program window. The
// program feeds its input in and asks whether the overlay took it, pushes
// time in once a frame, and draws what the overlay hands out over its own
// picture. Dialogs need nothing else: while its window has the focus the
// overlay's form is the screen's active form, so TovikMessageDlg() shows
// its dialog there, from anywhere in the program.
//
//   ui::embed::TOverlay overlay(Clock);       // Clock: the program's seconds
//   overlay.SetSize(800, 600, 1);             // units, device pixels a unit
//   ...
//   for (each frame) {
//     for (each event) if (!overlay.PointerDown(...)) the program's own;
//     overlay.Frame();                        // time in, queued work
//     ...the program draws its picture...
//     const ui::embed::TOverlayFrame& f = overlay.Paint();
//     ...fill the window with f.CoverColor at f.CoverOpacity, then blend
//        f.Pixels (f.Content's pixels; f.Changed of them are new) over
//        it at f.Content...
//   }
//
// Adapters do the drawing and the input for SDL2 (ui/embed/sdl) and OpenGL
// (ui/embed/gl). A program that draws otherwise (Vulkan, a renderer of its
// own) takes the pixels from TOverlayFrame directly.
//
// The first overlay made installs the overlay platform (the application's
// platform, and the painter); the last one to go takes it away again. The
// program's loop is the loop: Application().Run() returns at once.
//
// Threads: everything here runs on the thread that made the first overlay,
// the program's user-interface thread, except what wakes it: work queued
// from another thread (Application().Queue, as a screen reader's requests
// are) calls the wake-up given to SetWakeUp, from that thread.
//
// Only types of the layer's core appear here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/core/Form.h"
#include "ui/core/Geometry.h"
#include "ui/core/Types.h"

namespace ui::embed {

/// Device pixels X0 <= x < X1, Y0 <= y < Y1 of the window, from its top-left
/// corner.
struct TPixelRect {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  bool IsEmpty() const { return X1 <= X0 || Y1 <= Y0; }
  int Width() const { return X1 - X0; }
  int Height() const { return Y1 - Y0; }
  friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};

/// How TOverlayFrame::Pixels lie in memory.
enum class TPixelLayout : std::uint8_t {
  RGBA,    ///< bytes R, G, B, A (OpenGL's GL_RGBA with GL_UNSIGNED_BYTE)
  ARGB32,  ///< one 32-bit word 0xAARRGGBB in the machine's order (SDL's ARGB8888)
};

/// What the overlay draws over the program's picture, as TOverlay::Paint()
/// hands it out: first a cover over the whole window as one fill, then
/// pixels over it. Valid until the overlay is next called.
struct TOverlayFrame {
  /// The window in device pixels.
  int Width = 0;
  int Height = 0;
  /// A translucent cover of the whole window (a dialog's backdrop), drawn
  /// first: this colour (0xRRGGBB; the alpha byte is 0xFF) at this
  /// opacity, blended over the program's picture. No cover while 0.
  TAlphaColor CoverColor = TAlphaColors::Black;
  float CoverOpacity = 0;
  /// Where the overlay draws anything over the cover, in the window's
  /// device pixels; everything outside is transparent.
  TPixelRect Content;
  /// Premultiplied pixels of Content (Content.Width() x Content.Height(),
  /// Stride bytes a row, the first one Content's top-left corner), in the
  /// layout the overlay was made with; blended over the cover at
  /// Content's place. Null while Content is empty.
  const std::uint8_t* Pixels = nullptr;
  int Stride = 0;
  TPixelLayout Layout = TPixelLayout::RGBA;
  /// What changed since the last frame handed out, within Content (in the
  /// window's device pixels): what to upload when the program keeps
  /// Content's pixels in a texture. All of Content whenever Content moved
  /// or changed its size.
  TPixelRect Changed;

  /// Nothing to draw: no cover and no pixels.
  bool Empty() const { return !(CoverOpacity > 0) && Content.IsEmpty(); }
};

/// The program's clock: monotonic seconds.
using TOverlayClock = std::function<double()>;

/// The layer over one window the program owns; see the file's description.
class TOverlay {
 public:
  /// Over a window of 640 x 480 units at scale 1 until SetSize() says
  /// otherwise, with the window taken to have the keyboard focus until
  /// FocusLost(). AClock is read when input arrives and at each Frame().
  explicit TOverlay(TOverlayClock AClock, TPixelLayout ALayout = TPixelLayout::RGBA);
  /// The overlay's form goes, and with it every dialog shown in it.
  ~TOverlay();
  TOverlay(const TOverlay&) = delete;
  TOverlay& operator=(const TOverlay&) = delete;

  // --- The window, as the program knows it.

  /// The window's client area in units, and its device pixels per unit.
  void SetSize(float AWidth, float AHeight, float AScale = 1);
  /// The window's title: assistive technology names its frame by it.
  void SetTitle(std::u16string ATitle);
  /// Where the client area's top-left corner lies on the screen, in units
  /// (assistive technology reports positions on the screen).
  void SetOrigin(TPointF AScreen);
  /// The window gained or lost the keyboard focus: its form becomes, or
  /// stops being, the screen's active form.
  void FocusGained();
  void FocusLost();

  // --- Input, in the window's units. Each call says whether the overlay
  // took the event: the program then leaves it alone. While a dialog is
  // shown the overlay takes them all, as the backdrop does in the layer's
  // own windows; otherwise none, unless the program put controls of its
  // own into Form().

  bool PointerMove(float AX, float AY, TShiftState AShift = 0);
  /// TShift::Double in AShift for the second press of a double click.
  bool PointerDown(TMouseButton AButton, float AX, float AY, TShiftState AShift = 0);
  bool PointerUp(TMouseButton AButton, float AX, float AY, TShiftState AShift = 0);
  /// The pointer left the window.
  void PointerLeft();
  /// A wheel turned at the pointer's last position; the layer scrolls
  /// nothing, so this only says whether the program should.
  bool Wheel(float ADeltaX, float ADeltaY, TShiftState AShift = 0);
  /// Keys by the layer's virtual key codes (ui::vk); a key without one
  /// (0) still counts for WantsKeyboard(). A press the system repeats
  /// while the key is held carries TShift::Repeat: it answers no dialog.
  bool KeyDown(TKey AKey, TShiftState AShift = 0);
  bool KeyUp(TKey AKey, TShiftState AShift = 0);
  /// Text typed (UTF-16); the space a space-bar press also typed is
  /// dropped, so that one press clicks once.
  bool Text(std::u16string_view AText, TShiftState AShift = 0);

  /// For programs that route their input themselves: whether a press at
  /// the pointer's last position (the window's centre before any) would
  /// go to the overlay, or a press of the overlay's is held.
  bool WantsPointer() const;
  /// Whether keys go to the overlay: one of its controls has the focus (a
  /// shown dialog's message, or its buttons).
  bool WantsKeyboard() const;

  // --- Frames.

  /// Once per frame, before Paint(): the animations advance to the clock's
  /// time, and work queued for the user-interface thread runs.
  void Frame();
  /// Whether the overlay needs a frame soon: an animation runs (a dialog
  /// opening or closing), something changed that Paint() has not handed
  /// out, or queued work waits. False while idle, a dialog fully open
  /// included.
  bool NeedsFrame() const;
  /// Seconds until the overlay wants its next frame (0: now), or infinity
  /// while idle: how long a program that sleeps in its event wait may.
  double NextFrameIn();
  /// Called when work is queued from another thread, on that thread: a
  /// program that sleeps in its event wait wakes itself here (an SDL
  /// program pushes an event). Not called for work queued on the
  /// user-interface thread: NeedsFrame() says so instead.
  void SetWakeUp(std::function<void()> AWakeUp);
  /// Paints what changed and hands out what to draw. Nothing changed:
  /// nothing is painted and Changed is empty.
  const TOverlayFrame& Paint();
  /// The next Paint() hands all of the content out again (the program
  /// lost what it uploaded: a new texture, a lost device).
  void HandOutAll();

  /// The overlay's form, over the whole window and transparent: dialogs
  /// are built in it. A program may put controls of its own into it.
  TForm& Form() const;

  /// What the overlay did since it was made, for measurements.
  struct TStats {
    std::uint64_t Paints = 0;        ///< Paint() calls that painted pixels
    std::uint64_t PixelsPainted = 0; ///< device pixels those repainted
    std::uint64_t PixelsChanged = 0; ///< device pixels handed out as changed
  };
  const TStats& Stats() const;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace ui::embed
