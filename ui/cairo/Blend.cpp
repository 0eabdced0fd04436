/*
 * Carries out the painter's solid-colour blends in three ways: AVX2 kernels chosen at run time by
 * a processor check, SSE2 kernels on any x86 build, and plain per-byte arithmetic elsewhere. All
 * three keep MulDiv255's rounding, so their results match byte for byte. TSolidOver::Span hands
 * whole blocks to BlendRowVector and finishes the rest a byte at a time. MaskBox runs its AVX2
 * part on each row's whole groups of eight pixels and its SSE2 part on what is left. BlendMask
 * uses DirectTarget to check that a context's target may be written directly, clips the mask's box
 * to that target, and calls MaskBox between a surface flush and a dirty mark.
 */
#include "ui/cairo/Blend.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The kernels of the instruction set: SSE2 on x86 (every x86-64 has it),
// AVX2 where the processor has it too; elsewhere the plain arithmetic.
// Either way they round as pixman does.
#if defined(__GNUC__) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
#include <immintrin.h>

namespace ui::paint {

namespace {

// ADst = pattern + AFrom * AInverse / 255 on the row's pixels (whole 16
// byte blocks of them without AVX2), rounded as pixman rounds; returns
// the bytes done. AFrom may be ADst itself.
__attribute__((target("avx2"))) std::size_t BlendRowAvx2(std::uint8_t* ADst, const std::uint8_t* AFrom,
                                                         std::size_t ABytes,
                                                         const std::uint8_t* APattern,
                                                         std::uint16_t AInverse) {
  // These are the constants of the rounding. Each 16-bit lane computes MulDiv255(d, AInverse) as
  // mulhi(d * AInverse + 0x80, 0x0101), because (t * 257) >> 16 equals (t + (t >> 8)) >> 8 for any
  // 16-bit t. Products stay within 16 bits: 255 * 255 + 128 = 65153. Example: d 200 and inverse
  // 127 give t 25528, and (25528 + 99) >> 8 = 100.
  const __m256i zero = _mm256_setzero_si256();
  const __m256i inverse = _mm256_set1_epi16(static_cast<short>(AInverse));
  const __m256i half = _mm256_set1_epi16(0x80);
  const __m256i scale = _mm256_set1_epi16(0x0101);
  const __m128i pattern = _mm_loadu_si128(reinterpret_cast<const __m128i*>(APattern));
  // The 16-byte pattern sits in both lanes. Every block starts a whole number of pixels into the
  // row, so each byte of src lines up with its channel.
  const __m256i src = _mm256_set_m128i(pattern, pattern);
  // Two blocks a turn where there are two, pointers stepped and one
  // count: the loop's own work is then a sixth of a block's.
  std::size_t i = 0;
  // Below 64 bytes, the single-block loop and the masked tail cover everything.
  if (ABytes >= 64) {
    const auto* from = reinterpret_cast<const __m256i*>(AFrom);
    auto* to = reinterpret_cast<__m256i*>(ADst);
    // Sixteen bytes widened as they are loaded; the packing interleaves
    // the halves' lanes, which one permutation puts back.
    // (A macro: a lambda would not take the function's target.)
#define LUMORA_HALF(AAt) \
  _mm256_mulhi_epu16(                                                                           \
      _mm256_adds_epu16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(AAt)), inverse), \
                        half),                                                                  \
      scale)
// LUMORA_BLOCK blends 32 bytes. packus works within 128-bit lanes, so the packed words come out as
// 64-bit quarters 0, 2, 1, 3. The permutation with 0xD8 restores the order 0, 1, 2, 3 before src
// is added with byte saturation.
#define LUMORA_BLOCK(AAt)                                                                       \
  _mm256_adds_epu8(                                                                             \
      _mm256_permute4x64_epi64(_mm256_packus_epi16(LUMORA_HALF(AAt), LUMORA_HALF((AAt) + 1)), 0xD8), \
      src)
    // n counts pairs of 32-byte blocks; for example, 200 bytes take three turns (192 bytes), and i
    // is set past them after the loop.
    for (std::size_t n = ABytes / 64; n > 0; --n, from += 2, to += 2) {
      const __m256i first = LUMORA_BLOCK(reinterpret_cast<const __m128i*>(from));
      const __m256i second = LUMORA_BLOCK(reinterpret_cast<const __m128i*>(from + 1));
      _mm256_storeu_si256(to, first);
      _mm256_storeu_si256(to + 1, second);
    }
#undef LUMORA_BLOCK
#undef LUMORA_HALF
    i = ABytes / 64 * 64;
  }
  // Here unpack and pack both stay within lanes, so the order survives without a permutation.
  // After the pair loop, at most one such block runs.
  for (; i + 32 <= ABytes; i += 32) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AFrom + i));
    __m256i lo = _mm256_unpacklo_epi8(d, zero), hi = _mm256_unpackhi_epi8(d, zero);
    lo = _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(lo, inverse), half), scale);
    hi = _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(hi, inverse), half), scale);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ADst + i),
                        _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), src));
  }
  // The last one to seven pixels of the row in one masked block.
  if (const std::size_t left = (ABytes - i) / 4) {
    // Lanes whose index is below left are all ones. With left = 3, lanes 0, 1 and 2 load and
    // store; the other lanes read as zero and their bytes in ADst are not written.
    const __m256i count = _mm256_set1_epi32(static_cast<int>(left));
    const __m256i which = _mm256_cmpgt_epi32(count, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(AFrom + i), which);
    __m256i lo = _mm256_unpacklo_epi8(d, zero), hi = _mm256_unpackhi_epi8(d, zero);
    lo = _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(lo, inverse), half), scale);
    hi = _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(hi, inverse), half), scale);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(ADst + i), which,
                           _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), src));
    i += left * 4;
  }
  // Every whole pixel is done here. Only bytes past the last whole pixel (when ABytes is not a
  // multiple of 4) are left to the caller.
  return i;
}

// Eight pixels a turn; returns the pixels of each row done. A run of no
// coverage (outside the corners) is skipped.
__attribute__((target("avx2"))) std::size_t MaskBoxAvx2(std::uint8_t* ADst, std::ptrdiff_t AStride,
                                                        const std::uint8_t* AMask,
                                                        std::ptrdiff_t AMaskStride, std::size_t AWidth,
                                                        std::size_t AHeight, std::uint32_t APixel,
                                                        std::uint16_t ABias) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i bias = _mm256_set1_epi16(static_cast<short>(ABias));
  const __m256i scale = _mm256_set1_epi16(0x0101);
  const __m256i full = _mm256_set1_epi16(0x00FF);
  // The pixel is widened to 16-bit words and repeated, so each lane holds it for two pixels,
  // matching the unpacked destination.
  const __m256i src = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(APixel)), zero);
  // Each coverage byte over its pixel's four channels (bytes 0-3 in the
  // low lane, 4-7 in the high one).
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5,
                                          5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  // (Lambdas would not take the function's target.)
#define LUMORA_MUL(AX, AY) \
  _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(AX, AY), bias), scale)
// LUMORA_BLEND: s_ is the colour scaled by coverage. Word 3 of each group of four is its alpha
// (memory order B, G, R, A); the shuffle with 0xFF spreads it across the group, and xor with
// 0x00FF gives 255 minus alpha for the destination's share. Coverage 255 with bias 0x80 leaves s_
// equal to the colour.
#define LUMORA_BLEND(AOut, ADst16, AMask16)                                                     \
  do {                                                                                          \
    const __m256i s_ = LUMORA_MUL(src, AMask16);                                                \
    const __m256i alpha_ = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s_, 0xFF), 0xFF);     \
    AOut = _mm256_adds_epu16(s_, LUMORA_MUL(ADst16, _mm256_xor_si256(alpha_, full)));          \
  } while (0)
  // Up to seven columns are left for MaskBox's own loop; for example, AWidth 21 gives 16 here.
  const std::size_t whole = AWidth / 8 * 8;
  for (std::size_t y = 0; y < AHeight; ++y, ADst += AStride, AMask += AMaskStride) {
    for (std::size_t i = 0; i < whole; i += 8) {
      std::uint64_t m8;
      std::memcpy(&m8, AMask + i, 8);
      // Eight zero coverage bytes, read as one 64-bit word, skip the load and store of their
      // pixels.
      if (m8 == 0) continue;
      const __m256i m = _mm256_shuffle_epi8(
          _mm256_broadcastsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(AMask + i))), spread);
      auto* at = reinterpret_cast<__m256i*>(ADst + i * 4);
      const __m256i d = _mm256_loadu_si256(at);
      __m256i lo, hi;
      // Because unpacking works per lane, lo holds pixels 0-1 and 4-5, and hi holds pixels 2-3 and
      // 6-7, in both d and m. packus puts them back in their own places.
      LUMORA_BLEND(lo, _mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(m, zero));
      LUMORA_BLEND(hi, _mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(m, zero));
      _mm256_storeu_si256(at, _mm256_packus_epi16(lo, hi));
    }
  }
#undef LUMORA_BLEND
#undef LUMORA_MUL
  return whole;
}

// SSE2 version: four pixels per block and no tail. It returns a multiple of 16 and leaves the rest
// to Span.
std::size_t BlendRowVector(std::uint8_t* ADst, const std::uint8_t* AFrom, std::size_t ABytes,
                           const std::uint8_t* APattern, std::uint16_t AInverse) {
  // The processor check runs once, on the first call.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return BlendRowAvx2(ADst, AFrom, ABytes, APattern, AInverse);
  const __m128i zero = _mm_setzero_si128();
  const __m128i inverse = _mm_set1_epi16(static_cast<short>(AInverse));
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i scale = _mm_set1_epi16(0x0101);
  const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(APattern));
  std::size_t i = 0;
  for (; i + 16 <= ABytes; i += 16) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AFrom + i));
    __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
    lo = _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(lo, inverse), half), scale);
    hi = _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(hi, inverse), half), scale);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ADst + i), _mm_adds_epu8(_mm_packus_epi16(lo, hi), src));
  }
  return i;
}

}  // namespace

// Asks the processor on each call; FillRow keeps the answer in a static.
bool WideKernels() { return __builtin_cpu_supports("avx2"); }

// Eight pixels go in each 32-byte store, then the one to seven left over go in one masked store.
// For example, 19 pixels take two full stores and a mask of three lanes.
__attribute__((target("avx2"))) void FillRowWide(std::uint8_t* ADst, std::size_t APixels,
                                                 std::uint32_t APixel) {
  const __m256i pixel = _mm256_set1_epi32(static_cast<int>(APixel));
  std::size_t i = 0;
  for (; i + 8 <= APixels; i += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ADst + i * 4), pixel);
  if (const std::size_t left = APixels - i) {
    const __m256i which = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(left)),
                                             _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(ADst + i * 4), which, pixel);
  }
}

void MaskBox(std::uint8_t* ADst, std::ptrdiff_t AStride, const std::uint8_t* AMask,
             std::ptrdiff_t AMaskStride, std::size_t AWidth, std::size_t AHeight, std::uint32_t APixel,
             std::uint16_t ABias) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  // Without AVX2, or for boxes narrower than eight pixels, from stays 0 and the SSE2 code below
  // does every column.
  const std::size_t from =
      avx2 && AWidth >= 8 ? MaskBoxAvx2(ADst, AStride, AMask, AMaskStride, AWidth, AHeight, APixel, ABias) : 0;
  // The rest a pixel at a time, its channels side by side.
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(static_cast<short>(ABias));
  const __m128i scale = _mm_set1_epi16(0x0101);
  const __m128i full = _mm_set1_epi16(0x00FF);
  // The colour is widened to four 16-bit words; bias, scale and full play the same parts as in
  // MaskBoxAvx2.
  const __m128i src = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(APixel)), zero);
  auto mul = [&](__m128i AX, __m128i AY) {
    return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(AX, AY), bias), scale);
  };
  std::size_t y = 0;
  // A column a pixel wide (a fractional side): two rows a turn.
  if (AWidth == 1)
    for (; y + 2 <= AHeight; y += 2, ADst += 2 * AStride, AMask += 2 * AMaskStride) {
      // These are the two rows' coverage bytes; if both are zero, both pixels stay as they are.
      const std::uint32_t m0 = AMask[0], m1 = AMask[AMaskStride];
      if ((m0 | m1) == 0) continue;
      std::uint32_t d0, d1;
      std::memcpy(&d0, ADst, 4);
      std::memcpy(&d1, ADst + AStride, 4);
      // Coverage bytes m0 and m1 become m0 four times and then m1 four times as 16-bit words, one
      // for each channel of the two pixels.
      __m128i m = _mm_cvtsi32_si128(static_cast<int>(m0 | m1 << 8));
      m = _mm_unpacklo_epi8(m, m);
      m = _mm_unpacklo_epi8(_mm_unpacklo_epi16(m, m), zero);
      const __m128i d = _mm_unpacklo_epi8(
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(d0)), _mm_cvtsi32_si128(static_cast<int>(d1))),
          zero);
      // The colour is set for both pixels in one register, then the same OVER as in the wide
      // kernel is applied; packus clamps each channel to 255.
      const __m128i s = mul(_mm_unpacklo_epi64(src, src), m);
      const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
      const __m128i out = _mm_packus_epi16(_mm_adds_epu16(s, mul(d, _mm_xor_si128(alpha, full))), zero);
      d0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(out));
      d1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 4)));
      std::memcpy(ADst, &d0, 4);
      std::memcpy(ADst + AStride, &d1, 4);
    }
  // Handles the rows left over by the pair loop (an odd last row, or every row when AWidth is not
  // 1), from column from onward.
  for (; y < AHeight; ++y, ADst += AStride, AMask += AMaskStride) {
    for (std::size_t i = from; i < AWidth; ++i) {
      if (AMask[i] == 0) continue;
      std::uint32_t d;
      std::memcpy(&d, ADst + i * 4, 4);
      // A single pixel uses only the low four words, and its alpha is word 3 of them.
      const __m128i s = mul(src, _mm_set1_epi16(AMask[i]));
      const __m128i alpha = _mm_shufflelo_epi16(s, 0xFF);
      const __m128i out = _mm_adds_epu16(
          s, mul(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero), _mm_xor_si128(alpha, full)));
      d = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
      std::memcpy(ADst + i * 4, &d, 4);
    }
  }
}

}  // namespace ui::paint

#else

namespace ui::paint {

// Without the x86 kernels, WideKernels reports false, so FillRow never calls the plain store loop
// below.
bool WideKernels() { return false; }

void FillRowWide(std::uint8_t* ADst, std::size_t APixels, std::uint32_t APixel) {
  for (std::size_t i = 0; i < APixels; ++i) std::memcpy(ADst + i * 4, &APixel, 4);
}

namespace {

// Does nothing, so TSolidOver::Span blends every byte in its scalar loop.
std::size_t BlendRowVector(std::uint8_t*, const std::uint8_t*, std::size_t, const std::uint8_t*,
                           std::uint16_t) {
  return 0;
}

}  // namespace

void MaskBox(std::uint8_t* ADst, std::ptrdiff_t AStride, const std::uint8_t* AMask,
             std::ptrdiff_t AMaskStride, std::size_t AWidth, std::size_t AHeight, std::uint32_t APixel,
             std::uint16_t ABias) {
  auto mul = [ABias](std::uint32_t AX, std::uint32_t AY) { return MulDiv255(AX, AY, ABias); };
  for (std::size_t y = 0; y < AHeight; ++y, ADst += AStride, AMask += AMaskStride) {
    for (std::size_t i = 0; i < AWidth; ++i) {
      const std::uint32_t m = AMask[i];
      if (m == 0) continue;
      // The destination's share is 255 minus the colour's alpha scaled by coverage, as in the
      // vector kernels. min keeps a sum above 255 from wrapping.
      const std::uint32_t inverse = 255 - mul(APixel >> 24, m);
      std::uint8_t* p = ADst + i * 4;
      for (int c = 0; c < 4; ++c)
        p[c] = static_cast<std::uint8_t>(
            std::min<std::uint32_t>(255, mul((APixel >> (8 * c)) & 0xFF, m) + mul(p[c], inverse)));
    }
  }
}

}  // namespace ui::paint

#endif

namespace ui::paint {

// ---------------------------------------------------------------- solid over

TSolidOver::TSolidOver(std::uint32_t APixel)
    : FPixel(APixel), FInverse(static_cast<std::uint16_t>(255 - (APixel >> 24))) {
  // Four copies of the pixel: FPattern[i & 15] is the source byte for row byte i, and each 16-byte
  // load holds four whole pixels.
  for (int i = 0; i < 16; i += 4) std::memcpy(FPattern + i, &APixel, 4);
}

void TSolidOver::Span(std::uint8_t* ADst, const std::uint8_t* AFrom, std::size_t ABytes) const {
  // Whole blocks in the vector code, the rest here: both round alike. A
  // tail of two pixels or more goes through the vector code in a block of
  // its own.
  std::size_t i = BlendRowVector(ADst, AFrom, ABytes, FPattern, FInverse);
  // Two or more pixels are left only after the SSE2 kernel; the AVX2 kernel leaves fewer than four
  // bytes.
  if (ABytes - i >= 8) {
    // The tail is copied into a zeroed 32-byte block, so the vector code runs over whole blocks
    // without reading or writing past the row; only n bytes are copied back.
    std::uint8_t tail[32] = {};
    const std::size_t n = ABytes - i;
    std::memcpy(tail, AFrom + i, n);
    // This returns 0 without the x86 kernels, and the scalar loop below then takes the tail.
    if (BlendRowVector(tail, tail, sizeof tail, FPattern, FInverse) == sizeof tail) {
      std::memcpy(ADst + i, tail, n);
      i = ABytes;
    }
  }
  for (; i < ABytes; ++i) ADst[i] = Blend(AFrom[i], FPattern[i & 15]);
}

// ---------------------------------------------------------------- a Cairo target

bool SolidPixel(cairo_pattern_t* ASource, std::uint32_t& APixel) {
  // cairo_pattern_get_rgba fails for any source that is not a solid colour.
  double r = 0, g = 0, b = 0, a = 0;
  if (cairo_pattern_get_rgba(ASource, &r, &g, &b, &a) != CAIRO_STATUS_SUCCESS) return false;
  // Scales a channel to 16 bits with rounding, then takes its top byte: 0.5 gives 32768, so 128;
  // 1.0 gives 65535, so 255.
  auto to8 = [](double v) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v * 65535.0 + 0.5)) >> 8;
  };
  // The colour channels are premultiplied by alpha before the conversion.
  APixel = to8(a) << 24 | to8(r * a) << 16 | to8(g * a) << 8 | to8(b * a);
  return true;
}

// Each test rules out a case where MaskBox would not match: another surface type, operator or
// pixel format, a device offset or scale, or a source that is not solid.
bool DirectTarget(cairo_t* ACairo, TDirectTarget& ATarget) {
  cairo_surface_t* target = cairo_get_group_target(ACairo);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_get_operator(ACairo) != CAIRO_OPERATOR_OVER)
    return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  double ox = 0, oy = 0, sx = 0, sy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (ox != 0 || oy != 0 || sx != 1 || sy != 1) return false;
  if (!SolidPixel(cairo_get_source(ACairo), ATarget.Pixel)) return false;
  // The clip, in device space (the matrix is the identity here), within
  // the surface.
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(ACairo);
  // Cairo reports a clip it cannot list as rectangles with an error status. That, or more than one
  // rectangle, leaves single false, and the function returns false.
  const bool single = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles <= 1;
  ATarget.X0 = 0;
  ATarget.Y0 = 0;
  ATarget.X1 = cairo_image_surface_get_width(target);
  ATarget.Y1 = cairo_image_surface_get_height(target);
  bool aligned = single;
  if (single && clip->num_rectangles == 1) {
    const cairo_rectangle_t& c = clip->rectangles[0];
    // A clip edge off the whole-pixel grid would leave partly covered pixels, so only clips of
    // whole pixels are accepted.
    aligned = c.x == std::floor(c.x) && c.y == std::floor(c.y) && c.width == std::floor(c.width) &&
              c.height == std::floor(c.height);
    ATarget.X0 = std::max(ATarget.X0, static_cast<std::int64_t>(c.x));
    ATarget.Y0 = std::max(ATarget.Y0, static_cast<std::int64_t>(c.y));
    ATarget.X1 = std::min(ATarget.X1, static_cast<std::int64_t>(c.x + c.width));
    ATarget.Y1 = std::min(ATarget.Y1, static_cast<std::int64_t>(c.y + c.height));
  } else if (single) {
    // The listed clip has no rectangles, so the box gets zero width and callers draw nothing.
    ATarget.X1 = ATarget.X0;  // nothing visible
  }
  // The copy is freed before either return below.
  cairo_rectangle_list_destroy(clip);
  if (!aligned) return false;
  ATarget.Surface = target;
  return true;
}

// Rejects fractional or very large offsets (1 << 30 keeps the int64 sums and the int casts of the
// box bounded), masks that are not A8, and targets that DirectTarget refuses. The caller then uses
// cairo_mask_surface.
bool BlendMask(cairo_t* ACairo, cairo_surface_t* AMask, double AX, double AY) {
  TDirectTarget direct;
  constexpr double kLimit = 1 << 30;
  if (!(std::abs(AX) < kLimit && std::abs(AY) < kLimit) || AX != std::floor(AX) || AY != std::floor(AY) ||
      cairo_image_surface_get_format(AMask) != CAIRO_FORMAT_A8 || !DirectTarget(ACairo, direct))
    return false;
  cairo_surface_t* target = direct.Surface;
  // Flushes before touching the pixel data and marks the written box dirty afterwards, so Cairo's
  // view of the surface agrees with what MaskBox wrote.
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const unsigned char* coverage = cairo_image_surface_get_data(AMask);
  if (!data || !coverage) return false;
  const auto mx = static_cast<std::int64_t>(AX), my = static_cast<std::int64_t>(AY);
  // Intersects the mask's box with the clip box. For example, a 10x10 mask at (-3, 5) over a box
  // starting at 0, 0 gives l 0, t 5, r 7, b 15, and the mask is read from column 3 of its row 0.
  const std::int64_t l = std::max(mx, direct.X0), t = std::max(my, direct.Y0);
  const std::int64_t r = std::min(mx + cairo_image_surface_get_width(AMask), direct.X1);
  const std::int64_t b = std::min(my + cairo_image_surface_get_height(AMask), direct.Y1);
  // When nothing overlaps, the call still counts as done.
  if (r <= l || b <= t) return true;
  const int stride = cairo_image_surface_get_stride(target);
  const int maskStride = cairo_image_surface_get_stride(AMask);
  // Pixman's OVER of a solid through an a8 mask, whatever the colour's
  // opacity.
  MaskBox(data + t * stride + l * 4, stride, coverage + (t - my) * maskStride + (l - mx), maskStride,
          static_cast<std::size_t>(r - l), static_cast<std::size_t>(b - t), direct.Pixel, 0x80);
  cairo_surface_mark_dirty_rectangle(target, static_cast<int>(l), static_cast<int>(t),
                                     static_cast<int>(r - l), static_cast<int>(b - t));
  return true;
}

}  // namespace ui::paint
