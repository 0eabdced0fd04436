#include "tools/AnimatedPng.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace Tools {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Smooth areas take at most this error; a pixel lies on an edge when a
// channel differs from its left or upper neighbour's by more than
// kEdgeContrast.
constexpr int kSmoothTolerance = 2;
constexpr int kEdgeContrast = 24;

void PutU32(std::vector<std::uint8_t>& AOut, std::uint32_t AValue) {
  for (int shift = 24; shift >= 0; shift -= 8)
    AOut.push_back(static_cast<std::uint8_t>(AValue >> shift));
}

void PutU16(std::vector<std::uint8_t>& AOut, std::uint16_t AValue) {
  AOut.push_back(static_cast<std::uint8_t>(AValue >> 8));
  AOut.push_back(static_cast<std::uint8_t>(AValue));
}

// Appends one chunk: length, type, data, and the CRC over type and data.
void PutChunk(std::vector<std::uint8_t>& AOut, const char (&AType)[5],
              const std::vector<std::uint8_t>& AData) {
  PutU32(AOut, static_cast<std::uint32_t>(AData.size()));
  const std::size_t typeAt = AOut.size();
  AOut.insert(AOut.end(), AType, AType + 4);
  AOut.insert(AOut.end(), AData.begin(), AData.end());
  PutU32(AOut, static_cast<std::uint32_t>(
                   crc32(0, AOut.data() + typeAt, static_cast<uInt>(AOut.size() - typeAt))));
}

int Channel(std::uint32_t AColor, int AShift) {
  return static_cast<int>((AColor >> AShift) & 0xFF);
}

std::uint32_t Rgb(int AR, int AG, int AB, int AA = 255) {
  return static_cast<std::uint32_t>(AA) << 24 | static_cast<std::uint32_t>(AR) << 16 |
         static_cast<std::uint32_t>(AG) << 8 | static_cast<std::uint32_t>(AB);
}

// What a viewer shows when the straight-alpha overlay pixel lies over the
// opaque canvas pixel.
std::uint32_t Over(std::uint32_t ACanvas, std::uint32_t AOverlay) {
  const int a = Channel(AOverlay, 24);
  auto mix = [&](int shift) {
    return (Channel(AOverlay, shift) * a + Channel(ACanvas, shift) * (255 - a) + 127) / 255;
  };
  return Rgb(mix(16), mix(8), mix(0));
}

bool Near(std::uint32_t AOne, std::uint32_t AOther, int ATolerance) {
  for (int shift : {16, 8, 0})
    if (std::abs(Channel(AOne, shift) - Channel(AOther, shift)) > ATolerance) return false;
  return true;
}

// The most frequent value 1..254 of a histogram, 0 when there is none.
int Mode(const std::array<int, 256>& AHistogram) {
  int best = 0, bestCount = 0;
  for (std::size_t v = 1; v < 255; ++v)
    if (AHistogram[v] > bestCount) {
      best = static_cast<int>(v);
      bestCount = AHistogram[v];
    }
  return best;
}

// The colour that, at opacity AOpacity over the canvas pixel, gives the
// target pixel (as near as 8 bits allow), with that opacity.
std::uint32_t FadeColour(std::uint32_t ACanvas, std::uint32_t ATarget, int AOpacity) {
  auto colour = [&](int shift) {
    const int v = (Channel(ATarget, shift) * 255 - Channel(ACanvas, shift) * (255 - AOpacity) +
                   AOpacity / 2) /
                  AOpacity;
    return std::clamp(v, 0, 255);
  };
  return Rgb(colour(16), colour(8), colour(0), AOpacity);
}

// The opacity of black that dims the most of the given pixels, read from
// their brightest channel; 0 when none is dimmed.
int DimOpacity(const std::vector<std::uint32_t>& ACanvas, const std::vector<std::uint32_t>& ATarget,
               const std::vector<std::size_t>& APixels) {
  std::array<int, 256> votes{};
  for (std::size_t i : APixels) {
    const int c =
        std::max({Channel(ACanvas[i], 16), Channel(ACanvas[i], 8), Channel(ACanvas[i], 0)});
    const int t =
        std::max({Channel(ATarget[i], 16), Channel(ATarget[i], 8), Channel(ATarget[i], 0)});
    if (c >= 48 && t < c) ++votes[static_cast<std::size_t>((255 * (c - t) + c / 2) / c)];
  }
  return Mode(votes);
}

// The opacity at which the fade colours of the given pixels (FadeColour)
// run on evenly across the edges of the canvas beneath: a picture fading in
// over the canvas has one opacity, and at any other the canvas shows
// through its colours. The match is sharp (half a level of opacity can
// decide it), so every opacity is tried, on the pixels whose left
// neighbour is given too and lies on different canvas; 0 when no pixel is
// given, 255 when no such pair is.
int FadeOpacity(const std::vector<std::uint32_t>& ACanvas,
                const std::vector<std::uint32_t>& ATarget, const std::vector<std::size_t>& APixels,
                std::size_t AWidth, int ATolerance) {
  if (APixels.empty()) return 0;
  std::vector<std::size_t> edges;
  for (std::size_t k = 1; k < APixels.size(); ++k) {
    const std::size_t i = APixels[k];
    if (APixels[k - 1] == i - 1 && i % AWidth != 0 && ACanvas[i] != ACanvas[i - 1])
      edges.push_back(i);
  }
  int best = 255, bestScore = 0;
  for (int opacity = 1; opacity < 255; ++opacity) {
    int even = 0;
    for (std::size_t i : edges) {
      const std::uint32_t colour = FadeColour(ACanvas[i], ATarget[i], opacity);
      const std::uint32_t left = FadeColour(ACanvas[i - 1], ATarget[i - 1], opacity);
      if (Near(colour, left, 1) && Near(Over(ACanvas[i], colour), ATarget[i], ATolerance)) ++even;
    }
    if (even > bestScore) {
      best = opacity;
      bestScore = even;
    }
  }
  return best;
}

// The colour with each channel rounded to a multiple of 8 (255 stays).
std::uint32_t Coarse(std::uint32_t AColour) {
  if (AColour == 0) return 0;
  auto round = [&](int shift) { return std::min(255, (Channel(AColour, shift) + 4) & ~7); };
  return Rgb(round(16), round(8), round(0), Channel(AColour, 24));
}

std::uint8_t Paeth(int AA, int AB, int AC) {
  const int p = AA + AB - AC;
  const int pa = std::abs(p - AA), pb = std::abs(p - AB), pc = std::abs(p - AC);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? AA : pb <= pc ? AB : AC);
}

}  // namespace

TAnimatedPng::TAnimatedPng(int AFramesPerSecond)
    : FFramesPerSecond(std::max(1, AFramesPerSecond)) {}

int TAnimatedPng::TickCount() const {
  int ticks = FPendingTicks;
  for (const TFrame& f : FFrames) ticks += f.Ticks;
  return ticks;
}

bool TAnimatedPng::Add(const ui::paint::TBitmap& AFrame, int ATicks) {
  ATicks = std::max(1, ATicks);
  const std::size_t count = static_cast<std::size_t>(std::max(0, AFrame.Width)) *
                            static_cast<std::size_t>(std::max(0, AFrame.Height));
  if (count == 0 || AFrame.Pixels.size() != count) return false;
  if (FWidth != 0 && (AFrame.Width != FWidth || AFrame.Height != FHeight)) return false;
  // Opaque premultiplied pixels are their own straight colours.
  if (std::any_of(AFrame.Pixels.begin(), AFrame.Pixels.end(),
                  [](std::uint32_t p) { return p >> 24 != 0xFF; }))
    return false;

  if (FWidth == 0) {
    FWidth = AFrame.Width;
    FHeight = AFrame.Height;
    FFirst = AFrame.Pixels;
    TFrame first;
    first.Width = FWidth;
    first.Height = FHeight;
    first.Ticks = ATicks;
    first.Data = Compress(FFirst, 0, 0, FWidth, FHeight);
    FFrames.push_back(std::move(first));
    FLast = AFrame.Pixels;
    return !FFrames.back().Data.empty();
  }
  if (AFrame.Pixels == FLast) {
    // The picture stands still: the frame before stays up longer.
    (FPending.empty() ? FFrames.back().Ticks : FPendingTicks) += ATicks;
    return true;
  }
  if (!Flush()) return false;
  FPending = FLast = AFrame.Pixels;
  FPendingTicks = ATicks;
  return true;
}

// The pending frame waits until its length is known: a frame that stays on
// screen is kept closer to the rendered picture than one that passes.
bool TAnimatedPng::Flush() {
  if (FPending.empty()) return true;
  const int tolerance = FPendingTicks * 4 >= FFramesPerSecond ? kStillTolerance : kPassingTolerance;
  TFrame frame = Overlay(FPending, tolerance);
  frame.Ticks = FPendingTicks;
  FPending.clear();
  FPendingTicks = 0;
  if (frame.Data.empty()) return false;
  FFrames.push_back(std::move(frame));
  return true;
}

// Makes the overlay that turns the first frame into the target. Each pixel
// that does not stay (within the tolerance) takes the first of these that
// shows right: its left or upper neighbour's overlay pixel (long runs of
// equal pixels are what compresses), black at the one opacity that dims
// most pixels (a backdrop fading in), the colour that gives the target at
// the one opacity that explains most of the rest (a card fading in: its
// own picture at that opacity), or the target pixel itself; the last two
// first with their channels rounded to a multiple of 8 (fewer distinct
// bytes compress better). The frame covers the pixels that do not stay.
// Errors spread evenly over a smooth area show as a patch or a streak, so
// only at the edges of text and shapes does a frame take the whole
// tolerance.
TAnimatedPng::TFrame TAnimatedPng::Overlay(const TPixels& ATarget, int ATolerance) const {
  const std::size_t width = static_cast<std::size_t>(FWidth);
  std::vector<std::uint8_t> tolerance(
      ATarget.size(), static_cast<std::uint8_t>(std::min(ATolerance, kSmoothTolerance)));
  for (std::size_t i = 0; i < ATarget.size(); ++i)
    if ((i % width > 0 && !Near(ATarget[i], ATarget[i - 1], kEdgeContrast)) ||
        (i >= width && !Near(ATarget[i], ATarget[i - width], kEdgeContrast)))
      tolerance[i] = static_cast<std::uint8_t>(ATolerance);
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < ATarget.size(); ++i)
    if (!Near(FFirst[i], ATarget[i], tolerance[i])) changed.push_back(i);

  // An exact frame is opaque where it changes: a viewer may round a blend
  // a level differently.
  const bool blend = ATolerance > 0;
  int dim = 0, opacity = 0;
  if (blend) {
    dim = DimOpacity(FFirst, ATarget, changed);
    std::vector<std::size_t> rest;
    for (std::size_t i : changed)
      if (!dim || !Near(Over(FFirst[i], Rgb(0, 0, 0, dim)), ATarget[i], tolerance[i]))
        rest.push_back(i);
    opacity = FadeOpacity(FFirst, ATarget, rest, width, ATolerance);
  }

  TPixels overlay(ATarget.size(), 0);
  int left = FWidth, top = FHeight, right = -1, bottom = -1;
  for (std::size_t i : changed) {
    const std::uint32_t fade = opacity ? FadeColour(FFirst[i], ATarget[i], opacity) : 0;
    const std::uint32_t candidates[] = {
        i % width > 0 ? overlay[i - 1] : 0,
        i >= width ? overlay[i - width] : 0,
        dim ? Rgb(0, 0, 0, dim) : 0,
        Coarse(fade),
        fade,
        Coarse(ATarget[i]),
    };
    overlay[i] = ATarget[i];
    for (std::uint32_t candidate : candidates)
      if (blend && candidate != 0 && Near(Over(FFirst[i], candidate), ATarget[i], tolerance[i])) {
        overlay[i] = candidate;
        break;
      }
    const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = y;
  }

  TFrame frame;
  if (right < 0) {
    left = top = right = bottom = 0;  // nothing to draw: one transparent pixel
  }
  frame.X = left;
  frame.Y = top;
  frame.Width = right - left + 1;
  frame.Height = bottom - top + 1;
  frame.Data = Compress(overlay, frame.X, frame.Y, frame.Width, frame.Height);
  return frame;
}

// The area's rows as PNG stores them: each row prefixed with the filter
// that makes it smallest (by the usual sum-of-magnitudes guess), deflated.
std::vector<std::uint8_t> TAnimatedPng::Compress(const TPixels& APixels, int AX, int AY, int AWidth,
                                                 int AHeight) const {
  const std::size_t stride = static_cast<std::size_t>(AWidth) * 4;
  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * static_cast<std::size_t>(AHeight));
  std::vector<std::uint8_t> previous(stride, 0), row(stride), best, candidate(stride);
  for (int y = 0; y < AHeight; ++y) {
    const std::uint32_t* source = APixels.data() + static_cast<std::size_t>(AY + y) * FWidth + AX;
    for (int x = 0; x < AWidth; ++x) {
      const std::uint32_t p = source[x];
      std::uint8_t* out = &row[static_cast<std::size_t>(x) * 4];
      out[0] = static_cast<std::uint8_t>(p >> 16);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p);
      out[3] = static_cast<std::uint8_t>(p >> 24);
    }
    long bestCost = std::numeric_limits<long>::max();
    std::uint8_t bestFilter = 0;
    for (std::uint8_t filter = 0; filter < 5; ++filter) {
      long cost = 0;
      for (std::size_t i = 0; i < stride; ++i) {
        const int a = i >= 4 ? row[i - 4] : 0, b = previous[i], c = i >= 4 ? previous[i - 4] : 0;
        const int predicted = filter == 0   ? 0
                              : filter == 1 ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                                            : Paeth(a, b, c);
        candidate[i] = static_cast<std::uint8_t>(row[i] - predicted);
        cost += std::abs(static_cast<std::int8_t>(candidate[i]));
      }
      if (cost < bestCost) {
        bestCost = cost;
        bestFilter = filter;
        best = candidate;
      }
    }
    raw.push_back(bestFilter);
    raw.insert(raw.end(), best.begin(), best.end());
    previous.swap(row);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  packed.resize(size);
  return packed;
}

bool TAnimatedPng::Save(const std::string& APath) {
  if (!Flush() || FFrames.empty()) return false;
  std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> chunk;

  PutU32(chunk, static_cast<std::uint32_t>(FWidth));
  PutU32(chunk, static_cast<std::uint32_t>(FHeight));
  chunk.insert(chunk.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
  PutChunk(out, "IHDR", chunk);

  chunk.clear();
  PutU32(chunk, static_cast<std::uint32_t>(FFrames.size()));
  PutU32(chunk, 0);  // plays forever
  PutChunk(out, "acTL", chunk);

  // One sequence numbers every fcTL and fdAT chunk; the first frame's
  // pixels are the image's own IDAT, which a viewer without animation shows.
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < FFrames.size(); ++i) {
    const TFrame& f = FFrames[i];
    chunk.clear();
    PutU32(chunk, sequence++);
    PutU32(chunk, static_cast<std::uint32_t>(f.Width));
    PutU32(chunk, static_cast<std::uint32_t>(f.Height));
    PutU32(chunk, static_cast<std::uint32_t>(f.X));
    PutU32(chunk, static_cast<std::uint32_t>(f.Y));
    PutU16(chunk, static_cast<std::uint16_t>(std::min(f.Ticks, 0xFFFF)));
    PutU16(chunk, static_cast<std::uint16_t>(FFramesPerSecond));
    // Each frame is disposed of back to what lay beneath it, so every
    // overlay lands on the first frame; the first replaces the empty
    // canvas, the overlays blend over it.
    chunk.push_back(i == 0 ? 0 : 2);  // dispose: none, previous
    chunk.push_back(i == 0 ? 0 : 1);  // blend: source, over
    PutChunk(out, "fcTL", chunk);

    if (i == 0) {
      PutChunk(out, "IDAT", f.Data);
    } else {
      chunk.clear();
      PutU32(chunk, sequence++);
      chunk.insert(chunk.end(), f.Data.begin(), f.Data.end());
      PutChunk(out, "fdAT", chunk);
    }
  }
  PutChunk(out, "IEND", {});

  std::ofstream file(APath, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace Tools
