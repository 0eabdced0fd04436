// Our own blends of a solid colour into the 32-bit pixels of a Cairo image,
// byte for byte as pixman composites them, so that a frame is the same
// whichever of the two drew a part of it: the OVER arithmetic, the row and
// box kernels of the instruction set, and an alpha mask blended onto a
// Cairo context's target. Internal to the painter; the canvas and the text
// engine both stand on it, and it on neither.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct _cairo;
struct _cairo_pattern;
struct _cairo_surface;

namespace ui::paint {

// x * y / 255 as pixman rounds it: (t + (t >> 8)) >> 8 with
// t = x * y + ABias. With 0x80 it is pixman's multiplication of a channel
// by an alpha; with 0x7f, Cairo's own lerp of an opaque fill's edge spans.
// The vector kernels compute the same on each 16-bit lane.
constexpr std::uint32_t MulDiv255(std::uint32_t AX, std::uint32_t AY, std::uint32_t ABias = 0x80) {
  const std::uint32_t t = AX * AY + ABias;
  return (t + (t >> 8)) >> 8;
}

// Pixman's OVER of one solid premultiplied colour (A R G B in a 32-bit
// pixel), byte for byte: dst = src + dst * (255 - src alpha) / 255 with
// its rounding.
class TSolidOver {
 public:
  TSolidOver() = default;
  explicit TSolidOver(std::uint32_t APixel);
  std::uint32_t Pixel() const { return FPixel; }
  bool Opaque() const { return FInverse == 0; }
  // One pixel. Inline: the canvas blends a pixel for each stretch of one
  // colour in a layer's rows.
  std::uint32_t Over(std::uint32_t ADst) const {
    std::uint8_t b[4];
    std::memcpy(b, &ADst, 4);
    for (int i = 0; i < 4; ++i) b[i] = Blend(b[i], FPattern[i]);
    std::memcpy(&ADst, b, 4);
    return ADst;
  }
  // ABytes bytes (whole pixels) of AFrom over into ADst; either may be the
  // other.
  void Span(std::uint8_t* ADst, const std::uint8_t* AFrom, std::size_t ABytes) const;

 private:
  std::uint8_t Blend(std::uint8_t AFrom, std::uint8_t ASrc) const {
    return static_cast<std::uint8_t>(ASrc + MulDiv255(AFrom, FInverse));
  }
  std::uint32_t FPixel = 0;
  std::uint16_t FInverse = 255;
  std::uint8_t FPattern[16] = {};  // four pixels of it, for 16-byte blocks
};

// Whether the processor runs the wide kernels (AVX2 on x86; none
// elsewhere), and the wide fill of FillRow.
bool WideKernels();
void FillRowWide(std::uint8_t* ADst, std::size_t APixels, std::uint32_t APixel);

namespace {
// The row's APixels pixels all APixel. Inline, and each file's own (its
// flag then reached without the global offset table): the canvas fills a
// row's runs one by one, tens of thousands a frame.
inline void FillRow(std::uint8_t* ADst, std::size_t APixels, std::uint32_t APixel) {
  static const bool wide = WideKernels();
  if (wide) return FillRowWide(ADst, APixels, APixel);
  for (std::size_t i = 0; i < APixels; ++i) std::memcpy(ADst + i * 4, &APixel, 4);
}
}  // namespace

// The solid premultiplied APixel (B, G, R, A in memory) through a box of
// coverage bytes m (AWidth x AHeight, rows AMaskStride apart) onto ADst
// (rows AStride bytes apart), every channel
//   out = min(255, mul(pixel, m) + mul(dst, 255 - mul(alpha, m))),
//   mul(x, y) = MulDiv255(x, y, ABias).
// With a bias of 0x80 that is pixman's OVER of a solid through an a8 mask
// (what Cairo does with a translucent fill's edge spans); with 0x7f and an
// opaque pixel it is Cairo's own lerp of an opaque fill's edge spans
// (mul(255, m) being m). A coverage of 0 leaves the pixel as it is, one of
// 255 stores the blend of the whole colour.
void MaskBox(std::uint8_t* ADst, std::ptrdiff_t AStride, const std::uint8_t* AMask,
             std::ptrdiff_t AMaskStride, std::size_t AWidth, std::size_t AHeight, std::uint32_t APixel,
             std::uint16_t ABias);

// A Cairo context's target where our blends may write its pixels: an
// image of 32-bit pixels without device offset or scale, drawn onto with
// OVER and a solid source under a clip of one rectangle of whole device
// pixels (X0..X1 x Y0..Y1, within the surface).
struct TDirectTarget {
  _cairo_surface* Surface = nullptr;
  std::uint32_t Pixel = 0;  // the source as pixman gets it
  std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};
// False when ACairo's target is no such; the matrix must be the identity.
bool DirectTarget(_cairo* ACairo, TDirectTarget& ATarget);

// The solid source's colour as Cairo hands it to pixman (16 bits a
// channel, premultiplied, then the top 8), as the pixel A R G B; false if
// the source is no solid colour.
bool SolidPixel(_cairo_pattern* ASource, std::uint32_t& APixel);

// ACairo's solid source through the alpha mask AMask placed at the whole
// device pixel AX, AY, byte for byte as cairo_mask_surface under an
// identity matrix; false when it left that to the caller. Nothing of a
// canvas may wait to be drawn on ACairo's target.
bool BlendMask(_cairo* ACairo, _cairo_surface* AMask, double AX, double AY);

}  // namespace ui::paint
