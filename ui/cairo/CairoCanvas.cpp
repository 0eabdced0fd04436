#include "ui/cairo/CairoCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#if defined(__GNUC__) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
#include <immintrin.h>
#endif

#include "ui/core/PathData.h"
#include "ui/cairo/TextEngine.h"
#include "ui/paint/PainterSupport.h"

namespace ui::paint {

namespace {

// Distance of a cubic's control points from the corner for a quarter ellipse.
constexpr double kKappa = 0.5522847498307936;

// Masks beyond this many device pixels are not worth keeping.
constexpr double kMaxMaskPixels = 1024.0 * 1024.0;

std::size_t gPathPointsDrawn = 0;

void SetupStroke(cairo_t* ACairo, float AThickness, bool AReduced) {
  cairo_set_line_width(ACairo, AThickness);
  // A mitred sharp vertex (the warning triangle's apex) would reach past
  // the element's bounds; a round join never leaves half the width. A path
  // reduced for its size has corners a pixel or less apart, where a bevel
  // looks the same and costs the stroker a fraction.
  cairo_set_line_join(ACairo, AReduced ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_ROUND);
}

void SetFillRule(cairo_t* ACairo) {
  cairo_set_fill_rule(ACairo, TCairoCanvas::kPathFillRule == TFillRule::EvenOdd
                                  ? CAIRO_FILL_RULE_EVEN_ODD
                                  : CAIRO_FILL_RULE_WINDING);
}

// ADst = pattern + AFrom * AInverse / 255 on the row's pixels (whole 16
// byte blocks of them without AVX2), rounded as pixman rounds; returns
// the bytes done. AFrom may be ADst itself.
#if defined(__GNUC__) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
__attribute__((target("avx2"))) std::size_t BlendRowAvx2(std::uint8_t* ADst, const std::uint8_t* AFrom,
                                                         std::size_t ABytes,
                                                         const std::uint8_t* APattern,
                                                         std::uint16_t AInverse) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i inverse = _mm256_set1_epi16(static_cast<short>(AInverse));
  const __m256i half = _mm256_set1_epi16(0x80);
  const __m256i scale = _mm256_set1_epi16(0x0101);
  const __m128i pattern = _mm_loadu_si128(reinterpret_cast<const __m128i*>(APattern));
  const __m256i src = _mm256_set_m128i(pattern, pattern);
  // Two blocks a turn where there are two, pointers stepped and one
  // count: the loop's own work is then a sixth of a block's.
  std::size_t i = 0;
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
#define LUMORA_BLOCK(AAt)                                                                       \
  _mm256_adds_epu8(                                                                             \
      _mm256_permute4x64_epi64(_mm256_packus_epi16(LUMORA_HALF(AAt), LUMORA_HALF((AAt) + 1)), 0xD8), \
      src)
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
  return i;
}

// The row's pixels all APixel.
__attribute__((target("avx2"))) void FillRowAvx2(std::uint8_t* ADst, std::size_t APixels,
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

void FillRow(std::uint8_t* ADst, std::size_t APixels, std::uint32_t APixel) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return FillRowAvx2(ADst, APixels, APixel);
  for (std::size_t i = 0; i < APixels; ++i) std::memcpy(ADst + i * 4, &APixel, 4);
}

std::size_t BlendRowVector(std::uint8_t* ADst, const std::uint8_t* AFrom, std::size_t ABytes,
                           const std::uint8_t* APattern, std::uint16_t AInverse) {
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
#else
std::size_t BlendRowVector(std::uint8_t*, const std::uint8_t*, std::size_t, const std::uint8_t*,
                           std::uint16_t) {
  return 0;
}

void FillRow(std::uint8_t* ADst, std::size_t APixels, std::uint32_t APixel) {
  for (std::size_t i = 0; i < APixels; ++i) std::memcpy(ADst + i * 4, &APixel, 4);
}
#endif

// The same test as RoundedRectPath's for a plain rectangle.
bool PlainCorners(float AXRadius, float AYRadius, TCorners ACorners) {
  return !(AXRadius > 0) || !(AYRadius > 0) || (ACorners & TCorner::All) == 0;
}

// Columns AX0..AX1 of row AY of AFrom into the row ALine at the same
// columns.
void CopyRuns(const TRunImage& AFrom, int AY, int AX0, int AX1, std::uint8_t* ALine) {
  if (AX1 <= AX0) return;
  AFrom.ForRuns(
      AY, AX0, AX1,
      [&](int AX, int AN, std::uint32_t APixel) {
        FillRow(ALine + AX * 4, static_cast<std::size_t>(AN), APixel);
      },
      [&](int AX, int AN, const std::uint32_t* APixels) {
        std::memcpy(ALine + AX * 4, APixels, static_cast<std::size_t>(AN) * 4);
      });
}

// The solid source's colour as Cairo hands it to pixman (16 bits a
// channel, premultiplied, then the top 8), as the pixel A R G B; false if
// the source is no solid colour.
bool SolidPixel(cairo_pattern_t* ASource, std::uint32_t& APixel) {
  double r = 0, g = 0, b = 0, a = 0;
  if (cairo_pattern_get_rgba(ASource, &r, &g, &b, &a) != CAIRO_STATUS_SUCCESS) return false;
  auto to8 = [](double v) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v * 65535.0 + 0.5)) >> 8;
  };
  APixel = to8(a) << 24 | to8(r * a) << 16 | to8(g * a) << 8 | to8(b * a);
  return true;
}

// The solid premultiplied APixel (B, G, R, A in memory) through a box of
// coverage bytes m (AWidth x AHeight, rows AMaskStride apart) onto ADst
// (rows AStride bytes apart), every channel
//   out = min(255, mul(pixel, m) + mul(dst, 255 - mul(alpha, m))),
//   mul(x, y) = t + (t >> 8) >> 8 with t = x * y + ABias.
// With a bias of 0x80 that is pixman's OVER of a solid through an a8 mask
// (what Cairo does with a translucent fill's edge spans); with 0x7f and an
// opaque pixel it is Cairo's own lerp of an opaque fill's edge spans
// (mul(255, m) being m). A coverage of 0 leaves the pixel as it is, one of
// 255 stores the blend of the whole colour.
#if defined(__GNUC__) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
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
  const __m256i src = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(APixel)), zero);
  // Each coverage byte over its pixel's four channels (bytes 0-3 in the
  // low lane, 4-7 in the high one).
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5,
                                          5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
  // (Lambdas would not take the function's target.)
#define LUMORA_MUL(AX, AY) \
  _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(AX, AY), bias), scale)
#define LUMORA_BLEND(AOut, ADst16, AMask16)                                                     \
  do {                                                                                          \
    const __m256i s_ = LUMORA_MUL(src, AMask16);                                                \
    const __m256i alpha_ = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s_, 0xFF), 0xFF);     \
    AOut = _mm256_adds_epu16(s_, LUMORA_MUL(ADst16, _mm256_xor_si256(alpha_, full)));          \
  } while (0)
  const std::size_t whole = AWidth / 8 * 8;
  for (std::size_t y = 0; y < AHeight; ++y, ADst += AStride, AMask += AMaskStride) {
    for (std::size_t i = 0; i < whole; i += 8) {
      std::uint64_t m8;
      std::memcpy(&m8, AMask + i, 8);
      if (m8 == 0) continue;
      const __m256i m = _mm256_shuffle_epi8(
          _mm256_broadcastsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(AMask + i))), spread);
      auto* at = reinterpret_cast<__m256i*>(ADst + i * 4);
      const __m256i d = _mm256_loadu_si256(at);
      __m256i lo, hi;
      LUMORA_BLEND(lo, _mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(m, zero));
      LUMORA_BLEND(hi, _mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(m, zero));
      _mm256_storeu_si256(at, _mm256_packus_epi16(lo, hi));
    }
  }
#undef LUMORA_BLEND
#undef LUMORA_MUL
  return whole;
}
#endif

void MaskBox(std::uint8_t* ADst, std::ptrdiff_t AStride, const std::uint8_t* AMask,
             std::ptrdiff_t AMaskStride, std::size_t AWidth, std::size_t AHeight, std::uint32_t APixel,
             std::uint16_t ABias) {
#if defined(__GNUC__) && (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)))
  static const bool avx2 = __builtin_cpu_supports("avx2");
  const std::size_t from =
      avx2 && AWidth >= 8 ? MaskBoxAvx2(ADst, AStride, AMask, AMaskStride, AWidth, AHeight, APixel, ABias) : 0;
  // The rest a pixel at a time, its channels side by side.
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(static_cast<short>(ABias));
  const __m128i scale = _mm_set1_epi16(0x0101);
  const __m128i full = _mm_set1_epi16(0x00FF);
  const __m128i src = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(APixel)), zero);
  auto mul = [&](__m128i AX, __m128i AY) {
    return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(AX, AY), bias), scale);
  };
  std::size_t y = 0;
  // A column a pixel wide (a fractional side): two rows a turn.
  if (AWidth == 1)
    for (; y + 2 <= AHeight; y += 2, ADst += 2 * AStride, AMask += 2 * AMaskStride) {
      const std::uint32_t m0 = AMask[0], m1 = AMask[AMaskStride];
      if ((m0 | m1) == 0) continue;
      std::uint32_t d0, d1;
      std::memcpy(&d0, ADst, 4);
      std::memcpy(&d1, ADst + AStride, 4);
      __m128i m = _mm_cvtsi32_si128(static_cast<int>(m0 | m1 << 8));
      m = _mm_unpacklo_epi8(m, m);
      m = _mm_unpacklo_epi8(_mm_unpacklo_epi16(m, m), zero);
      const __m128i d = _mm_unpacklo_epi8(
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(d0)), _mm_cvtsi32_si128(static_cast<int>(d1))),
          zero);
      const __m128i s = mul(_mm_unpacklo_epi64(src, src), m);
      const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
      const __m128i out = _mm_packus_epi16(_mm_adds_epu16(s, mul(d, _mm_xor_si128(alpha, full))), zero);
      d0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(out));
      d1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 4)));
      std::memcpy(ADst, &d0, 4);
      std::memcpy(ADst + AStride, &d1, 4);
    }
  for (; y < AHeight; ++y, ADst += AStride, AMask += AMaskStride) {
    for (std::size_t i = from; i < AWidth; ++i) {
      if (AMask[i] == 0) continue;
      std::uint32_t d;
      std::memcpy(&d, ADst + i * 4, 4);
      const __m128i s = mul(src, _mm_set1_epi16(AMask[i]));
      const __m128i alpha = _mm_shufflelo_epi16(s, 0xFF);
      const __m128i out = _mm_adds_epu16(
          s, mul(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero), _mm_xor_si128(alpha, full)));
      d = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
      std::memcpy(ADst + i * 4, &d, 4);
    }
  }
#else
  auto mul = [ABias](std::uint32_t AX, std::uint32_t AY) {
    const std::uint32_t t = AX * AY + ABias;
    return (t + (t >> 8)) >> 8;
  };
  for (std::size_t y = 0; y < AHeight; ++y, ADst += AStride, AMask += AMaskStride) {
    for (std::size_t i = 0; i < AWidth; ++i) {
      const std::uint32_t m = AMask[i];
      if (m == 0) continue;
      const std::uint32_t inverse = 255 - mul(APixel >> 24, m);
      std::uint8_t* p = ADst + i * 4;
      for (int c = 0; c < 4; ++c)
        p[c] = static_cast<std::uint8_t>(
            std::min<std::uint32_t>(255, mul((APixel >> (8 * c)) & 0xFF, m) + mul(p[c], inverse)));
    }
  }
#endif
}

}  // namespace

// ---------------------------------------------------------------- solid over

TSolidOver::TSolidOver(std::uint32_t APixel)
    : FPixel(APixel), FInverse(static_cast<std::uint16_t>(255 - (APixel >> 24))) {
  for (int i = 0; i < 16; i += 4) std::memcpy(FPattern + i, &APixel, 4);
}

std::uint8_t TSolidOver::Blend(std::uint8_t AFrom, std::uint8_t ASrc) const {
  const auto t = static_cast<std::uint16_t>(AFrom * FInverse + 0x80);
  return static_cast<std::uint8_t>(ASrc + static_cast<std::uint16_t>((t + (t >> 8)) >> 8));
}

std::uint32_t TSolidOver::Over(std::uint32_t ADst) const {
  std::uint8_t b[4];
  std::memcpy(b, &ADst, 4);
  for (int i = 0; i < 4; ++i) b[i] = Blend(b[i], FPattern[i]);
  std::memcpy(&ADst, b, 4);
  return ADst;
}

void TSolidOver::Span(std::uint8_t* ADst, const std::uint8_t* AFrom, std::size_t ABytes) const {
  // Whole blocks in the vector code, the rest here: both round alike. A
  // tail of two pixels or more goes through the vector code in a block of
  // its own.
  std::size_t i = BlendRowVector(ADst, AFrom, ABytes, FPattern, FInverse);
  if (ABytes - i >= 8) {
    std::uint8_t tail[32] = {};
    const std::size_t n = ABytes - i;
    std::memcpy(tail, AFrom + i, n);
    if (BlendRowVector(tail, tail, sizeof tail, FPattern, FInverse) == sizeof tail) {
      std::memcpy(ADst + i, tail, n);
      i = ABytes;
    }
  }
  for (; i < ABytes; ++i) ADst[i] = Blend(AFrom[i], FPattern[i & 15]);
}

// ---------------------------------------------------------------- mask cache

TMaskCache& TMaskCache::Instance() {
  static TMaskCache cache;
  return cache;
}

const TMaskCache::TMask* TMaskCache::Find(const TKey& AKey) {
  for (TEntry& e : FEntries)
    if (e.Key == AKey) {
      e.LastUse = ++FClock;
      return &e.Mask;
    }
  return nullptr;
}

const TMaskCache::TMask& TMaskCache::Add(const TKey& AKey, TMask AMask) {
  auto size = [](cairo_surface_t* ASurface) {
    return ASurface ? static_cast<std::size_t>(cairo_image_surface_get_stride(ASurface)) *
                          static_cast<std::size_t>(cairo_image_surface_get_height(ASurface))
                    : 0;
  };
  const std::size_t bytes = size(AMask.Surface) + size(AMask.Sides);
  while (!FEntries.empty() && (FEntries.size() >= kCapacity || FBytes + bytes > kMaxBytes)) {
    auto oldest = std::min_element(FEntries.begin(), FEntries.end(),
                                   [](const TEntry& a, const TEntry& b) { return a.LastUse < b.LastUse; });
    oldest->Mask.Release();
    FBytes -= oldest->Bytes;
    *oldest = FEntries.back();
    FEntries.pop_back();
  }
  FEntries.push_back({AKey, AMask, bytes, ++FClock});
  FBytes += bytes;
  return FEntries.back().Mask;
}

void TMaskCache::TMask::Release() {
  if (Surface) cairo_surface_destroy(Surface);
  if (Sides) cairo_surface_destroy(Sides);
  *this = {};
}

void TMaskCache::Release(TScratch& AScratch) {
  AScratch.Mask.Release();
  std::free(AScratch.Data);
  AScratch = {};
}

const TMaskCache::TMask* TMaskCache::Scratch(const TKey& AKey, int AWidth, int AHeight, int APad) {
  // 1. A path seen before at another size or phase: in the cache, or in
  //    a scratch surface already.
  auto slot = std::find_if(FScratch.begin(), FScratch.end(),
                           [&](const TScratch& s) { return SamePath(s.Key, AKey); });
  if (slot == FScratch.end()) {
    if (std::none_of(FEntries.begin(), FEntries.end(),
                     [&](const TEntry& e) { return SamePath(e.Key, AKey); }))
      return nullptr;
    if (FScratch.size() >= kScratchCapacity) {
      slot = std::min_element(FScratch.begin(), FScratch.end(),
                              [](const TScratch& a, const TScratch& b) { return a.LastUse < b.LastUse; });
      Release(*slot);
    } else {
      slot = FScratch.insert(FScratch.end(), TScratch{});
    }
  }
  // 2. Its memory, grown a power of two at a time as the path grows, and a
  //    surface on it, cleared as a new one is.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, AWidth);
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(AHeight);
  if (stride <= 0 || AHeight <= 0) return nullptr;
  slot->Mask.Release();
  if (slot->Capacity < bytes) {
    std::free(slot->Data);
    slot->Capacity = std::max<std::size_t>(std::bit_ceil(bytes), 4096);
    slot->Data = static_cast<unsigned char*>(std::malloc(slot->Capacity));
    if (!slot->Data) {
      Release(*slot);
      return nullptr;
    }
  }
  std::memset(slot->Data, 0, bytes);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(slot->Data, CAIRO_FORMAT_A8, AWidth, AHeight, stride);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    Release(*slot);
    return nullptr;
  }
  slot->Key = AKey;
  slot->Mask = {surface, APad};
  slot->LastUse = ++FClock;
  return &slot->Mask;
}

const TMaskCache::TMask* TMaskCache::Promote(const TKey& AKey) {
  auto slot = std::find_if(FScratch.begin(), FScratch.end(),
                           [&](const TScratch& s) { return s.Mask.Surface && s.Key == AKey; });
  if (slot == FScratch.end()) return nullptr;
  // The memory goes with the surface, freed when the cache lets it go.
  static cairo_user_data_key_t owner;
  if (cairo_surface_set_user_data(slot->Mask.Surface, &owner, slot->Data,
                                  [](void* AData) { std::free(AData); }) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  const TMask mask = slot->Mask;
  FScratch.erase(slot);
  return &Add(AKey, mask);
}

void TMaskCache::Clear() {
  for (TEntry& e : FEntries) e.Mask.Release();
  FEntries.clear();
  FBytes = 0;
  for (TScratch& s : FScratch) Release(s);
  FScratch.clear();
}

// ---------------------------------------------------------------- reduced paths

TReducedPaths& TReducedPaths::Instance() {
  static TReducedPaths paths;
  return paths;
}

const std::vector<TPathPoint>& TReducedPaths::For(const TPathData& APath, double APixelsX,
                                                  double APixelsY) {
  const std::vector<TPathPoint>& points = APath.Points();
  if (points.size() <= kMaxPoints) return points;
  // 1. The resolution rounded down to a power of two: the tolerance below
  //    is then a quarter to half a device pixel.
  auto level = [](double APixels) {
    return std::clamp(static_cast<int>(std::floor(std::log2(std::max(APixels, 1e-30)))), -100, 100);
  };
  const int lx = level(APixelsX), ly = level(APixelsY);
  const std::size_t hash = APath.Hash();
  for (TEntry& e : FEntries)
    if (e.Path == hash && e.Points == points.size() && e.LevelX == lx && e.LevelY == ly) {
      e.LastUse = ++FClock;
      return e.Reduced;
    }
  // 2. Reduce. If Cairo would still work too long at it, thin what is
  //    left: its work grows with the points and with how far the strokes
  //    run across the device pixels (a scribble of long strokes); what it
  //    can afford, with the size the path shows at.
  const double scaleX = std::ldexp(1.0, lx), scaleY = std::ldexp(1.0, ly);
  const TRectF bounds = APath.GetBounds();
  const double budget = std::clamp(kPointsPerPixel * (scaleX * bounds.Width() + scaleY * bounds.Height()),
                                   256.0, static_cast<double>(kMaxPoints));
  const auto tx = static_cast<float>(0.25 / scaleX), ty = static_cast<float>(0.25 / scaleY);
  const auto most = static_cast<std::size_t>(budget);
  // Detail that stays detail at this size (a fuzz of curves) is not worth
  // a full pass: past four budgets' worth the path is thinned first.
  std::vector<TPathPoint> reduced = ReducedPathPoints(points, tx, ty, 4 * most);
  if (reduced.empty()) reduced = ReducedPathPoints(ThinnedPathPoints(points, most), tx, ty);
  else if (reduced.size() > most) reduced = ThinnedPathPoints(reduced, most);
  double length = 0;
  for (std::size_t i = 1; i < reduced.size(); ++i)
    length += std::fabs(reduced[i].Point.X - reduced[i - 1].Point.X) * scaleX +
              std::fabs(reduced[i].Point.Y - reduced[i - 1].Point.Y) * scaleY;
  const double cost = static_cast<double>(reduced.size()) + length / kPixelsPerPoint;
  if (cost > budget)
    reduced = ThinnedPathPoints(reduced, static_cast<std::size_t>(static_cast<double>(reduced.size()) * budget / cost));
  reduced.shrink_to_fit();
  if (FEntries.size() >= kCapacity) {
    auto oldest = std::min_element(FEntries.begin(), FEntries.end(),
                                   [](const TEntry& a, const TEntry& b) { return a.LastUse < b.LastUse; });
    FEntries.erase(oldest);
  }
  FEntries.push_back({hash, points.size(), lx, ly, std::move(reduced), ++FClock});
  return FEntries.back().Reduced;
}

// ---------------------------------------------------------------- canvas

TCairoCanvas::TCairoCanvas(cairo_t* ACairo, float AScale, const TRectF& AClip)
    : FCairo(ACairo), FScale(AScale) {
  FState.Clip = AClip;
}

void TCairoCanvas::Save() {
  cairo_save(FCairo);
  FSaved.push_back(FState);
}

void TCairoCanvas::Restore() {
  if (FSaved.empty()) return;
  cairo_restore(FCairo);
  FState = FSaved.back();
  FSaved.pop_back();
}

void TCairoCanvas::Translate(float ADx, float ADy) {
  cairo_translate(FCairo, ADx, ADy);
  FState.Dx += ADx * FState.Scale;
  FState.Dy += ADy * FState.Scale;
}

void TCairoCanvas::Scale(float AFactor) {
  if (!(AFactor > 0) || !std::isfinite(AFactor) || AFactor == 1) return;
  cairo_scale(FCairo, AFactor, AFactor);
  FState.Scale *= AFactor;
}

TRectF TCairoCanvas::ToForm(const TRectF& ARect) const {
  if (FState.Scale == 1) return ARect.Offset(FState.Dx, FState.Dy);
  const float s = FState.Scale;
  return {ARect.Left * s + FState.Dx, ARect.Top * s + FState.Dy, ARect.Right * s + FState.Dx,
          ARect.Bottom * s + FState.Dy};
}

void TCairoCanvas::IntersectClip(const TRectF& ARect) {
  cairo_rectangle(FCairo, ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
  cairo_clip(FCairo);
  TDeviceBox box;
  FState.ClipAligned = FState.ClipAligned && DeviceBox(ARect, box) && box.X0 % 256 == 0 &&
                       box.Y0 % 256 == 0 && box.X1 % 256 == 0 && box.Y1 % 256 == 0;
  FState.Clip = FState.Clip.Intersect(ToForm(ARect));
}

bool TCairoCanvas::IsVisible(const TRectF& ARect) const {
  return ToForm(ARect).IntersectsWith(FState.Clip);
}

void TCairoCanvas::SetSource(TAlphaColor AColor, float AOpacity) {
  cairo_set_source_rgba(FCairo, ((AColor >> 16) & 0xFF) / 255.0, ((AColor >> 8) & 0xFF) / 255.0,
                        (AColor & 0xFF) / 255.0, ((AColor >> 24) & 0xFF) / 255.0 * AOpacity);
}

void TCairoCanvas::RoundedRectPath(cairo_t* ACairo, const TRectF& ARect, float AXRadius,
                                   float AYRadius, TCorners ACorners) {
  cairo_new_path(ACairo);
  const double l = ARect.Left, t = ARect.Top, r = ARect.Right, b = ARect.Bottom;
  const double rx = std::clamp<double>(AXRadius, 0, (r - l) / 2);
  const double ry = std::clamp<double>(AYRadius, 0, (b - t) / 2);
  if (rx <= 0 || ry <= 0 || (ACorners & TCorner::All) == 0) {
    cairo_rectangle(ACairo, l, t, r - l, b - t);
    return;
  }
  auto radii = [&](TCorners corner) {
    return (ACorners & corner) ? std::pair{rx, ry} : std::pair{0.0, 0.0};
  };
  const auto [tlx, tly] = radii(TCorner::TopLeft);
  const auto [trx, try_] = radii(TCorner::TopRight);
  const auto [brx, bry] = radii(TCorner::BottomRight);
  const auto [blx, bly] = radii(TCorner::BottomLeft);
  const double k = kKappa;
  // Clockwise from the end of the top-left corner.
  cairo_move_to(ACairo, l + tlx, t);
  cairo_line_to(ACairo, r - trx, t);
  if (trx > 0) cairo_curve_to(ACairo, r - trx + k * trx, t, r, t + try_ - k * try_, r, t + try_);
  cairo_line_to(ACairo, r, b - bry);
  if (brx > 0) cairo_curve_to(ACairo, r, b - bry + k * bry, r - brx + k * brx, b, r - brx, b);
  cairo_line_to(ACairo, l + blx, b);
  if (blx > 0) cairo_curve_to(ACairo, l + blx - k * blx, b, l, b - bly + k * bly, l, b - bly);
  cairo_line_to(ACairo, l, t + tly);
  if (tlx > 0) cairo_curve_to(ACairo, l, t + tly - k * tly, l + tlx - k * tlx, t, l + tlx, t);
  cairo_close_path(ACairo);
}

bool TCairoCanvas::DeviceBox(const TRectF& ARect, TDeviceBox& ABox) const {
  cairo_matrix_t m;
  cairo_get_matrix(FCairo, &m);
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
  // The origin transformed, then the size added as a device distance, each
  // rounded to 1/256 as cairo does.
  double x = ARect.Left, y = ARect.Top;
  cairo_user_to_device(FCairo, &x, &y);
  const double w = m.xx * (static_cast<double>(ARect.Right) - ARect.Left);
  const double h = m.yy * (static_cast<double>(ARect.Bottom) - ARect.Top);
  constexpr double kLimit = 1 << 20;  // well inside cairo's fixed-point range
  if (!(std::abs(x) < kLimit && std::abs(y) < kLimit && std::abs(w) < kLimit &&
        std::abs(h) < kLimit))
    return false;
  auto fixed = [](double v) { return static_cast<std::int64_t>(std::nearbyint(v * 256)); };
  ABox.X0 = fixed(x);
  ABox.Y0 = fixed(y);
  ABox.X1 = ABox.X0 + fixed(w);
  ABox.Y1 = ABox.Y0 + fixed(h);
  return true;
}

bool TCairoCanvas::DirectTarget(cairo_t* ACairo, TDirectTarget& ATarget) {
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
  const bool single = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles <= 1;
  ATarget.X0 = 0;
  ATarget.Y0 = 0;
  ATarget.X1 = cairo_image_surface_get_width(target);
  ATarget.Y1 = cairo_image_surface_get_height(target);
  bool aligned = single;
  if (single && clip->num_rectangles == 1) {
    const cairo_rectangle_t& c = clip->rectangles[0];
    aligned = c.x == std::floor(c.x) && c.y == std::floor(c.y) && c.width == std::floor(c.width) &&
              c.height == std::floor(c.height);
    ATarget.X0 = std::max(ATarget.X0, static_cast<std::int64_t>(c.x));
    ATarget.Y0 = std::max(ATarget.Y0, static_cast<std::int64_t>(c.y));
    ATarget.X1 = std::min(ATarget.X1, static_cast<std::int64_t>(c.x + c.width));
    ATarget.Y1 = std::min(ATarget.Y1, static_cast<std::int64_t>(c.y + c.height));
  } else if (single) {
    ATarget.X1 = ATarget.X0;  // nothing visible
  }
  cairo_rectangle_list_destroy(clip);
  if (!aligned) return false;
  ATarget.Surface = target;
  return true;
}

bool TCairoCanvas::BlendSolidBox(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1,
                                 std::int64_t AY1) {
  TDirectTarget direct;
  if (!DirectTarget(FCairo, direct)) return false;
  cairo_surface_t* target = direct.Surface;
  // 1. The box within the clip and the surface.
  const std::int64_t x0 = std::max(AX0, direct.X0), y0 = std::max(AY0, direct.Y0);
  const std::int64_t x1 = std::min(AX1, direct.X1), y1 = std::min(AY1, direct.Y1);
  if (x1 <= x0 || y1 <= y0) return true;
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  if (!data) return false;
  // Pixman's OVER of the solid colour, byte for byte.
  const TSolidOver over(direct.Pixel);
  const std::size_t pixels = static_cast<std::size_t>(x1 - x0);
  auto inside = [&](std::int64_t ALeft, std::int64_t ATop, std::int64_t ARight, std::int64_t ABottom) {
    return x0 >= ALeft && y0 >= ATop && x1 <= ARight && y1 <= ABottom;
  };

  // 2. What lies beneath comes from the pending copy, if the box lies in
  //    it: read from there, so the copy and the blend are one pass.
  const bool fused = FPending.From && FPending.Target == target &&
                     inside(FPending.X0, FPending.Y0, FPending.X1, FPending.Y1);
  if (FPending.From && !fused) Settle();
  if (fused) {
    const TPendingCopy p = FPending;
    FPending = {};
    // A stretch of one colour beneath blends to one colour; the rows of a
    // window repeat the same few, so the last one is kept.
    std::uint32_t lastFrom = 0, lastTo = 0;
    bool last = false;
    auto blendPixel = [&](std::uint32_t APixel) {
      if (!last || APixel != lastFrom) {
        last = true;
        lastFrom = APixel;
        lastTo = over.Over(APixel);
      }
      return lastTo;
    };
    const auto width = static_cast<std::size_t>(p.X1 - p.X0) * 4;
    for (std::int64_t y = p.Y0; y < p.Y1; ++y) {
      std::uint8_t* line = data + y * stride;
      const bool blends = y >= y0 && y < y1;
      // A row the same as the one above in the layer, and treated alike,
      // comes out the same.
      if (y > p.Y0 && p.From->SameAsAbove(static_cast<int>(y)) && blends == (y - 1 >= y0 && y - 1 < y1)) {
        std::memcpy(line + p.X0 * 4, line - stride + p.X0 * 4, width);
        continue;
      }
      if (!blends) {
        CopyRuns(*p.From, static_cast<int>(y), static_cast<int>(p.X0), static_cast<int>(p.X1), line);
        continue;
      }
      CopyRuns(*p.From, static_cast<int>(y), static_cast<int>(p.X0), static_cast<int>(x0), line);
      CopyRuns(*p.From, static_cast<int>(y), static_cast<int>(x1), static_cast<int>(p.X1), line);
      if (over.Opaque()) {
        FillRow(line + x0 * 4, pixels, over.Pixel());
        continue;
      }
      p.From->ForRuns(
          static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1),
          [&](int AX, int AN, std::uint32_t APixel) {
            FillRow(line + AX * 4, static_cast<std::size_t>(AN), blendPixel(APixel));
          },
          [&](int AX, int AN, const std::uint32_t* APixels) {
            over.Span(line + AX * 4, reinterpret_cast<const std::uint8_t*>(APixels),
                      static_cast<std::size_t>(AN) * 4);
          });
    }
    // The box now holds the layer's rows blended alike.
    FKnown = {p.From, target, x0, y0, x1, y1};
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(p.X0), static_cast<int>(p.Y0),
                                       static_cast<int>(p.X1 - p.X0), static_cast<int>(p.Y1 - p.Y0));
    return true;
  }
  // 3. In place. Over such a box (a card over the backdrop), a row whose
  //    layer row is the one above's holds what that row held, and comes
  //    out as it did.
  const bool known =
      FKnown.From && FKnown.Target == target && inside(FKnown.X0, FKnown.Y0, FKnown.X1, FKnown.Y1);
  if (FKnown.From && !known &&
      !(x1 <= FKnown.X0 || x0 >= FKnown.X1 || y1 <= FKnown.Y0 || y0 >= FKnown.Y1))
    FKnown = {};
  for (std::int64_t y = y0; y < y1; ++y) {
    std::uint8_t* row = data + y * stride + x0 * 4;
    if (known && y > y0 && FKnown.From->SameAsAbove(static_cast<int>(y)))
      std::memcpy(row, row - stride, pixels * 4);
    else if (over.Opaque())
      FillRow(row, pixels, over.Pixel());
    else
      over.Span(row, row, pixels * 4);
  }
  if (known) FKnown = {FKnown.From, target, x0, y0, x1, y1};
  cairo_surface_mark_dirty_rectangle(target, static_cast<int>(x0), static_cast<int>(y0),
                                     static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  return true;
}

void TCairoCanvas::DeferCopy(const TRunImage& AFrom, int AX0, int AY0, int AX1, int AY1) {
  Settle();
  if (AX1 <= AX0 || AY1 <= AY0) return;
  FPending = {&AFrom, AX0, AY0, AX1, AY1, cairo_get_target(FCairo)};
}

void TCairoCanvas::SettleAround(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1,
                                std::int64_t AY1) {
  // A pending copy and a known box never stand together: the blend that
  // ends the one makes the other.
  if (FPending.From) {
    Settle();
    return;
  }
  if (!FKnown.From) return;
  FKnown.X0 = std::max(FKnown.X0, AX0);
  FKnown.Y0 = std::max(FKnown.Y0, AY0);
  FKnown.X1 = std::min(FKnown.X1, AX1);
  FKnown.Y1 = std::min(FKnown.Y1, AY1);
  if (FKnown.X1 <= FKnown.X0 || FKnown.Y1 <= FKnown.Y0) FKnown = {};
}

void TCairoCanvas::Settle() {
  FKnown = {};
  if (!FPending.From) return;
  const TPendingCopy p = FPending;
  FPending = {};
  cairo_surface_flush(p.Target);
  unsigned char* to = cairo_image_surface_get_data(p.Target);
  const int stride = cairo_image_surface_get_stride(p.Target);
  if (!to) return;
  for (std::int64_t y = p.Y0; y < p.Y1; ++y)
    CopyRuns(*p.From, static_cast<int>(y), static_cast<int>(p.X0), static_cast<int>(p.X1),
             to + y * stride);
  cairo_surface_mark_dirty_rectangle(p.Target, static_cast<int>(p.X0), static_cast<int>(p.Y0),
                                     static_cast<int>(p.X1 - p.X0), static_cast<int>(p.Y1 - p.Y0));
}

bool TCairoCanvas::FillBoxInPieces(const TRectF& ARect) {
  // Under a clip with fractional edges cairo blends the clip's coverage in
  // differently for each piece.
  TDeviceBox box;
  if (!FState.ClipAligned || !DeviceBox(ARect, box)) return false;
  const std::int64_t x0 = box.X0, y0 = box.Y0, x1 = box.X1, y1 = box.Y1;
  auto floorPixel = [](std::int64_t v) {
    return v >= 0 ? v / 256 * 256 : -((-v + 255) / 256 * 256);
  };
  const std::int64_t ix0 = -floorPixel(-x0), iy0 = -floorPixel(-y0);
  const std::int64_t ix1 = floorPixel(x1), iy1 = floorPixel(y1);
  // No whole pixel inside: Cairo's.
  if (ix1 <= ix0 || iy1 <= iy0) return false;
  // Aligned already: Cairo composites it whole, as the blend below does,
  // but first copies what a cached layer holds beneath it.
  if (ix0 == x0 && iy0 == y0 && ix1 == x1 && iy1 == y1) {
    cairo_save(FCairo);
    cairo_identity_matrix(FCairo);
    const bool blended = BlendSolidBox(ix0 / 256, iy0 / 256, ix1 / 256, iy1 / 256);
    cairo_restore(FCairo);
    return blended;
  }

  // An unaligned box goes through cairo's antialiased path a row at a time;
  // only its rim needs that. The whole pixels inside are one aligned box,
  // the rim four boxes (top and bottom with the corners) that split the
  // original along pixel borders, so every pixel keeps its coverage.
  cairo_save(FCairo);
  cairo_identity_matrix(FCairo);
  auto fill = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    if (r <= l || b <= t) return;
    Settle();
    cairo_new_path(FCairo);
    cairo_rectangle(FCairo, l / 256.0, t / 256.0, (r - l) / 256.0, (b - t) / 256.0);
    cairo_fill(FCairo);
  };
  if (!BlendSolidBox(ix0 / 256, iy0 / 256, ix1 / 256, iy1 / 256)) {
    fill(ix0, iy0, ix1, iy1);
  } else if (FillEdgesThroughMask(x0, y0, x1, y1, ix0 / 256, iy0 / 256, ix1 / 256, iy1 / 256)) {
    cairo_restore(FCairo);
    return true;
  }
  fill(x0, y0, x1, iy0);
  fill(x0, iy1, x1, y1);
  fill(x0, iy0, ix0, iy1);
  fill(ix1, iy0, x1, iy1);
  cairo_restore(FCairo);
  return true;
}

bool TCairoCanvas::FillEdgesThroughMask(std::int64_t AX0, std::int64_t AY0, std::int64_t AX1,
                                        std::int64_t AY1, std::int64_t AIX0, std::int64_t AIY0,
                                        std::int64_t AIX1, std::int64_t AIY1) {
  // 1. The pixels the edges touch, inside the clip and the target (an
  //    image without offset: BlendSolidBox took it), and the colour.
  auto ceilPixel = [](std::int64_t v) { return v >= 0 ? (v + 255) / 256 : -(-v / 256); };
  auto floorPixel = [](std::int64_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); };
  const std::int64_t ox0 = floorPixel(AX0), oy0 = floorPixel(AY0);
  const std::int64_t ox1 = ceilPixel(AX1), oy1 = ceilPixel(AY1);
  cairo_surface_t* target = cairo_get_group_target(FCairo);
  unsigned char* data = cairo_image_surface_get_data(target);
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(FCairo, &cx0, &cy0, &cx1, &cy1);
  std::uint32_t pixel = 0;
  if (!data || ox0 < 0 || oy0 < 0 || ox1 > cairo_image_surface_get_width(target) ||
      oy1 > cairo_image_surface_get_height(target) || cx0 > static_cast<double>(ox0) ||
      cy0 > static_cast<double>(oy0) || cx1 < static_cast<double>(ox1) ||
      cy1 < static_cast<double>(oy1) || !SolidPixel(cairo_get_source(FCairo), pixel))
    return false;
  // 2. The edges' coverage: at most a pixel thick each, the top and bottom
  //    edge as the two rows of the mask, the left and right edge as the two
  //    columns of its sides. Each edge is the box Cairo would fill, moved by
  //    whole pixels to its place in the mask, so its coverage is the same.
  const std::int64_t mw = std::max<std::int64_t>(ox1 - ox0, 1), sides = std::max<std::int64_t>(AIY1 - AIY0, 1);
  struct TEdge {
    std::int64_t L, T, R, B;  // 24.8 in device space
    std::int64_t X, Y;        // the pixel at the mask's origin
    std::int64_t MaskX, MaskY;
    bool Side;                // in the sides' surface
  };
  const TEdge edges[] = {
      {AX0, AY0, AX1, AIY0 * 256, ox0, oy0, 0, 0, false},
      {AX0, AIY1 * 256, AX1, AY1, ox0, AIY1, 0, 1, false},
      {AX0, AIY0 * 256, AIX0 * 256, AIY1 * 256, ox0, AIY0, 0, 0, true},
      {AIX1 * 256, AIY0 * 256, AX1, AIY1 * 256, AIX1, AIY0, 1, 0, true},
  };
  if (2 * (static_cast<double>(mw) + static_cast<double>(sides)) > kMaxMaskPixels) return false;
  const TMaskCache::TKey key{TMaskCache::TKind::Edges,
                             static_cast<float>(AX1 - AX0),
                             static_cast<float>(AY1 - AY0),
                             0,
                             static_cast<float>(AX0 - ox0 * 256),
                             static_cast<float>(AY0 - oy0 * 256),
                             0,
                             0,
                             0};
  TMaskCache& cache = TMaskCache::Instance();
  const TMaskCache::TMask* mask = cache.Find(key);
  if (!mask) {
    cairo_surface_t* bands = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(mw), 2);
    cairo_surface_t* columns = cairo_image_surface_create(CAIRO_FORMAT_A8, 2, static_cast<int>(sides));
    bool ok = true;
    for (const TEdge& e : edges) {
      if (e.R <= e.L || e.B <= e.T) continue;
      cairo_t* cr = cairo_create(e.Side ? columns : bands);
      const double dx = static_cast<double>(e.X - e.MaskX), dy = static_cast<double>(e.Y - e.MaskY);
      cairo_rectangle(cr, static_cast<double>(e.L) / 256 - dx, static_cast<double>(e.T) / 256 - dy,
                      static_cast<double>(e.R - e.L) / 256, static_cast<double>(e.B - e.T) / 256);
      cairo_fill(cr);
      ok = ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(cr);
    }
    cairo_surface_flush(bands);
    cairo_surface_flush(columns);
    if (!ok) {
      cairo_surface_destroy(bands);
      cairo_surface_destroy(columns);
      return false;
    }
    mask = &cache.Add(key, {bands, 0, columns});
  }
  // 3. Each edge through its part of the mask, as the rim of a rounded fill.
  SettleAround(AIX0, AIY0, AIX1, AIY1);
  const int stride = cairo_image_surface_get_stride(target);
  const std::uint16_t bias = (pixel >> 24) == 0xFF ? 0x7F : 0x80;
  for (const TEdge& e : edges) {
    const std::int64_t l = floorPixel(e.L), t = floorPixel(e.T), r = ceilPixel(e.R), b = ceilPixel(e.B);
    if (e.R <= e.L || e.B <= e.T || r <= l || b <= t) continue;
    cairo_surface_t* from = e.Side ? mask->Sides : mask->Surface;
    const int maskStride = cairo_image_surface_get_stride(from);
    MaskBox(data + t * stride + l * 4, stride,
            cairo_image_surface_get_data(from) + e.MaskY * maskStride + e.MaskX, maskStride,
            static_cast<std::size_t>(r - l), static_cast<std::size_t>(b - t), pixel, bias);
  }
  cairo_surface_mark_dirty_rectangle(target, static_cast<int>(ox0), static_cast<int>(oy0),
                                     static_cast<int>(ox1 - ox0), static_cast<int>(oy1 - oy0));
  return true;
}

bool TCairoCanvas::FillRoundedInPieces(const TRectF& ARect, float AXRadius, float AYRadius) {
  TDeviceBox box;
  std::uint32_t pixel = 0;
  if (!FState.ClipAligned || !DeviceBox(ARect, box) || !SolidPixel(cairo_get_source(FCairo), pixel))
    return false;
  cairo_matrix_t m;
  cairo_get_matrix(FCairo, &m);
  // 1. The corners' height in device space (as RoundedRectPath clamps it)
  //    and the whole pixels surely inside: a 1/256 of slack on every side,
  //    for the rounding of the outline's own points.
  const double ry = std::clamp<double>(AYRadius, 0, (static_cast<double>(ARect.Bottom) - ARect.Top) / 2);
  const auto band = static_cast<std::int64_t>(std::ceil(ry * m.yy * 256)) + 1;
  auto ceilPixel = [](std::int64_t v) { return v >= 0 ? (v + 255) / 256 : -(-v / 256); };
  auto floorPixel = [](std::int64_t v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); };
  const std::int64_t ix0 = ceilPixel(box.X0 + 1), ix1 = floorPixel(box.X1 - 1);
  const std::int64_t iy0 = ceilPixel(box.Y0 + band), iy1 = floorPixel(box.Y1 - band);
  // Too small to be worth it: Cairo alone.
  if (ix1 - ix0 < 4 || iy1 - iy0 < 4) return false;

  // 2. The rim: Cairo's coverage of the outline on the four boxes of
  //    whole pixels around the interior, rasterised once for this size,
  //    radii and device phase (step 4). Shifted by whole device pixels
  //    only, the outline covers every pixel as it does in one fill.
  const std::int64_t ox0 = floorPixel(box.X0), oy0 = floorPixel(box.Y0);
  const std::int64_t ox1 = ceilPixel(box.X1), oy1 = ceilPixel(box.Y1);
  const std::int64_t mw = ox1 - ox0, mh = oy1 - oy0;
  const TMaskCache::TKey key{TMaskCache::TKind::Rim,
                             static_cast<float>(box.X1 - box.X0),
                             static_cast<float>(box.Y1 - box.Y0),
                             AXRadius,
                             static_cast<float>(box.X0 - ox0 * 256),
                             static_cast<float>(box.Y0 - oy0 * 256),
                             static_cast<float>(m.xx),
                             std::hash<double>{}(AYRadius * 31 + m.yy),
                             0};
  // Where the clip cuts the outline, Cairo's coverage along the cut is the
  // clipped polygon's: the outline is then filled as it is. The mask's
  // pixels are written straight into the target (an image without offset:
  // BlendSolidBox takes no other), so the outline must lie in it.
  cairo_identity_matrix(FCairo);
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(FCairo, &cx0, &cy0, &cx1, &cy1);
  cairo_surface_t* target = cairo_get_group_target(FCairo);
  unsigned char* data = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE
                            ? cairo_image_surface_get_data(target)
                            : nullptr;
  const bool keep = static_cast<double>(mw) * static_cast<double>(mh) <= kMaxMaskPixels &&
                    cx0 <= static_cast<double>(ox0) && cy0 <= static_cast<double>(oy0) &&
                    cx1 >= static_cast<double>(ox1) && cy1 >= static_cast<double>(oy1) && data &&
                    ox0 >= 0 && oy0 >= 0 && ox1 <= cairo_image_surface_get_width(target) &&
                    oy1 <= cairo_image_surface_get_height(target);
  // An opaque colour's edge spans Cairo blends with a rounding of its own,
  // which the mask below reproduces; without the mask, Cairo fills it all
  // (as fast as the pieces would).
  const bool opaque = (pixel >> 24) == 0xFF;
  // 3. The interior (the clip reads back in device space under the identity).
  const bool blended = (keep || !opaque) && BlendSolidBox(ix0, iy0, ix1, iy1);
  cairo_set_matrix(FCairo, &m);
  if (!blended) return false;
  SettleAround(ix0, iy0, ix1, iy1);

  // 4. The rim's coverage, only where the four boxes are: the top and
  //    bottom bands one above the other in the mask, the left and right
  //    sides side by side in its second surface. Each part is the outline
  //    filled under a clip of its box's whole pixels, moved by whole pixels
  //    to its place.
  const std::int64_t top = iy0 - oy0, bottom = oy1 - iy1, rows = iy1 - iy0;
  const std::int64_t left = ix0 - ox0, right = ox1 - ix1;
  TMaskCache& cache = TMaskCache::Instance();
  const TMaskCache::TMask* mask = keep ? cache.Find(key) : nullptr;
  if (!mask && keep) {
    cairo_surface_t* bands = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(mw),
                                                        static_cast<int>(top + bottom));
    cairo_surface_t* sides = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(left + right),
                                                        static_cast<int>(rows));
    bool ok = true;
    auto part = [&](cairo_surface_t* AInto, std::int64_t AX, std::int64_t AY, std::int64_t AW,
                    std::int64_t AH, std::int64_t AFromX, std::int64_t AFromY) {
      if (AW <= 0 || AH <= 0) return;
      cairo_t* cr = cairo_create(AInto);
      cairo_rectangle(cr, static_cast<double>(AX), static_cast<double>(AY), static_cast<double>(AW),
                      static_cast<double>(AH));
      cairo_clip(cr);
      cairo_matrix_t shifted = m;
      shifted.x0 -= static_cast<double>(AFromX - AX);
      shifted.y0 -= static_cast<double>(AFromY - AY);
      cairo_set_matrix(cr, &shifted);
      RoundedRectPath(cr, ARect, AXRadius, AYRadius, TCorner::All);
      cairo_fill(cr);
      ok = ok && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(cr);
    };
    part(bands, 0, 0, mw, top, ox0, oy0);
    part(bands, 0, top, mw, bottom, ox0, iy1);
    part(sides, 0, 0, left, rows, ox0, iy0);
    part(sides, left, 0, right, rows, ix1, iy0);
    cairo_surface_flush(bands);
    cairo_surface_flush(sides);
    if (ok) {
      mask = &cache.Add(key, {bands, 0, sides});
    } else {
      cairo_surface_destroy(bands);
      cairo_surface_destroy(sides);
    }
  }
  // 5. The four boxes through it.
  if (mask) {
    const int stride = cairo_image_surface_get_stride(target);
    const std::uint16_t bias = opaque ? 0x7F : 0x80;
    auto rim = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b,
                   cairo_surface_t* AFrom, std::int64_t AX, std::int64_t AY) {
      if (r > l && b > t)
        MaskBox(data + t * stride + l * 4, stride,
                cairo_image_surface_get_data(AFrom) + AY * cairo_image_surface_get_stride(AFrom) + AX,
                cairo_image_surface_get_stride(AFrom), static_cast<std::size_t>(r - l),
                static_cast<std::size_t>(b - t), pixel, bias);
    };
    rim(ox0, oy0, ox1, iy0, mask->Surface, 0, 0);
    rim(ox0, iy1, ox1, oy1, mask->Surface, 0, top);
    rim(ox0, iy0, ix0, iy1, mask->Sides, 0, 0);
    rim(ix1, iy0, ox1, iy1, mask->Sides, left, 0);
    cairo_surface_mark_dirty_rectangle(target, static_cast<int>(ox0), static_cast<int>(oy0),
                                       static_cast<int>(mw), static_cast<int>(mh));
    return true;
  }
  // Too large to keep, or cut by the clip: the whole outline, clipped to
  // each box.
  auto fill = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
    if (r <= l || b <= t) return;
    cairo_save(FCairo);
    cairo_identity_matrix(FCairo);
    cairo_new_path(FCairo);
    cairo_rectangle(FCairo, static_cast<double>(l), static_cast<double>(t),
                    static_cast<double>(r - l), static_cast<double>(b - t));
    cairo_clip(FCairo);
    cairo_set_matrix(FCairo, &m);
    RoundedRectPath(FCairo, ARect, AXRadius, AYRadius, TCorner::All);
    cairo_fill(FCairo);
    cairo_restore(FCairo);
  };
  fill(ox0, oy0, ox1, iy0);
  fill(ox0, iy1, ox1, oy1);
  fill(ox0, iy0, ix0, iy1);
  fill(ix1, iy0, ox1, iy1);
  return true;
}

void TCairoCanvas::FillRect(const TRectF& ARect, float AXRadius, float AYRadius,
                            TCorners ACorners, TAlphaColor AColor, float AOpacity) {
  if (ARect.IsEmpty() || AOpacity <= 0 || (AColor >> 24) == 0) return;
  SetSource(AColor, AOpacity);
  const bool square = PlainCorners(AXRadius, AYRadius, ACorners);
  if (square && FillBoxInPieces(ARect)) return;
  if (!square && (ACorners & TCorner::All) == TCorner::All &&
      FillRoundedInPieces(ARect, AXRadius, AYRadius))
    return;
  Settle();
  RoundedRectPath(FCairo, ARect, AXRadius, AYRadius, ACorners);
  cairo_fill(FCairo);
}

void TCairoCanvas::DrawRect(const TRectF& ARect, float AXRadius, float AYRadius,
                            TCorners ACorners, const TStrokeBrush& AStroke, float AOpacity) {
  if (AStroke.Kind == TBrushKind::None || AStroke.Thickness <= 0 || AOpacity <= 0 ||
      (AStroke.Color >> 24) == 0 || ARect.Width() < 0 || ARect.Height() < 0)
    return;
  // A plain rectangle's outline on whole device pixels (a one unit line
  // around a box inset by half a unit) touches nothing inside its inner
  // edge, which may stay as it is known.
  TDeviceBox outer{}, inner{};
  const float half = AStroke.Thickness / 2;
  bool ring = PlainCorners(AXRadius, AYRadius, ACorners) && FState.ClipAligned &&
              DeviceBox({ARect.Left - half, ARect.Top - half, ARect.Right + half, ARect.Bottom + half}, outer) &&
              DeviceBox({ARect.Left + half, ARect.Top + half, ARect.Right - half, ARect.Bottom - half}, inner) &&
              outer.X0 <= inner.X0 && inner.X0 < inner.X1 && inner.X1 <= outer.X1 && outer.Y0 <= inner.Y0 &&
              inner.Y0 < inner.Y1 && inner.Y1 <= outer.Y1;
  for (std::int64_t v : {outer.X0, outer.Y0, outer.X1, outer.Y1, inner.X0, inner.Y0, inner.X1, inner.Y1})
    ring = ring && v % 256 == 0;
  if (ring)
    SettleAround(inner.X0 / 256, inner.Y0 / 256, inner.X1 / 256, inner.Y1 / 256);
  else
    Settle();
  RoundedRectPath(FCairo, ARect, AXRadius, AYRadius, ACorners);
  SetSource(AStroke.Color, AOpacity);
  cairo_set_line_width(FCairo, AStroke.Thickness);
  cairo_stroke(FCairo);
}

std::size_t TCairoCanvas::PathPointsDrawn() { return gPathPointsDrawn; }

const std::vector<TPathPoint>& TCairoCanvas::PointsFor(const TPathData& APath,
                                                       const TRectF& ADest) const {
  const TRectF bounds = APath.GetBounds();
  const double scale = DeviceScale();
  return TReducedPaths::Instance().For(APath, scale * ADest.Width() / bounds.Width(),
                                       scale * ADest.Height() / bounds.Height());
}

bool TCairoCanvas::PathToCairo(cairo_t* ACairo, const TPathData& APath,
                               const std::vector<TPathPoint>& APoints, const TRectF& ADest) {
  const TRectF bounds = APath.GetBounds();
  if (APath.IsEmpty() || ADest.IsEmpty() || bounds.IsEmpty()) return false;
  // Stretch: the path's own bounds onto the destination. Points are mapped
  // here rather than through the matrix, so a stroke keeps its width.
  const double sx = static_cast<double>(ADest.Width()) / bounds.Width();
  const double sy = static_cast<double>(ADest.Height()) / bounds.Height();
  auto mapX = [&](float x) { return ADest.Left + (x - bounds.Left) * sx; };
  auto mapY = [&](float y) { return ADest.Top + (y - bounds.Top) * sy; };

  cairo_new_path(ACairo);
  const std::vector<TPathPoint>& points = APoints;
  gPathPointsDrawn += points.size();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPathPoint& p = points[i];
    switch (p.Kind) {
      case TPathPointKind::MoveTo: cairo_move_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y)); break;
      case TPathPointKind::LineTo: cairo_line_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y)); break;
      case TPathPointKind::CurveTo:
        if (i + 2 < points.size() && points[i + 1].Kind == TPathPointKind::CurveTo &&
            points[i + 2].Kind == TPathPointKind::CurveTo) {
          const TPointF c2 = points[i + 1].Point;
          const TPointF end = points[i + 2].Point;
          cairo_curve_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y), mapX(c2.X), mapY(c2.Y),
                         mapX(end.X), mapY(end.Y));
          i += 2;
        } else {
          // A broken triple (not made by the parser): keep going as a line.
          cairo_line_to(ACairo, mapX(p.Point.X), mapY(p.Point.Y));
        }
        break;
      case TPathPointKind::Close: cairo_close_path(ACairo); break;
    }
  }
  return true;
}

bool TCairoCanvas::PaintPathMask(const TPathData& APath, const TRectF& ADest,
                                 TMaskCache::TKind AKind, float AThickness, TAlphaColor AColor,
                                 float AOpacity) {
  // 1. Where the destination's origin falls in device pixels: the whole
  //    part places the mask, the fraction is rendered into it.
  double ox = ADest.Left, oy = ADest.Top;
  cairo_user_to_device(FCairo, &ox, &oy);
  const double fx = std::floor(ox), fy = std::floor(oy);
  // The mask is made for the device pixels one local unit covers, which
  // a scale of the local space changes.
  const float scale = DeviceScale();
  const int pad = 1 + static_cast<int>(std::ceil(AThickness * scale / 2));
  const double w = std::ceil(ADest.Width() * scale + 1) + 2 * pad;
  const double h = std::ceil(ADest.Height() * scale + 1) + 2 * pad;
  if (w * h > kMaxMaskPixels) return false;

  const TMaskCache::TKey key{AKind,
                             ADest.Width(),
                             ADest.Height(),
                             AThickness,
                             static_cast<float>(ox - fx),
                             static_cast<float>(oy - fy),
                             scale,
                             APath.Hash(),
                             APath.Points().size()};
  TMaskCache& cache = TMaskCache::Instance();
  const TMaskCache::TMask* mask = cache.Find(key);
  if (!mask) mask = cache.Promote(key);
  if (!mask) {
    // 2. Rasterise once, opaque, into an alpha-only surface: the path's
    //    scratch one while it keeps changing size.
    const TMaskCache::TMask* scratch =
        cache.Scratch(key, static_cast<int>(w), static_cast<int>(h), pad);
    cairo_surface_t* surface =
        scratch ? scratch->Surface
                : cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = cairo_create(surface);
    // A quarter pixel of flattening error is invisible and halves the
    // segments the stroker and the scan converter see (default: a tenth).
    cairo_set_tolerance(cr, 0.25);
    cairo_translate(cr, pad + key.PhaseX, pad + key.PhaseY);
    cairo_scale(cr, scale, scale);
    const std::vector<TPathPoint>& points = PointsFor(APath, ADest);
    PathToCairo(cr, APath, points, {0, 0, ADest.Width(), ADest.Height()});
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (AKind == TMaskCache::TKind::Fill) {
      SetFillRule(cr);
      cairo_fill(cr);
    } else {
      SetupStroke(cr, AThickness, &points != &APath.Points());
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    mask = scratch ? scratch : &cache.Add(key, {surface, pad});
  }
  // 3. Composite it in device space; the clip stays as it is.
  Settle();
  cairo_save(FCairo);
  cairo_identity_matrix(FCairo);
  SetSource(AColor, AOpacity);
  if (!BlendMask(FCairo, mask->Surface, fx - mask->Pad, fy - mask->Pad))
    cairo_mask_surface(FCairo, mask->Surface, fx - mask->Pad, fy - mask->Pad);
  cairo_restore(FCairo);
  return true;
}

bool TCairoCanvas::BlendMask(cairo_t* ACairo, cairo_surface_t* AMask, double AX, double AY) {
  TDirectTarget direct;
  constexpr double kLimit = 1 << 30;
  if (!(std::abs(AX) < kLimit && std::abs(AY) < kLimit) || AX != std::floor(AX) || AY != std::floor(AY) ||
      cairo_image_surface_get_format(AMask) != CAIRO_FORMAT_A8 || !DirectTarget(ACairo, direct))
    return false;
  cairo_surface_t* target = direct.Surface;
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  const unsigned char* coverage = cairo_image_surface_get_data(AMask);
  if (!data || !coverage) return false;
  const auto mx = static_cast<std::int64_t>(AX), my = static_cast<std::int64_t>(AY);
  const std::int64_t l = std::max(mx, direct.X0), t = std::max(my, direct.Y0);
  const std::int64_t r = std::min(mx + cairo_image_surface_get_width(AMask), direct.X1);
  const std::int64_t b = std::min(my + cairo_image_surface_get_height(AMask), direct.Y1);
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

void TCairoCanvas::FillPath(const TPathData& APath, const TRectF& ADest, TAlphaColor AColor,
                            float AOpacity) {
  if (AOpacity <= 0 || (AColor >> 24) == 0) return;
  if (APath.IsEmpty() || ADest.IsEmpty() || APath.GetBounds().IsEmpty()) return;
  if (PaintPathMask(APath, ADest, TMaskCache::TKind::Fill, 0, AColor, AOpacity)) return;
  Settle();
  PathToCairo(FCairo, APath, PointsFor(APath, ADest), ADest);
  SetFillRule(FCairo);
  SetSource(AColor, AOpacity);
  cairo_fill(FCairo);
}

void TCairoCanvas::DrawPath(const TPathData& APath, const TRectF& ADest,
                            const TStrokeBrush& AStroke, float AOpacity) {
  if (AStroke.Kind == TBrushKind::None || AStroke.Thickness <= 0 || AOpacity <= 0 ||
      (AStroke.Color >> 24) == 0)
    return;
  if (APath.IsEmpty() || ADest.IsEmpty() || APath.GetBounds().IsEmpty()) return;
  if (PaintPathMask(APath, ADest, TMaskCache::TKind::Stroke, AStroke.Thickness, AStroke.Color,
                    AOpacity))
    return;
  Settle();
  cairo_save(FCairo);
  const std::vector<TPathPoint>& points = PointsFor(APath, ADest);
  PathToCairo(FCairo, APath, points, ADest);
  SetSource(AStroke.Color, AOpacity);
  SetupStroke(FCairo, AStroke.Thickness, &points != &APath.Points());
  cairo_stroke(FCairo);
  cairo_restore(FCairo);
}

void TCairoCanvas::FillText(const TRectF& ARect, std::u16string_view AText,
                            const TTextSettings& ASettings, float AOpacity) {
  Settle();
  TTextEngine::Instance().Draw(FCairo, ARect, AText, ASettings, AOpacity, DeviceScale());
}

}  // namespace ui::paint
