#include "ui/cairo/RunImage.h"

#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ui::paint {

namespace {

// Shorter stretches of one colour stay with the pixels around them: a run
// of its own costs more than it saves there.
constexpr std::size_t kMinRun = 8;

std::uint32_t Load(const unsigned char* AAt) {
  std::uint32_t v;
  std::memcpy(&v, AAt, 4);
  return v;
}

// How many of the APixels pixels from AAt on equal APixel (the first does).
// Between the fills of a window's picture pixels change at once, so the
// first few are compared one by one; a long stretch eight at a time.
std::size_t SameFrom(const unsigned char* AAt, std::size_t APixels, std::uint32_t APixel) {
  std::size_t i = 1;
  for (; i < APixels && i < kMinRun; ++i)
    if (Load(AAt + i * 4) != APixel) return i;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi32(static_cast<int>(APixel));
  for (; i + 8 <= APixels; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt + i * 4));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt + i * 4 + 16));
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(a, want), _mm_cmpeq_epi32(b, want));
    if (_mm_movemask_epi8(same) != 0xFFFF) break;
  }
#endif
  while (i < APixels && Load(AAt + i * 4) == APixel) ++i;
  return i;
}

}  // namespace

void TRunImage::Encode(const unsigned char* APixels, int AStride, int AWidth, int AHeight) {
  FWidth = FHeight = 0;
  FRows.clear();
  FRuns.clear();
  FRaw.clear();
  try {
    FRows.reserve(static_cast<std::size_t>(AHeight));
    const auto width = static_cast<std::size_t>(AWidth);
    for (int y = 0; y < AHeight; ++y) {
      const unsigned char* p = APixels + static_cast<std::size_t>(y) * AStride;
      if (y > 0 && std::memcmp(p, p - AStride, width * 4) == 0) {
        FRows.push_back(FRows.back());
        continue;
      }
      const auto begin = static_cast<std::uint32_t>(FRuns.size());
      std::size_t x = 0;
      while (x < width) {
        std::size_t n = SameFrom(p + x * 4, width - x, Load(p + x * 4));
        if (n >= kMinRun) {
          FRuns.push_back({static_cast<std::uint32_t>(x), 1, Load(p + x * 4)});
          x += n;
          continue;
        }
        // Pixels up to the next stretch of one colour worth a run.
        const std::size_t start = x;
        x += n;
        while (x < width && (n = SameFrom(p + x * 4, width - x, Load(p + x * 4))) < kMinRun) x += n;
        FRuns.push_back({static_cast<std::uint32_t>(start), 0, static_cast<std::uint32_t>(FRaw.size())});
        const std::size_t at = FRaw.size();
        FRaw.resize(at + (x - start));
        std::memcpy(FRaw.data() + at, p + start * 4, (x - start) * 4);
      }
      FRows.push_back({begin, static_cast<std::uint32_t>(FRuns.size())});
    }
  } catch (const std::bad_alloc&) {
    Clear();
    throw;
  }
  FWidth = AWidth;
  FHeight = AHeight;
}

void TRunImage::Clear() {
  FWidth = FHeight = 0;
  std::vector<TRow>().swap(FRows);
  std::vector<TRun>().swap(FRuns);
  std::vector<std::uint32_t>().swap(FRaw);
}

}  // namespace ui::paint
