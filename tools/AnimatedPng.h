// An animated PNG (APNG) writer for opaque frames rendered one after
// another at a fixed frame rate, as the documentation's motion images are
// made.
//
// A fade changes every pixel of the window in every frame, so frames
// stored as they are cost a whole picture each. Here the first frame is
// stored as it is and every later one as an overlay drawn over it (a
// viewer returns to the first frame before each): pixels that stay are
// transparent, a backdrop fading in becomes black at one opacity, a card
// fading in becomes its own picture at one opacity, and only what neither
// explains is stored as it is. A frame that passes may be a few levels of
// a colour channel off, which no eye sees at 60 frames per second; one
// that stays on screen is exact. Overlays never build on one another, so
// nothing drifts. Films that start from a still picture and keep it in
// view (a window with a dialog over it) come out a fraction of their size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/paint/Painter.h"

namespace Tools {

class TAnimatedPng {
 public:
  // Levels of each colour channel an overlaid frame may be off by at the
  // edges of text and shapes (2 at most elsewhere): one that passes (shown
  // less than a quarter of a second), and one that stays, which is exact.
  static constexpr int kPassingTolerance = 6;
  static constexpr int kStillTolerance = 0;

  explicit TAnimatedPng(int AFramesPerSecond = 60);

  // Adds an opaque frame shown for ATicks frame times; a frame equal to the
  // one before only lengthens that one. False when the frame has another
  // size than the first, or a pixel that is not opaque.
  bool Add(const ui::paint::TBitmap& AFrame, int ATicks = 1);
  // Writes the animation, played in a loop. False when there is no frame
  // or the file cannot be written.
  bool Save(const std::string& APath);

  // Frames stored so far (runs of equal frames count once).
  int FrameCount() const { return static_cast<int>(FFrames.size()) + (FPending.empty() ? 0 : 1); }
  // Length of the animation in frame times.
  int TickCount() const;

 private:
  // Pixels as 0xAARRGGBB, not premultiplied.
  using TPixels = std::vector<std::uint32_t>;
  struct TFrame {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    int Ticks = 1;
    std::vector<std::uint8_t> Data;  // zlib stream of its filtered RGBA rows
  };

  bool Flush();
  TFrame Overlay(const TPixels& ATarget, int ATolerance) const;
  std::vector<std::uint8_t> Compress(const TPixels& APixels, int AX, int AY, int AWidth,
                                     int AHeight) const;

  int FFramesPerSecond;
  int FWidth = 0;
  int FHeight = 0;
  TPixels FFirst;  // what every later frame is drawn over
  std::vector<TFrame> FFrames;
  TPixels FLast;  // the frame added last
  // A frame is stored once its length is known.
  TPixels FPending;
  int FPendingTicks = 0;
};

}  // namespace Tools
