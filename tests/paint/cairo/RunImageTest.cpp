// A cached layer keeps its pixels as runs. Whatever columns a frame asks
// for, the runs must give back exactly the pixels they were taken from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ui/cairo/RunImage.h"

using ui::paint::TRunImage;

namespace {

// Rows of plain stretches of every length around the run threshold, noise
// between them, and a stride wider than the row; a third of the rows repeat
// the row above (but for the padding after them).
std::vector<std::uint32_t> Picture(int AWidth, int AHeight, int AStridePixels, unsigned ASeed) {
  std::mt19937 random(ASeed);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(AStridePixels) * AHeight, 0xDEADBEEF);
  for (int y = 0; y < AHeight; ++y) {
    const auto row = static_cast<std::ptrdiff_t>(y) * AStridePixels;
    if (y > 0 && random() % 3 == 0) {
      std::copy(pixels.begin() + row - AStridePixels, pixels.begin() + row - AStridePixels + AWidth,
                pixels.begin() + row);
      pixels[static_cast<std::size_t>(row + AStridePixels - 1)] = random();
      continue;
    }
    int x = 0;
    while (x < AWidth) {
      const int length = 1 + static_cast<int>(random() % 20);
      const bool plain = random() % 2;
      const std::uint32_t colour = random() % 3 == 0 ? 0xFF202020u : random();
      for (int i = 0; i < length && x < AWidth; ++i, ++x)
        pixels[static_cast<std::size_t>(y) * AStridePixels + x] = plain ? colour : random();
    }
  }
  return pixels;
}

std::vector<std::uint32_t> Read(const TRunImage& AImage, int AY, int AX0, int AX1) {
  std::vector<std::uint32_t> row(static_cast<std::size_t>(AX1 - AX0), 0);
  int next = AX0;
  AImage.ForRuns(
      AY, AX0, AX1,
      [&](int AX, int AN, std::uint32_t APixel) {
        EXPECT_EQ(AX, next);
        for (int i = 0; i < AN; ++i) row[static_cast<std::size_t>(AX - AX0 + i)] = APixel;
        next = AX + AN;
      },
      [&](int AX, int AN, const std::uint32_t* APixels) {
        EXPECT_EQ(AX, next);
        std::memcpy(row.data() + (AX - AX0), APixels, static_cast<std::size_t>(AN) * 4);
        next = AX + AN;
      });
  EXPECT_EQ(next, AX1) << "the runs must cover the columns asked for, in order";
  return row;
}

}  // namespace

TEST(RunImage, GivesBackEveryColumnRangeOfWhatItTook) {
  struct TCase {
    int Width, Height, StridePixels;
    unsigned Seed;
  } cases[] = {{343, 40, 343, 1}, {1, 3, 1, 2}, {7, 5, 9, 3}, {64, 20, 70, 4}, {1000, 4, 1000, 5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    const std::vector<std::uint32_t> pixels = Picture(c.Width, c.Height, c.StridePixels, c.Seed);
    TRunImage image;
    image.Encode(reinterpret_cast<const unsigned char*>(pixels.data()), c.StridePixels * 4, c.Width,
                 c.Height);
    ASSERT_FALSE(image.Empty());
    std::mt19937 random(c.Seed);
    for (int y = 0; y < c.Height; ++y) {
      const auto at = pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.StridePixels;
      ASSERT_EQ(Read(image, y, 0, c.Width), std::vector<std::uint32_t>(at, at + c.Width));
      // A row the same as the one above is known as such.
      ASSERT_EQ(image.SameAsAbove(y), y > 0 && std::equal(at, at + c.Width, at - c.StridePixels)) << y;
      for (int k = 0; k < 20; ++k) {
        const int x0 = static_cast<int>(random() % c.Width);
        const int x1 = x0 + 1 + static_cast<int>(random() % (c.Width - x0));
        ASSERT_EQ(Read(image, y, x0, x1), std::vector<std::uint32_t>(at + x0, at + x1));
      }
    }
  }
}

TEST(RunImage, KeepsAPlainStretchAsOnePixelAndShortOnesAsPixels) {
  // One row: 100 plain, 5 plain (too short for a run of its own), 238 plain.
  std::vector<std::uint32_t> row(343, 0xFFF0F0F0u);
  for (int x = 100; x < 105; ++x) row[static_cast<std::size_t>(x)] = 0xFF2196F3u;
  TRunImage image;
  image.Encode(reinterpret_cast<const unsigned char*>(row.data()), 343 * 4, 343, 1);
  std::vector<int> solid, raw;
  image.ForRuns(
      0, 0, 343, [&](int AX, int, std::uint32_t) { solid.push_back(AX); },
      [&](int AX, int AN, const std::uint32_t*) { raw.push_back(AX), raw.push_back(AN); });
  EXPECT_EQ(solid, (std::vector<int>{0, 105}));
  EXPECT_EQ(raw, (std::vector<int>{100, 5}));
  image.Clear();
  EXPECT_TRUE(image.Empty());
}
